#include "Pnpm.h"

#include <QFileInfo>

namespace VersionManagers {

namespace {

using RuntimeVersion::Window;

// One pnpm home: "pnpm env use --global" installs releases as nodejs/<version>/ and points
// the node link beside them at the one it uses. The link's target is handed back, so that a
// later "pnpm env use" cannot change what runs; a default outside the window, or a broken
// link, gives the newest inside it.
Pick pnpmIn(const QString& dir, const Window& window)
{
    const QString versions = dir + QStringLiteral("/nodejs");
    const QList<Installed> installed = installedVersions(versions, QString());
    const QString link = dir + QStringLiteral("/node");
    const QFileInfo linkInfo(link);
    if (!exists(link))
        return newest(installed, versions, window);
    if (!linkInfo.isSymLink())
        return passedOver(QStringLiteral("%1 is no link pnpm made").arg(link), installed, versions, window);
    const QString target = linkInfo.canonicalFilePath();
    if (target.isEmpty())
        return passedOver(QStringLiteral("%1 leads nowhere").arg(link), installed, versions, window);
    // .../nodejs/<version>/bin/node
    const QString bin = QFileInfo(target).path();
    const QString releaseDir = QFileInfo(bin).path();
    const QString release = QFileInfo(releaseDir).fileName();
    if (QFileInfo(target).fileName() != QLatin1String("node") || QFileInfo(bin).fileName() != QLatin1String("bin")
        || QFileInfo(QFileInfo(releaseDir).path()).fileName() != QLatin1String("nodejs") || !startsWithDigit(release))
        return passedOver(QStringLiteral("%1 leads to %2, which is no release of pnpm's").arg(link, target), installed, versions, window);
    if (!RuntimeVersion::prefixMayBeInside(RuntimeVersion::partsOf(release), window))
        return passedOver(QStringLiteral("%1 leads to %2, which is %3").arg(link, release, outsideTheWindow(window)), installed, versions, window);
    if (!isRunnableFile(target))
        return passedOver(QStringLiteral("%1 leads to %2, which is not runnable").arg(link, release), installed, versions, window);
    return {target, {}};
}

} // namespace

// pnpm: $PNPM_HOME, $XDG_DATA_HOME/pnpm, then its usual homes on macOS and Linux-like setups.
Pick pnpmCandidate(const Places& places, const Window& window)
{
    const QStringList dirs = folders({places.pnpmHome, under(places.xdgDataHome, "pnpm"), under(places.home, "Library/pnpm"),
                                      under(places.home, ".local/share/pnpm")});
    return firstOf(dirs, [&](const QString& dir) {
        return exists(dir + QStringLiteral("/nodejs")) ? std::optional(pnpmIn(dir, window)) : std::nullopt;
    });
}

} // namespace VersionManagers
