#include "PackageRelease.h"

#include "SetupErrors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace NodeSetup {

namespace {

std::optional<struct stat> statWithoutFollowing(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return info;
}

// The bytes of a plain file, never through a link and never waiting on a FIFO swapped in;
// nullopt when it cannot be read or is longer than the limit.
std::optional<QByteArray> readPlainFile(const QString& path, qint64 limit)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray bytes;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    char buffer[16384];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        bytes.append(buffer, qsizetype(n));
        ok = bytes.size() <= limit;
    }
    ::close(fd);
    if (!ok)
        return std::nullopt;
    return bytes;
}

ExpandedEntry entryAt(const QString& path, const QString& name)
{
    ExpandedEntry entry;
    entry.name = name;
    const std::optional<struct stat> info = statWithoutFollowing(path);
    if (!info)
        return entry;
    if (S_ISLNK(info->st_mode)) {
        entry.kind = ExpandedEntry::Kind::Link;
        return entry;
    }
    if (!S_ISDIR(info->st_mode))
        return entry;
    entry.kind = ExpandedEntry::Kind::Folder;
    const QString packageInfo = path + QStringLiteral("/PackageInfo");
    const std::optional<struct stat> infoStat = statWithoutFollowing(packageInfo);
    if (!infoStat)
        return entry;
    if (!S_ISREG(infoStat->st_mode)) {
        entry.info = ExpandedEntry::Info::NotPlainFile;
        return entry;
    }
    entry.info = ExpandedEntry::Info::PlainFile;
    if (const std::optional<QByteArray> bytes = readPlainFile(packageInfo, SetupConstants::kPackageInfoByteLimit))
        entry.fields = readPackageInfo(*bytes);
    return entry;
}

} // namespace

QList<ExpandedEntry> expandedEntries(const QString& tree)
{
    QList<ExpandedEntry> entries{entryAt(tree, QString())};
    if (entries.first().kind != ExpandedEntry::Kind::Folder)
        return entries;
    QStringList names = QDir(tree).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                             QDir::Unsorted);
    // The shell's order: * before .*, each sorted by its bytes (the C locale's collation).
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const bool aHidden = a.startsWith(QLatin1Char('.'));
        const bool bHidden = b.startsWith(QLatin1Char('.'));
        if (aHidden != bHidden)
            return bHidden;
        return QFile::encodeName(a) < QFile::encodeName(b);
    });
    for (const QString& name : names)
        entries.append(entryAt(tree + QLatin1Char('/') + name, name));
    return entries;
}

ComponentVerdict readPackageRelease(const ProgramPaths& programs, const QString& packageFile, const QString& release,
                                    const QString& scratchFolder, const ProcessRunnerFunction& run)
{
    const QTemporaryDir scratch(QDir(scratchFolder).filePath(QStringLiteral("nodesetup-package-XXXXXX")));
    if (!scratch.isValid())
        throw RuntimeError(QStringLiteral("No folder to open the installer package in could be made in \u201C%1\u201D: %2")
                               .arg(scratchFolder, scratch.errorString()));
    // pkgutil makes the folder itself and refuses one that exists.
    const QString expanded = scratch.filePath(QStringLiteral("expanded"));
    const ProcessResult expand = run(programs.pkgutil, {QStringLiteral("--expand"), packageFile, expanded},
                                     SetupConstants::kPackageExpandTimeLimitMs);
    if (expand.status != 0)
        return {QString(), noNodeComponent(), QString()};
    return judgeExpandedPackage(expandedEntries(expanded), release);
}

} // namespace NodeSetup
