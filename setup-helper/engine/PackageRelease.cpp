#include "PackageRelease.h"

#include "SetupErrors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace NodeSetup {

namespace {

// 0 with info filled, or lstat's errno.
int statWithoutFollowing(const QByteArray& path, struct stat& info)
{
    return ::lstat(path.constData(), &info) == 0 ? 0 : errno;
}

// The bytes of a plain file, never through a link and never waiting on a FIFO swapped in;
// nullopt when it cannot be read or is longer than the limit.
std::optional<QByteArray> readPlainFile(const QByteArray& path, qint64 limit)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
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

// Only "not there" counts as nothing there: what cannot be looked at may hold a component.
ExpandedEntry entryAt(const QByteArray& path, const QString& name)
{
    ExpandedEntry entry;
    entry.name = name;
    struct stat info {};
    if (const int error = statWithoutFollowing(path, info)) {
        if (error != ENOENT) {
            entry.kind = ExpandedEntry::Kind::Unexamined;
            entry.problem = qt_error_string(error);
        }
        return entry;
    }
    if (S_ISLNK(info.st_mode)) {
        entry.kind = ExpandedEntry::Kind::Link;
        return entry;
    }
    if (!S_ISDIR(info.st_mode))
        return entry;
    entry.kind = ExpandedEntry::Kind::Folder;
    const QByteArray packageInfo = path + "/PackageInfo";
    struct stat infoStat {};
    if (const int error = statWithoutFollowing(packageInfo, infoStat)) {
        if (error != ENOENT) {
            entry.info = ExpandedEntry::Info::Unexamined;
            entry.problem = qt_error_string(error);
        }
        return entry;
    }
    if (!S_ISREG(infoStat.st_mode)) {
        entry.info = ExpandedEntry::Info::NotPlainFile;
        return entry;
    }
    entry.info = ExpandedEntry::Info::PlainFile;
    if (const std::optional<QByteArray> bytes = readPlainFile(packageInfo, SetupConstants::kPackageInfoByteLimit))
        entry.fields = readPackageInfo(*bytes);
    return entry;
}

// The names in a folder as the directory holds them, bytes and all: a name that is no
// valid UTF-8 (or, on macOS, not in the form Qt normalizes to) is still the entry root
// meets. nullopt with errno when the folder cannot be listed.
std::optional<QList<QByteArray>> namesIn(const QByteArray& folder)
{
    DIR* dir = ::opendir(folder.constData());
    if (dir == nullptr)
        return std::nullopt;
    QList<QByteArray> names;
    errno = 0;
    while (const struct dirent* item = ::readdir(dir)) {
        const QByteArray name(item->d_name);
        if (name != "." && name != "..")
            names.append(name);
        errno = 0;
    }
    const int error = errno;
    ::closedir(dir);
    errno = error;
    if (error != 0)
        return std::nullopt;
    return names;
}

} // namespace

QList<ExpandedEntry> expandedEntries(const QString& tree)
{
    const QByteArray treePath = QFile::encodeName(tree);
    QList<ExpandedEntry> entries{entryAt(treePath, QString())};
    if (entries.first().kind != ExpandedEntry::Kind::Folder)
        return entries;
    std::optional<QList<QByteArray>> names = namesIn(treePath);
    if (!names) {
        entries.first().kind = ExpandedEntry::Kind::Unexamined;
        entries.first().problem = QStringLiteral("its entries cannot be listed: ") + qt_error_string(errno);
        return entries;
    }
    // The shell's order: * before .*, each sorted by its bytes (the C locale's collation).
    std::sort(names->begin(), names->end(), [](const QByteArray& a, const QByteArray& b) {
        const bool aHidden = a.startsWith('.');
        const bool bHidden = b.startsWith('.');
        if (aHidden != bHidden)
            return bHidden;
        return a < b;
    });
    // Each entry is looked at by its own bytes; the decoded name only shows it.
    for (const QByteArray& name : *names)
        entries.append(entryAt(treePath + '/' + name, QFile::decodeName(name)));
    return entries;
}

ComponentVerdict readPackageRelease(const ProgramPaths& programs, const QString& packageFile, const QString& release,
                                    const QString& scratchFolder, const ProcessRunnerFunction& run)
{
    const QTemporaryDir scratch(QDir(scratchFolder).filePath(QStringLiteral("nodesetup-package-XXXXXX")));
    if (!scratch.isValid())
        throw RuntimeError(QStringLiteral("No folder to open the installer package in could be made in \u201C%1\u201D: %2")
                               .arg(scratchFolder, scratch.errorString()));
    // Qt removes only what it can name; an entry whose name is no UTF-8 would keep the
    // folder. This goes first, by the bytes.
    const struct RemoveByBytes {
        std::filesystem::path path;
        ~RemoveByBytes()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } removeScratch{QFile::encodeName(scratch.path()).toStdString()};
    // pkgutil makes the folder itself and refuses one that exists.
    const QString expanded = scratch.filePath(QStringLiteral("expanded"));
    const ProcessResult expand = run(programs.pkgutil, {QStringLiteral("--expand"), packageFile, expanded},
                                     SetupConstants::kPackageExpandTimeLimitMs);
    if (expand.status != 0)
        return {QString(), noNodeComponent(), QString()};
    return judgeExpandedPackage(expandedEntries(expanded), release);
}

} // namespace NodeSetup
