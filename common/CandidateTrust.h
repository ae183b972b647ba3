#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Whether a Node.js outside the user's home may be started: another account, or any program
// of a group or of everyone, must not be able to put its own program there. The program and
// every folder from it up to "/" must belong to root or to the user and be writable by
// neither group nor others, along the path as named and along the path its links lead to.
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
    QList<uint> owners;  // root and the user
    // A group whose members may write, because they can act as root anyway (macOS's
    // administrators, whom Homebrew's folders are writable by); nullopt: none.
    std::optional<uint> administrators;
    // nullopt with a reason when the path cannot be examined.
    std::function<std::optional<Status>(const QString& path, QString* why)> statusOf;
    // The path with every link resolved; "" when it leads nowhere.
    std::function<QString(const QString& path)> resolved;
};

// The check for this process: root and its own user, lstat, the system's own resolution.
Check forThisProcess();

// "" when the program may be started; else why not, naming the path at fault:
// "/usr/local/share/mise is writable by others".
QString distrust(const QString& program, const Check& check);

} // namespace CandidateTrust
