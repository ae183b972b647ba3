// The trust check's lookups on this system: POSIX only, so macOS and Linux alike.
#include "CandidateTrust.h"

#include <QFile>
#include <QSet>

#include <cerrno>
#include <climits>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace CandidateTrust {

namespace {

// The reentrant lookups want a buffer of their own; a group with many members needs more
// than the usual size, so it grows, up to a bound.
constexpr size_t kFirstBufferSize = 4096;
// The sizes tried are 4096, 8192 and so on up to 1048576, the limit itself included: nine attempts
// at most.
constexpr size_t kBufferLimit = size_t(1024) * 1024;

// Runs one of the reentrant get..._r calls with a growing buffer. The strings in entry point into
// buffer, so the caller owns both and must copy what it needs before buffer goes.
template <typename Entry, typename Lookup>
bool lookUp(Entry& entry, std::vector<char>& buffer, Lookup lookup)
{
    for (size_t size = kFirstBufferSize; size <= kBufferLimit; size *= 2) {
        buffer.resize(size);
        Entry* found = nullptr;
        const int error = lookup(&entry, buffer.data(), buffer.size(), &found);
        // ERANGE alone means the buffer was too small; any other error would come back at a larger
        // size too.
        if (error == ERANGE)
            continue;
        // An unknown name or id is no error to these calls: they may return 0 and leave found
        // null, so both are tested.
        return error == 0 && found != nullptr;
    }
    return false;
}

// Holds a copy of the name, because the one in the passwd entry dies with the lookup's buffer.
struct Account
{
    QByteArray name;
    uint group = 0;
};

std::optional<Account> accountOf(uint uid)
{
    struct passwd entry {};
    std::vector<char> buffer;
    if (!lookUp(entry, buffer, [uid](struct passwd* e, char* b, size_t n, struct passwd** r) { return ::getpwuid_r(uid_t(uid), e, b, n, r); }))
        return std::nullopt;
    return Account{QByteArray(entry.pw_name), uint(entry.pw_gid)};
}

// The members are those the group entry lists. An account that has the group as its primary one
// need not be listed, which is why isAdministrator also compares Account::group.
struct Administrators
{
    uint group = 0;
    QSet<QByteArray> members;
};

// macOS names its administrators' group "admin".
std::optional<Administrators> administrators()
{
    struct group entry {};
    std::vector<char> buffer;
    if (!lookUp(entry, buffer, [](struct group* e, char* b, size_t n, struct group** r) { return ::getgrnam_r("admin", e, b, n, r); }))
        return std::nullopt;
    Administrators found{uint(entry.gr_gid), {}};
    // gr_mem is an array of pointers ended by a null one.
    for (char** member = entry.gr_mem; member && *member; ++member)
        found.members.insert(QByteArray(*member));
    return found;
}

} // namespace

// The administrators' group is read once, here, and captured by value, while accounts are looked
// up at each call. Without such a group both administrators and isAdministrator stay unset, and
// calling an empty std::function throws, so test administrators first.
Check forThisProcess()
{
    Check check;
    check.user = uint(::getuid());
    if (const std::optional<Administrators> admin = administrators()) {
        check.administrators = admin->group;
        check.isAdministrator = [admin = *admin](uint uid) {
            const std::optional<Account> account = accountOf(uid);
            return account && (account->group == admin.group || admin.members.contains(account->name));
        };
    }
    check.statusOf = [](const QString& path, QString* why) -> std::optional<Status> {
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
            *why = QString::fromLocal8Bit(std::strerror(errno));
            return std::nullopt;
        }
        // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100755
        // becomes 0755.
        return Status{uint(info.st_uid), uint(info.st_gid), uint(info.st_mode & 07777), S_ISLNK(info.st_mode)};
    };
    check.linkTarget = [](const QString& link, QString* why) -> std::optional<QString> {
        char target[PATH_MAX];
        const ssize_t size = ::readlink(QFile::encodeName(link).constData(), target, sizeof target);
        if (size < 0) {
            *why = QString::fromLocal8Bit(std::strerror(errno));
            return std::nullopt;
        }
        // readlink cuts a long target short without an error and adds no final null, so a full
        // buffer may hold only part of it. With a PATH_MAX of 1024, 1023 bytes is the longest
        // target accepted.
        if (size_t(size) == sizeof target) {
            *why = QStringLiteral("it is longer than %1 bytes").arg(sizeof target - 1);
            return std::nullopt;
        }
        return QFile::decodeName(QByteArray(target, size));
    };
    check.userName = [](uint uid) {
        const std::optional<Account> account = accountOf(uid);
        return account ? QString::fromLocal8Bit(account->name) : QString();
    };
    check.groupName = [](uint gid) {
        struct group entry {};
        std::vector<char> buffer;
        if (!lookUp(entry, buffer, [gid](struct group* e, char* b, size_t n, struct group** r) { return ::getgrgid_r(gid_t(gid), e, b, n, r); }))
            return QString();
        return QString::fromLocal8Bit(entry.gr_name);
    };
    return check;
}

} // namespace CandidateTrust
