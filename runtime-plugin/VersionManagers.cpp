#include "VersionManagers.h"

#include "managers/Asdf.h"
#include "managers/Fnm.h"
#include "managers/Homebrew.h"
#include "managers/Mise.h"
#include "managers/N.h"
#include "managers/Nodenv.h"
#include "managers/Nvm.h"
#include "managers/Pnpm.h"
#include "managers/Volta.h"

#include <QDir>
#include <QFileInfo>

namespace VersionManagers {

namespace {

// The managers in the order their candidates are tried, each in managers/<Name>.cpp. The
// first five are the ones most set up; a home with one of them and a newer arrival keeps the
// answer it had. nodenv's shims and pnpm's PNPM_HOME are put in front of the search path by
// their setup, as the others are. Homebrew's node@N lies outside the home and is seen only
// when put on the search path by hand. n comes last: its installer appends its bin folder to
// the search path, behind everything else a terminal finds.
const struct
{
    const char* name;  // as findings and notes name it
    const char* shown;  // as the line for a home without any manager names it
    Pick (*candidate)(const Places& places, const RuntimeVersion::Window& window);
} kManagers[] = {
    {"nvm", "nvm", nvmCandidate},
    {"fnm", "fnm", fnmCandidate},
    {"asdf", "asdf", asdfCandidate},
    {"mise", "mise", miseCandidate},
    {"volta", "volta", voltaCandidate},
    {"nodenv", "nodenv", nodenvCandidate},
    {"pnpm", "pnpm", pnpmCandidate},
    {"homebrew", "Homebrew's node@N", homebrewCandidate},
    {"n", "n", nCandidate},
};

} // namespace

Places Places::fromEnvironment(const QStringList& homebrewOptDirs, const QStringList& miseSharedInstallDirs)
{
    const auto absolute = [](const char* name) {
        const QString value = qEnvironmentVariable(name);
        return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QString();
    };
    Places places;
    places.home = absolute("HOME");
    places.nvmDir = absolute("NVM_DIR");
    places.xdgConfigHome = absolute("XDG_CONFIG_HOME");
    places.xdgDataHome = absolute("XDG_DATA_HOME");
    places.fnmDir = absolute("FNM_DIR");
    places.asdfDataDir = absolute("ASDF_DATA_DIR");
    places.asdfConfigFile = absolute("ASDF_CONFIG_FILE");
    places.miseDataDir = absolute("MISE_DATA_DIR");
    places.miseInstallsDir = absolute("MISE_INSTALLS_DIR");
    places.miseConfigDir = absolute("MISE_CONFIG_DIR");
    if (places.miseConfigDir.isEmpty() && !places.xdgConfigHome.isEmpty())
        places.miseConfigDir = places.xdgConfigHome + QStringLiteral("/mise");
    places.miseGlobalConfigFile = absolute("MISE_GLOBAL_CONFIG_FILE");
    places.voltaHome = absolute("VOLTA_HOME");
    places.nodenvRoot = absolute("NODENV_ROOT");
    places.pnpmHome = absolute("PNPM_HOME");
    places.nPrefix = absolute("N_PREFIX");
    places.homebrewOptDirs = homebrewOptDirs;
    places.miseSharedInstallDirs = miseSharedInstallDirs;
    return places;
}

bool isRunnableFile(const QString& path)
{
    const QFileInfo info(path);  // follows symbolic links, as starting it would
    return info.exists() && info.isFile() && info.isExecutable();
}

QList<Finding> Findings::candidates() const
{
    QList<Finding> result;
    for (const Finding& finding : managers)
        if (!finding.program.isEmpty())
            result.append(finding);
    return result;
}

QStringList managerNames()
{
    QStringList names;
    for (const auto& manager : kManagers)
        names.append(QString::fromLatin1(manager.shown));
    return names;
}

Findings look(const Places& places, const RuntimeVersion::Window& window)
{
    Findings found;
    for (const auto& manager : kManagers) {
        const Pick pick = manager.candidate(places, window);
        found.anyFolder = found.anyFolder || pick.present;
        if (!pick.program.isEmpty() || !pick.note.isEmpty())
            found.managers.append({QString::fromLatin1(manager.name), pick.program, pick.note});
    }
    return found;
}

} // namespace VersionManagers
