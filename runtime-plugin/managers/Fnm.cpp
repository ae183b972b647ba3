#include "Fnm.h"

#include <QFileInfo>

namespace VersionManagers {

namespace {

using RuntimeVersion::Window;

const QString kFnmSystemTarget = QStringLiteral("/dev/null/installation");

// The release a folder of fnm's is: ".../node-versions/v22.12.0/installation" -> "v22.12.0";
// "" for any other folder.
QString fnmReleaseOf(const QString& folder)
{
    const QFileInfo installation(folder);
    if (installation.fileName() != QLatin1String("installation"))
        return {};
    const QString name = QFileInfo(installation.path()).fileName();
    return name.startsWith(QLatin1Char('v')) && startsWithDigit(QStringView(name).sliced(1)) ? name : QString();
}

// One fnm folder: the release its default alias links to ("node-versions/v22.12.0/installation"),
// handed back through the link's target so that a later "fnm default" cannot change what
// runs; a default outside the window, or a broken one, gives the newest inside it.
Pick fnmIn(const QString& dir, const Window& window)
{
    const QString versions = dir + QStringLiteral("/node-versions");
    const QList<Installed> installed = installedVersions(versions, QStringLiteral("v"), QStringLiteral("/installation"));
    const QString alias = dir + QStringLiteral("/aliases/default");
    if (!exists(alias))
        return newest(installed, versions, window);
    // "fnm default system" points the alias at a place that cannot exist.
    if (QFileInfo(alias).symLinkTarget() == kFnmSystemTarget)
        return {{}, QStringLiteral("default is \"system\"; nothing taken from fnm"), true};
    const QString target = QFileInfo(alias).canonicalFilePath();
    if (target.isEmpty())
        return passedOver(QStringLiteral("default leads nowhere"), installed, versions, window);
    const QString name = fnmReleaseOf(target);
    if (name.isEmpty())
        return passedOver(QStringLiteral("default leads to %1, which is no release folder").arg(target), installed, versions, window);
    if (!RuntimeVersion::prefixMayBeInside(RuntimeVersion::partsOf(QStringView(name).sliced(1)), window))
        return passedOver(QStringLiteral("default names %1, which is %2").arg(name, outsideTheWindow(window)), installed, versions, window);
    const QString program = target + kNodeProgram;
    if (!isRunnableFile(program))
        return passedOver(QStringLiteral("default names %1, which has no runnable bin/node").arg(name), installed, versions, window);
    return {program, {}};
}

} // namespace

// fnm: $FNM_DIR, $XDG_DATA_HOME/fnm, then its usual folders on Linux-like setups and on macOS.
Pick fnmCandidate(const Places& places, const Window& window)
{
    const QStringList dirs = folders({places.fnmDir, under(places.xdgDataHome, "fnm"), under(places.home, ".local/share/fnm"),
                                      under(places.home, ".fnm"), under(places.home, "Library/Application Support/fnm")});
    return firstOf(dirs, [&](const QString& dir) {
        return hasEither(dir, "node-versions", "aliases/default") ? std::optional(fnmIn(dir, window)) : std::nullopt;
    });
}

} // namespace VersionManagers
