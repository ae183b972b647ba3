#include "Mise.h"

#include "Asdf.h"
#include "MiseToml.h"
#include "NodeLines.h"
#include "SmallFileRead.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace VersionManagers {

namespace {

using RuntimeVersion::Window;
using SmallFileRead::FinalLink;

// Bounds on what is read from the user's folders: far above any real configuration.
constexpr qint64 kMiseConfigByteLimit = qint64(64) * 1024;
constexpr int kConfDirFileLimit = 100;

// A folder's files as mise names them within one folder, the one that decides first. mise
// reads them from the last to the first of its list, so a later one overrides an earlier.
const char* const kHomeFolderFiles[] = {
    ".mise.local.toml", "mise.local.toml", ".rtx.local.toml", "mise/config.local.toml", ".mise/config.local.toml",
    ".config/mise.local.toml", ".config/mise/mise.local.toml", ".config/mise/config.local.toml", ".mise.toml",
    "mise.toml", ".rtx.toml", "mise/config.toml", ".mise/config.toml", ".mise/conf.d", ".config/mise.toml",
    ".config/mise/mise.toml", ".config/mise/config.toml", ".config/mise/conf.d", ".tool-versions",
};
// The global and the system configuration folder's files, in the same sense.
const char* const kConfigFolderFiles[] = {"mise.local.toml", "config.local.toml", "mise.toml", "config.toml", "conf.d"};

// A conf.d folder's visible *.toml files, the last by name first.
QStringList confD(const QString& dir)
{
    QStringList names = QDir(dir).entryList({QStringLiteral("*.toml")}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    names.erase(std::remove_if(names.begin(), names.end(), [](const QString& name) { return name.startsWith(QLatin1Char('.')); }),
                names.end());
    std::reverse(names.begin(), names.end());
    QStringList files;
    for (const QString& name : names.first(qMin(names.size(), qsizetype(kConfDirFileLimit))))
        files.append(dir + QLatin1Char('/') + name);
    return files;
}

void appendFilesOf(QStringList& files, const QString& dir, const auto& names)
{
    for (const char* name : names) {
        const QString path = under(dir, name);
        files += path.endsWith(QLatin1String("conf.d")) ? confD(path) : QStringList{path};
    }
}

// mise's installs in all its folders, symbolic links left out: mise makes "22" and "latest"
// as links to a release, not releases of their own. Newest first; the same release in two
// folders: the user's.
QList<Installed> miseInstalls(const QStringList& dirs)
{
    QList<Installed> found;
    for (const QString& dir : dirs) {
        for (const Installed& release : installedVersions(dir, QString()))
            if (!QFileInfo(release.dir).isSymLink())
                found.append(release);
    }
    std::stable_sort(found.begin(), found.end(), [](const Installed& a, const Installed& b) {
        return RuntimeVersion::compare(a.parts, b.parts) > 0;
    });
    return found;
}

// What one of the requested versions gives.
struct Resolved
{
    enum Kind { NotInstalled, Release, Path, System } kind = NotInstalled;
    Installed release;  // Release
    QString program;  // Path
};

// One requested version as mise matches it against what is installed: "latest" the newest,
// "lts" (also "lts/*") the newest release of the newest LTS line, "lts/iron" or "lts-iron"
// that line, "prefix:22" and a plain version its newest release (an exact name first),
// "path:<folder>" that folder's node, "system" the system's.
Resolved resolve(const QString& wanted, const QList<Installed>& installed, const QString& home)
{
    const auto newestOf = [](const QList<Installed>& releases) {
        for (const Installed& release : releases)
            if (isRunnableFile(release.dir + kNodeProgram))
                return Resolved{Resolved::Release, release, {}};
        return releases.isEmpty() ? Resolved{} : Resolved{Resolved::Release, releases.first(), {}};
    };
    if (wanted == QLatin1String("system"))
        return {Resolved::System, {}, {}};
    if (wanted.startsWith(QLatin1String("path:"))) {
        QString folder = wanted.sliced(5);
        if (folder.startsWith(QLatin1String("~/")) && !home.isEmpty())
            folder = home + folder.sliced(1);
        if (!QDir::isAbsolutePath(folder))
            return {};
        return {Resolved::Path, {}, QDir::cleanPath(folder) + kNodeProgram};
    }
    if (wanted == QLatin1String("latest"))
        return newestOf(installed);
    if (wanted == QLatin1String("lts") || wanted == QLatin1String("lts/*"))
        return newestOf(newestLtsLine(installed));
    if (wanted.startsWith(QLatin1String("lts/")) || wanted.startsWith(QLatin1String("lts-"))) {
        const std::optional<qint64> line = ltsLineOf(QStringView(wanted).sliced(4));
        return line ? newestOf(releasesOf(installed, {*line})) : Resolved{};
    }
    const QString version = wanted.startsWith(QLatin1String("prefix:")) ? wanted.sliced(7) : wanted;
    if (!startsWithDigit(version))
        return {};  // ref:, sub-, an alias of the user's: not followed
    const auto exact = std::find_if(installed.begin(), installed.end(), [&](const Installed& i) { return i.name == version; });
    if (exact != installed.end() && !wanted.startsWith(QLatin1String("prefix:")))
        return {Resolved::Release, *exact, {}};
    return newestOf(releasesOf(installed, RuntimeVersion::partsOf(version)));
}

// The versions a file asks for, walked as mise walks them: the first that is installed runs.
// When that one is not inside the window, the next installed one inside it, else the newest
// inside; the note names the file, what it says and the release taken.
// A plain match of a .tool-versions line is not noted, as asdf's is not.
Pick follow(const QString& says, const QStringList& versions, const QList<Installed>& installed, const QString& where,
            const Window& window, const QString& home, bool quiet)
{
    QString reason;  // why mise's own choice is not taken
    for (const QString& version : versions) {
        const Resolved resolved = resolve(version, installed, home);
        if (resolved.kind == Resolved::NotInstalled)
            continue;
        if (resolved.kind == Resolved::System) {
            if (reason.isEmpty())
                return {{}, says + QStringLiteral(": mise takes \"system\"; nothing taken from mise"), true};
            continue;
        }
        const bool path = resolved.kind == Resolved::Path;
        const QString program = path ? resolved.program : resolved.release.dir + kNodeProgram;
        const QString name = path ? program : resolved.release.name;
        const bool inside = path || RuntimeVersion::prefixMayBeInside(resolved.release.parts, window);
        if (inside && isRunnableFile(program)) {
            if (quiet && reason.isEmpty() && !path && resolved.release.name == version)
                return {program, {}};
            const QString taking = QStringLiteral("; taking %1").arg(name);
            return {program, says + (reason.isEmpty() ? taking : QStringLiteral(": ") + reason + taking)};
        }
        if (reason.isEmpty()) {
            reason = inside ? QStringLiteral("%1 has no runnable %2").arg(name, path ? QStringLiteral("node") : QStringLiteral("bin/node"))
                            : QStringLiteral("%1 is %2").arg(name, outsideTheWindow(window));
        }
    }
    if (reason.isEmpty())
        reason = versions.size() == 1 ? QStringLiteral("it is not installed") : QStringLiteral("none of them is installed");
    return passedOver(says + QStringLiteral(": ") + reason, installed, where, window);
}

} // namespace

QStringList miseConfigFiles(const Places& places)
{
    QStringList files;
    if (!places.home.isEmpty())
        appendFilesOf(files, places.home, kHomeFolderFiles);
    if (!places.miseGlobalConfigFile.isEmpty())
        files.append(places.miseGlobalConfigFile);
    else
        appendFilesOf(files, places.miseConfigDir.isEmpty() ? under(places.home, ".config/mise") : places.miseConfigDir,
                      kConfigFolderFiles);
    if (!places.miseSystemConfigDir.isEmpty())
        appendFilesOf(files, places.miseSystemConfigDir, kConfigFolderFiles);
    files.removeAll(QString());
    files.removeDuplicates();
    return files;
}

Pick miseCandidate(const Places& places, const Window& window)
{
    QStringList dirs = folders({under(places.miseInstallsDir, "node"), under(places.miseDataDir, "installs/node"),
                                under(places.xdgDataHome, "mise/installs/node"), under(places.home, ".local/share/mise/installs/node")});
    for (const QString& shared : places.miseSharedInstallDirs)
        if (!dirs.contains(shared + QStringLiteral("/node")))
            dirs.append(shared + QStringLiteral("/node"));
    dirs.erase(std::remove_if(dirs.begin(), dirs.end(), [](const QString& dir) { return !exists(dir); }), dirs.end());
    if (dirs.isEmpty())
        return {{}, {}, false, false};
    const QList<Installed> installed = miseInstalls(dirs);
    const QString where = dirs.join(QStringLiteral(" and "));

    for (const QString& file : miseConfigFiles(places)) {
        QString why;
        const std::optional<QByteArray> content = SmallFileRead::read(file, kMiseConfigByteLimit, FinalLink::Follow, &why);
        if (!content) {
            if (why == QLatin1String("does not exist"))
                continue;
            // mise itself stops at a file it cannot read; the engine still gets a Node.js.
            return passedOver(QStringLiteral("%1 cannot be read: the file %2").arg(file, why), installed, where, window);
        }
        if (file.endsWith(QLatin1String("/.tool-versions"))) {
            const std::optional<ToolVersionsLine> line = toolVersionsNode(*content, {"node", "nodejs"});
            if (!line)
                continue;
            QStringList versions;
            for (const QByteArray& version : line->versions)
                versions.append(shown(version));
            const QString says = QStringLiteral("%1 names \"%2\"").arg(file, shown(line->line));
            return follow(says, versions, installed, where, window, places.home, true);
        }
        const MiseToolsNode node = miseToolsNode(*content);
        if (!node.problem.isEmpty())
            return passedOver(QStringLiteral("%1 %2").arg(file, node.problem), installed, where, window);
        if (!node.versions.isEmpty())
            return follow(QStringLiteral("%1 names %2").arg(file, node.said), node.versions, installed, where, window, places.home, false);
    }
    // No configuration asks for Node.js: mise itself gives none, the engine gets the newest.
    return newest(installed, where, window);
}

} // namespace VersionManagers
