#pragma once

#include <QString>

#include <functional>
#include <optional>

// Whether a program may be started: no account but root, the user and the administrators
// (who can act as root anyway) may be able to put its own program in its place. The path is
// walked from "/" as the system resolves it, each link where it stands: every entry on the
// way (each folder, each link, the program) must belong to one of those accounts, and none
// but a link may be writable by others, or by its group unless that is the administrators'.
// So nobody else can change what the path leads to between this check and the start, and
// the program is started by the path it was named by (a link's own name, as Homebrew's and
// version managers' shims expect). What lies inside the user's home is the user's own and
// is not judged, while the walk stays inside it; a link that leads out of the home is
// judged from "/" like any path outside it.
// The lookups come in as functions, so the decision is tested with any owners and modes.
namespace CandidateTrust {

// What lstat says of one path (a link itself, not what it leads to).
struct Status
{
    uint owner = 0;
    uint group = 0;
    uint mode = 0;  // permission bits
    bool link = false;
};

struct Check
{
    uint user = 0;  // the account the program would run as; root (0) is trusted too
    // The group whose members may own and write, because they can act as root anyway
    // (macOS's administrators, "admin", whose members' Homebrew folders are writable by
    // it); nullopt: none.
    std::optional<uint> administrators;
    std::function<bool(uint uid)> isAdministrator;  // a member of that group
    // nullopt with a reason when the path cannot be examined.
    std::function<std::optional<Status>(const QString& path, QString* why)> statusOf;
    // What a link holds, as readlink gives it; nullopt with a reason when it cannot be read.
    std::function<std::optional<QString>(const QString& link, QString* why)> linkTarget;
    // The names of accounts and groups, for the reason; "" when unknown.
    std::function<QString(uint uid)> userName;
    std::function<QString(uint gid)> groupName;
};

// The check for this process: its own user, macOS's group "admin" (read through the
// system's group and user database), lstat and readlink.
Check forThisProcess();

// "" when the program may be started; else why not, naming the entry at fault:
// "/usr/local is writable by others". home: the user's home ("" none); it counts only when
// it is a folder of the user's own, not a link.
QString distrust(const QString& program, const Check& check, const QString& home = {});

} // namespace CandidateTrust
