#pragma once

#include "RuntimeVersion.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <initializer_list>
#include <optional>

// What the version managers share: their folders, the releases installed in them, the newest
// inside the engine's window, and the notes on a default passed over. Each manager's own
// rules are in its file beside this one.
namespace VersionManagers {

// Bounds on what is read from the user's folders: far above any real installation.
inline constexpr int kFolderEntryLimit = 1000;

// Where a release's folder holds its program.
inline const QString kNodeProgram = QStringLiteral("/bin/node");

struct Installed
{
    RuntimeVersion::Parts parts;
    QString name;
    QString dir;  // the release's folder, holding bin/node
};

// What one manager gave: a program or none, and why its default was passed over or it gave
// nothing ("" when there is nothing to say).
struct Pick
{
    QString program;
    QString note;
    bool final = false;  // the manager's own answer is "none" ("system"): look no further
    bool present = true;  // false: none of the manager's folders exists
};

bool startsWithDigit(QStringView text);

bool exists(const QString& path);

// The non-empty folders, each once, in order.
QStringList folders(std::initializer_list<QString> candidates);

QString under(const QString& base, const char* relative);

bool hasEither(const QString& dir, const char* first, const char* second);

// Outside bytes as they stand in a note: decoded, nothing lost. The note is escaped as a
// whole when it is logged, so nothing in it is escaped twice.
QString shown(const QByteArray& bytes);

// The version folders of dir whose names (after `prefix`, e.g. "v" or "node@") start with a
// number, newest first; folders of the same version keep the order they were found in.
// `release` is the part of a version folder that holds bin/node ("" or "/installation").
QList<Installed> installedVersions(const QString& dir, const QString& prefix, const QString& release = {});

// The newest that its folder name allows inside the window and that holds a runnable node.
std::optional<Installed> newestRelease(const QList<Installed>& installed, const RuntimeVersion::Window& window);

QString nothingInside(const QString& where, const RuntimeVersion::Window& window);

QString outsideTheWindow(const RuntimeVersion::Window& window);

// A default passed over for `reason`: the newest inside the window instead, and the note says so.
Pick passedOver(const QString& reason, const QList<Installed>& installed, const QString& where,
                const RuntimeVersion::Window& window);

// No default to follow: the newest inside the window, and a note only when there is none.
Pick newest(const QList<Installed>& installed, const QString& where, const RuntimeVersion::Window& window);

// The first pick of the folders, tried in order (pickIn gives nullopt for a folder the manager
// does not use); else the note of the first that gave nothing.
template <typename PickIn>
Pick firstOf(const QStringList& dirs, PickIn pickIn)
{
    QString note;
    bool present = false;
    for (const QString& dir : dirs) {
        const std::optional<Pick> pick = pickIn(dir);
        if (!pick)
            continue;
        present = true;
        if (!pick->program.isEmpty() || pick->final)
            return *pick;
        if (note.isEmpty())
            note = pick->note;
    }
    return {{}, note, false, present};
}

} // namespace VersionManagers
