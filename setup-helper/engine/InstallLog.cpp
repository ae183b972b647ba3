#include "InstallLog.h"

#include "LogEscape.h"
#include "SetupErrors.h"

#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace NodeSetup {

namespace {

// Why the file described by info may not take log entries, or "" when it may: only a
// plain file of our own is written to.
QString refusal(const struct stat& info)
{
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("it is a symbolic link");
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("it is not a plain file");
    if (info.st_uid != ::geteuid())
        return QStringLiteral("it belongs to another user");
    return QString();
}

// Opens the log for appending, never through a link at its name, created readable by
// the owner only. Non-blocking, so that a FIFO put there cannot hold the run; the check
// after opening refuses it. -1 when the file cannot or may not be written.
int openForAppend(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !refusal(info).isEmpty()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeAll(int fd, QByteArrayView bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

void InstallLog::prepareLog() const
{
    const QString folder = QFileInfo(m_path).path();
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(folder).toStdString()), error);
    if (error) {
        throw PlatformError(QStringLiteral("The folder \u201C%1\u201D could not be created: %2")
                                .arg(folder, QString::fromLocal8Bit(error.message())));
    }
    // Something already at the log's name that entries may not go to ends the run here,
    // with the reason, rather than leaving a log that silently stays empty.
    struct stat info {};
    if (::lstat(QFile::encodeName(m_path).constData(), &info) == 0) {
        const QString why = refusal(info);
        if (!why.isEmpty())
            throw PlatformError(QStringLiteral("The install log \u201C%1\u201D is not written to: %2.").arg(m_path, why));
    } else if (errno != ENOENT) {
        throw PlatformError(
            QStringLiteral("The install log \u201C%1\u201D cannot be checked: %2.").arg(m_path, qt_error_string(errno)));
    }
}

QString InstallLog::entry(const QDateTime& moment, const QString& message)
{
    // Controls a child or a server wrote could otherwise forge, erase, split or reorder entries.
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000 ")
         + LogEscape::escaped(message, LogEscape::LineEnds::Indent) + QLatin1Char('\n');
}

void InstallLog::log(const QString& message) const noexcept
{
    try {
        QStringEncoder encoder(QStringEncoder::Utf8);
        const QByteArray bytes = encoder(entry(QDateTime::currentDateTimeUtc(), message));
        if (encoder.hasError() || bytes.isEmpty())
            return;
        const int fd = openForAppend(m_path);
        if (fd < 0)
            return;
        writeAll(fd, bytes);
        ::close(fd);
    } catch (...) {
        // Logging never stops a run.
    }
}

} // namespace NodeSetup
