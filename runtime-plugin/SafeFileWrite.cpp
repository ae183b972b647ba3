#include "SafeFileWrite.h"

#include <QFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeFileWrite {

namespace {

// Only our own regular file, or nothing yet, may be replaced.
bool mayReplace(const QByteArray& nativeTarget)
{
    struct stat info {};
    if (::lstat(nativeTarget.constData(), &info) != 0)
        return errno == ENOENT;
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
}

} // namespace

bool replaceFile(const QString& target, const QByteArray& content)
{
    const QByteArray nativeTarget = QFile::encodeName(target);
    if (!mayReplace(nativeTarget))
        return false;

    // Created exclusively and readable by the owner only; removed again unless renamed.
    QTemporaryFile fresh(target + QStringLiteral(".XXXXXX"));
    if (!fresh.open())
        return false;
    if (fresh.write(content) != content.size() || !fresh.flush())
        return false;
    // rename() replaces a name without following what it points to.
    if (std::rename(QFile::encodeName(fresh.fileName()).constData(), nativeTarget.constData()) != 0)
        return false;
    fresh.setAutoRemove(false);
    return true;
}

} // namespace SafeFileWrite
