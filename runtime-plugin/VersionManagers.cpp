#include "VersionManagers.h"

#include "managers/Asdf.h"
#include "managers/Fnm.h"
#include "managers/Homebrew.h"
#include "managers/Mise.h"
#include "managers/Nvm.h"
#include "managers/Volta.h"

#include <QDir>
#include <QFileInfo>

namespace VersionManagers {

namespace {

// The managers in the order their candidates are tried, each in managers/<Name>.cpp. The
// search's line for a home without any of them names them too (RuntimeSearch.cpp).
const struct
{
    const char* name;  // as candidates and notes name it
    Pick (*candidate)(const Places& places, const RuntimeVersion::Window& window);
} kManagers[] = {
    {"nvm", nvmCandidate},
    {"fnm", fnmCandidate},
    {"asdf", asdfCandidate},
    {"mise", miseCandidate},
    {"volta", voltaCandidate},
    {"homebrew", homebrewCandidate},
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
    places.homebrewOptDirs = homebrewOptDirs;
    places.miseSharedInstallDirs = miseSharedInstallDirs;
    return places;
}

bool isRunnableFile(const QString& path)
{
    const QFileInfo info(path);  // follows symbolic links, as starting it would
    return info.exists() && info.isFile() && info.isExecutable();
}

Findings look(const Places& places, const RuntimeVersion::Window& window)
{
    Findings found;
    for (const auto& manager : kManagers) {
        const QString name = QString::fromLatin1(manager.name);
        const Pick pick = manager.candidate(places, window);
        found.anyFolder = found.anyFolder || pick.present;
        if (!pick.program.isEmpty())
            found.candidates.append({name, pick.program});
        if (!pick.note.isEmpty())
            found.notes.append(name + QStringLiteral(": ") + pick.note);
    }
    return found;
}

} // namespace VersionManagers
