#pragma once

#include "RuntimeVersion.h"

#include <QList>
#include <QString>
#include <QStringList>

// Node.js installed through a version manager or a versioned Homebrew formula lies outside
// the search path a host started from Finder gets. These are found by reading the managers'
// own folders, never through a shell (slow, may hang without a terminal, runs the user's
// shell files) and never through a manager's shim (it may install or download). Each manager's
// rules are in managers/<Name>.cpp, what they share in managers/ReleasePicking.cpp; the order
// they are tried in is the list in VersionManagers.cpp.
namespace VersionManagers {

// Where to look. The plugin fills it from its environment and the product's fixed folders;
// tests hand in a home of their own. Each variable is "" when unset or not absolute; a
// manager's own variable is tried before its usual folders, which are always tried too.
struct Places
{
    QString home;
    QString nvmDir;  // NVM_DIR
    QString xdgConfigHome;  // XDG_CONFIG_HOME: nvm's installer puts nvm there when set
    QString xdgDataHome;  // XDG_DATA_HOME: fnm's and mise's data
    QString fnmDir;  // FNM_DIR
    QString asdfDataDir;  // ASDF_DATA_DIR
    QString asdfConfigFile;  // ASDF_CONFIG_FILE: asdf's settings, else ~/.asdfrc
    QString miseDataDir;  // MISE_DATA_DIR
    QString miseInstallsDir;  // MISE_INSTALLS_DIR
    QString miseConfigDir;  // MISE_CONFIG_DIR: its global configuration, else $XDG_CONFIG_HOME/mise
    QString miseGlobalConfigFile;  // MISE_GLOBAL_CONFIG_FILE: the one global file, in place of that folder's
    QString voltaHome;  // VOLTA_HOME
    QString nodenvRoot;  // NODENV_ROOT
    QString pnpmHome;  // PNPM_HOME
    QString nPrefix;  // N_PREFIX
    QStringList homebrewOptDirs;  // each holds node@<N>/bin/node
    QStringList miseSharedInstallDirs;  // installs shared by all users, after the user's own
    QString miseSystemConfigDir;  // mise's configuration for all users ("": none); not from the environment

    // The variables above from this process's environment.
    static Places fromEnvironment(const QStringList& homebrewOptDirs, const QStringList& miseSharedInstallDirs);
};

// What one manager gave: its Node.js, or a note on why it gave none or passed over its
// default ("nvm: default ... is not installed; taking v24.12.0, ..."), or both. Bytes of the
// user's files in a note show invalid UTF-8 as \xNN; the rest of the outside text (folder
// names) is escaped where the note is logged.
struct Finding
{
    QString manager;  // "nvm", "fnm", "asdf", "mise", "volta", "nodenv", "pnpm", "homebrew", "n"
    QString program;  // "" for none
    QString note;  // "" when there is nothing to say
};

struct Findings
{
    // The managers that gave a program or a note, in the order they are tried.
    QList<Finding> managers;
    bool anyFolder = false;  // whether any manager's folder exists at all

    // Those that gave a program.
    QList<Finding> candidates() const;
};

// The managers in the order they are tried, as the line for a home without any names them.
QStringList managerNames();

// An existing, executable regular file, links followed: the test every candidate passes
// before it is started.
bool isRunnableFile(const QString& path);

// Each manager's default, as the manager itself resolves it, when the engine may take it;
// else the newest it holds that the engine may take. Every candidate is an executable file
// whose folder names do not already place it outside the window. Only folders and small
// alias files are read; nothing is started.
Findings look(const Places& places, const RuntimeVersion::Window& window);

} // namespace VersionManagers
