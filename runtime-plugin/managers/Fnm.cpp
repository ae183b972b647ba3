#include "Fnm.h"

#include "NodeLines.h"
#include "SmallFileRead.h"

#include <QFileInfo>

namespace VersionManagers {

namespace {

using RuntimeVersion::Window;

using SmallFileRead::FinalLink;

const QString kFnmSystemTarget = QStringLiteral("/dev/null/installation");

// Bounds on what is read from the user's files: far above any real one.
constexpr qint64 kStartFileByteLimit = qint64(256) * 1024;
constexpr qint64 kVersionFileByteLimit = 4096;

// The start files of zsh (macOS's shell), bash and fish in the home, where fnm's setup line
// goes. Read as text, never run.
const char* const kShellStartFiles[] = {
    ".zshenv", ".zprofile", ".zshrc", ".zlogin", ".bash_profile", ".bash_login", ".profile", ".bashrc",
    ".config/fish/config.fish", ".config/fish/conf.d/fnm.fish",
};
// The version files fnm's hook looks for, in its order.
const char* const kVersionFiles[] = {".nvmrc", ".node-version"};

// The first start file that sets fnm up with its hook ("" for none).
QString startFileWithHook(const QString& home)
{
    for (const char* name : kShellStartFiles) {
        QString file = under(home, name);
        const std::optional<QByteArray> content = SmallFileRead::read(file, kStartFileByteLimit, FinalLink::Follow);
        if (content && fnmUsesOnCd(*content))
            return file;
    }
    return {};
}

// What a version file asks fnm for, matched against the releases installed: a version or its
// start ("22", "v22.21"), "lts/*" or "lts-latest" the newest LTS line, "lts/iron" that line,
// "node" or "latest" the newest. nullopt when nothing installed matches.
std::optional<Installed> versionFileRelease(const QByteArray& wanted, const QList<Installed>& installed)
{
    const QString value = QString::fromUtf8(wanted);
    QList<Installed> matching;
    if (value == QLatin1String("lts/*") || value == QLatin1String("lts-latest"))
        matching = newestLtsLine(installed);
    else if (value.startsWith(QLatin1String("lts/")) || value.startsWith(QLatin1String("lts-"))) {
        if (const std::optional<qint64> line = ltsLineOf(QStringView(value).sliced(4)))
            matching = releasesOf(installed, {*line});
    } else if (value == QLatin1String("node") || value == QLatin1String("latest")) {
        matching = installed;
    } else {
        const QStringView version = value.startsWith(QLatin1Char('v')) ? QStringView(value).sliced(1) : QStringView(value);
        if (startsWithDigit(version))
            matching = releasesOf(installed, RuntimeVersion::partsOf(version));
    }
    for (const Installed& release : matching)
        if (isRunnableFile(release.dir + kNodeProgram))
            return release;
    return std::nullopt;
}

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

Pick fnmDefaultIn(const QString& dir, const QList<Installed>& installed, const Window& window);

// One fnm folder. Where a start file sets fnm up with its hook on changing folders
// (`fnm env --use-on-cd`), a new terminal in the home runs what ~/.nvmrc or ~/.node-version
// names, when it is installed; else, and without the hook, fnm's default.
Pick fnmIn(const QString& dir, const QString& home, const QString& hookIn, const Window& window)
{
    const QString versions = dir + QStringLiteral("/node-versions");
    const QList<Installed> installed = installedVersions(versions, QStringLiteral("v"), QStringLiteral("/installation"));
    for (const char* name : kVersionFiles) {
        if (hookIn.isEmpty())
            break;
        const QString file = under(home, name);
        const std::optional<QByteArray> content = SmallFileRead::read(file, kVersionFileByteLimit, FinalLink::Follow);
        const QByteArray wanted = content ? fnmVersionFileValue(*content) : QByteArray();
        if (wanted.isEmpty())
            continue;
        const QString says = QStringLiteral("%1 names \"%2\" (%3 sets fnm to follow it)").arg(file, shown(wanted), hookIn);
        const std::optional<Installed> release = versionFileRelease(wanted, installed);
        if (!release) {
            Pick pick = fnmDefaultIn(dir, installed, window);
            const QString keeps = says + QStringLiteral(", which is not installed: fnm keeps its default");
            pick.note = pick.note.isEmpty() ? keeps : keeps + QStringLiteral("; ") + pick.note;
            return pick;
        }
        if (!RuntimeVersion::prefixMayBeInside(release->parts, window))
            return passedOver(says + QStringLiteral(": %1 is %2").arg(release->name, outsideTheWindow(window)), installed, versions, window);
        return {release->dir + kNodeProgram, says + QStringLiteral("; taking %1").arg(release->name)};
    }
    return fnmDefaultIn(dir, installed, window);
}

// fnm's default alias, as "fnm default" left it. The release it links to
// ("node-versions/v22.12.0/installation") is handed back through the link's target, so that a
// later "fnm default" cannot change what runs; a default outside the window, or a broken one,
// gives the newest inside it.
Pick fnmDefaultIn(const QString& dir, const QList<Installed>& installed, const Window& window)
{
    const QString versions = dir + QStringLiteral("/node-versions");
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
    if (std::none_of(dirs.begin(), dirs.end(), [](const QString& dir) { return hasEither(dir, "node-versions", "aliases/default"); }))
        return {{}, {}, false, false};
    const QString hookIn = places.home.isEmpty() ? QString() : startFileWithHook(places.home);
    return firstOf(dirs, [&](const QString& dir) {
        return hasEither(dir, "node-versions", "aliases/default") ? std::optional(fnmIn(dir, places.home, hookIn, window)) : std::nullopt;
    });
}

bool fnmUsesOnCd(QByteArrayView content)
{
    for (const QByteArray& raw : QByteArray::fromRawData(content.data(), content.size()).split('\n')) {
        const qsizetype comment = raw.indexOf('#');
        const QByteArray line = comment >= 0 ? raw.first(comment) : raw;
        const qsizetype env = line.indexOf("fnm env");
        if (env >= 0 && line.indexOf("--use-on-cd", env) > env)
            return true;
    }
    return false;
}

QByteArray fnmVersionFileValue(QByteArrayView content)
{
    return content.toByteArray().trimmed();
}

} // namespace VersionManagers
