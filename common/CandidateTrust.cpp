#include "CandidateTrust.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace CandidateTrust {

namespace {

// The path itself, then each folder above it, up to "/".
QStringList pathAndFolders(const QString& path)
{
    QStringList chain;
    QString current = QDir::cleanPath(path);
    for (;;) {
        chain.append(current);
        if (current == QLatin1String("/"))
            return chain;
        const QString parent = QFileInfo(current).path();
        if (parent == current || parent.isEmpty() || parent == QLatin1String("."))
            return chain;
        current = parent;
    }
}

QString distrustOne(const QString& path, const Check& check)
{
    QString why;
    const std::optional<Status> status = check.statusOf(path, &why);
    if (!status)
        return QStringLiteral("%1 cannot be examined: %2").arg(path, why);
    if (!check.owners.contains(status->owner))
        return QStringLiteral("%1 belongs to uid %2, neither root nor this user").arg(path).arg(status->owner);
    if (status->link)
        return {};  // its target is examined along the resolved path
    if (status->mode & S_IWOTH)
        return QStringLiteral("%1 is writable by others").arg(path);
    if ((status->mode & S_IWGRP) && status->group != check.administrators)
        return QStringLiteral("%1 is writable by its group (gid %2)").arg(path).arg(status->group);
    return {};
}

QString distrustChain(const QString& path, const Check& check)
{
    for (const QString& entry : pathAndFolders(path)) {
        QString why = distrustOne(entry, check);
        if (!why.isEmpty())
            return why;
    }
    return {};
}

} // namespace

QString distrust(const QString& program, const Check& check)
{
    if (!QDir::isAbsolutePath(program))
        return QStringLiteral("%1 is no absolute path").arg(program);
    // As named: a folder someone else may write could swap a link or a folder along it.
    if (QString why = distrustChain(program, check); !why.isEmpty())
        return why;
    const QString target = check.resolved(program);
    if (target.isEmpty())
        return QStringLiteral("%1 leads nowhere").arg(program);
    if (target == QDir::cleanPath(program))
        return {};
    return distrustChain(target, check);
}

Check forThisProcess()
{
    Check check;
    check.owners = {0, uint(::getuid())};
    // POSIX's group lookup; macOS names its administrators' group "admin".
    if (const struct group* administrators = ::getgrnam("admin"))
        check.administrators = uint(administrators->gr_gid);
    check.statusOf = [](const QString& path, QString* why) -> std::optional<Status> {
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
            *why = QString::fromLocal8Bit(std::strerror(errno));
            return std::nullopt;
        }
        return Status{uint(info.st_uid), uint(info.st_gid), uint(info.st_mode & 07777), S_ISLNK(info.st_mode)};
    };
    check.resolved = [](const QString& path) { return QFileInfo(path).canonicalFilePath(); };
    return check;
}

} // namespace CandidateTrust
