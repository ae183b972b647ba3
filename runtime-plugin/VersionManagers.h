#pragma once

#include "RuntimeVersion.h"

#include <QList>
#include <QString>
#include <QStringList>

// Node.js installed through a version manager or a versioned Homebrew formula lies outside
// the search path a host started from Finder gets. These are found by reading the managers'
// own folders, never through a shell (slow, may hang without a terminal, runs the user's
// shell files) and never through a manager's shim (it may install or download).
namespace VersionManagers {

// Where to look. The plugin fills it from its environment and the product's Homebrew
// folders; tests hand in a home of their own.
struct Places
{
    QString home;  // "" when the environment names no absolute home
    QString nvmDir;  // $NVM_DIR, else <home>/.nvm
    QString fnmDir;  // $FNM_DIR, "" when unset
    QStringList homebrewOptDirs;  // each holds node@<N>/bin/node

    // HOME, NVM_DIR and FNM_DIR of this process; relative values are ignored.
    static Places fromEnvironment(const QStringList& homebrewOptDirs);
};

struct Candidate
{
    QString manager;  // "nvm", "fnm", "asdf", "mise", "volta", "homebrew"
    QString program;
};

// An existing, executable regular file, links followed: the test every candidate passes
// before it is started.
bool isRunnableFile(const QString& path);

// At most one Node.js per manager, in the order nvm, fnm, asdf, mise, volta, Homebrew: each
// an executable file whose folder names do not already place it outside the window. Only
// folders and small alias files are read; nothing is started.
QList<Candidate> candidates(const Places& places, const RuntimeVersion::Window& window);

} // namespace VersionManagers
