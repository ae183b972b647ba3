#include "Mise.h"

namespace VersionManagers {

namespace {

using RuntimeVersion::Window;

// The newest inside the window of the first folder that has one.
Pick newestOfFirst(const QStringList& dirs, const Window& window)
{
    return firstOf(dirs, [&](const QString& dir) {
        return exists(dir) ? std::optional(newest(installedVersions(dir, QString()), dir, window)) : std::nullopt;
    });
}

} // namespace

Pick miseCandidate(const Places& places, const Window& window)
{
    QStringList dirs = folders({under(places.miseInstallsDir, "node"), under(places.miseDataDir, "installs/node"),
                                under(places.xdgDataHome, "mise/installs/node"), under(places.home, ".local/share/mise/installs/node")});
    for (const QString& shared : places.miseSharedInstallDirs)
        if (!dirs.contains(shared + QStringLiteral("/node")))
            dirs.append(shared + QStringLiteral("/node"));
    return newestOfFirst(dirs, window);
}

} // namespace VersionManagers
