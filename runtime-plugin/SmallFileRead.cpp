#include "SmallFileRead.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SmallFileRead {

namespace {

std::optional<QByteArray> failed(QString* why, const QString& reason)
{
    if (why)
        *why = reason;
    return std::nullopt;
}

QString reasonOfOpen(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR: return QStringLiteral("does not exist");
    case ELOOP: return QStringLiteral("is a symbolic link");
    default: return QString::fromLocal8Bit(std::strerror(error));
    }
}

// Closes the descriptor on every way out.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

std::optional<QByteArray> read(const QString& path, qint64 limit, FinalLink finalLink, QString* why)
{
    // O_NONBLOCK: opening a named pipe returns at once instead of waiting for a writer.
    int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (finalLink == FinalLink::Refuse)
        flags |= O_NOFOLLOW;
    const Descriptor file(::open(QFile::encodeName(path).constData(), flags));
    if (file.get() < 0)
        return failed(why, reasonOfOpen(errno));

    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        return failed(why, QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISREG(info.st_mode))
        return failed(why, QStringLiteral("is not a plain file"));
    const QString tooLarge = QStringLiteral("is larger than %1 bytes").arg(limit);
    if (info.st_size > limit)
        return failed(why, tooLarge);

    // One byte more than allowed is asked for, so a file that grew since fstat is noticed.
    QByteArray content(qsizetype(limit) + 1, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < content.size()) {
        const ssize_t n = ::read(file.get(), content.data() + got, size_t(content.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failed(why, QString::fromLocal8Bit(std::strerror(errno)));
        if (n == 0)
            break;
        got += n;
    }
    if (got > limit)
        return failed(why, tooLarge);
    content.truncate(got);
    return content;
}

} // namespace SmallFileRead
