#include "VersionManagers.h"

#include "LogEscape.h"
#include "ManagerFiles.h"
#include "SmallFileRead.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <optional>

namespace VersionManagers {

namespace {

using RuntimeVersion::Parts;
using RuntimeVersion::Window;
using SmallFileRead::FinalLink;

// Bounds on what is read from the user's folders: far above any real installation.
constexpr int kFolderEntryLimit = 1000;
constexpr qint64 kAliasByteLimit = 4096;
constexpr qint64 kToolVersionsByteLimit = qint64(64) * 1024;
constexpr qint64 kVoltaPlatformByteLimit = qint64(64) * 1024;
// nvm's default may name an alias that names another ("lts/*" -> "lts/jod" -> "v22.11.0").
constexpr int kAliasHopLimit = 4;

const QString kNodeProgram = QStringLiteral("/bin/node");
const QString kFnmSystemTarget = QStringLiteral("/dev/null/installation");

struct Installed
{
    Parts parts;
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

bool startsWithDigit(QStringView text)
{
    return !text.isEmpty() && text[0] >= u'0' && text[0] <= u'9';
}

bool exists(const QString& path)
{
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

// The non-empty folders, each once, in order.
QStringList folders(std::initializer_list<QString> candidates)
{
    QStringList result;
    for (const QString& dir : candidates)
        if (!dir.isEmpty() && !result.contains(dir))
            result.append(dir);
    return result;
}

QString under(const QString& base, const char* relative)
{
    return base.isEmpty() ? QString() : base + QLatin1Char('/') + QLatin1String(relative);
}

// The version folders of dir whose names (after `prefix`, e.g. "v" or "node@") start with a
// number, newest first; folders of the same version keep the order they were found in.
// `release` is the part of a version folder that holds bin/node ("" or "/installation").
QList<Installed> installedVersions(const QString& dir, const QString& prefix, const QString& release = {})
{
    QList<Installed> found;
    QDirIterator it(dir, {prefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (int seen = 0; it.hasNext() && seen < kFolderEntryLimit; ++seen) {
        const QString path = it.next();
        const QString name = it.fileName();
        const QStringView version = QStringView(name).sliced(prefix.size());
        if (startsWithDigit(version))
            found.append({RuntimeVersion::partsOf(version), name, path + release});
    }
    std::stable_sort(found.begin(), found.end(), [](const Installed& a, const Installed& b) {
        return RuntimeVersion::compare(a.parts, b.parts) > 0;
    });
    return found;
}

// The newest that its folder name allows inside the window and that holds a runnable node.
std::optional<Installed> newestRelease(const QList<Installed>& installed, const Window& window)
{
    for (const Installed& version : installed) {
        if (RuntimeVersion::prefixMayBeInside(version.parts, window) && isRunnableFile(version.dir + kNodeProgram))
            return version;
    }
    return std::nullopt;
}

QString newestInside(const QList<Installed>& installed, const Window& window)
{
    const std::optional<Installed> release = newestRelease(installed, window);
    return release ? release->dir + kNodeProgram : QString();
}

QString nothingInside(const QString& where, const Window& window)
{
    return QStringLiteral("nothing in %1 is inside the window (the engine needs %2)").arg(where, RuntimeVersion::needs(window));
}

// A default passed over for `reason`: the newest inside the window instead, and the note says so.
Pick passedOver(const QString& reason, const QList<Installed>& installed, const QString& where, const Window& window)
{
    const QString program = newestInside(installed, window);
    if (!program.isEmpty())
        return {program, reason + QStringLiteral("; taking the newest inside the window")};
    return {{}, reason + QStringLiteral("; ") + nothingInside(where, window)};
}

// No default to follow: the newest inside the window, and a note only when there is none.
Pick newest(const QList<Installed>& installed, const QString& where, const Window& window)
{
    const QString program = newestInside(installed, window);
    return {program, program.isEmpty() ? nothingInside(where, window) : QString()};
}

QString outsideTheWindow(const Window& window)
{
    return QStringLiteral("outside the window (the engine needs %1)").arg(RuntimeVersion::needs(window));
}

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

bool hasEither(const QString& dir, const char* first, const char* second)
{
    return exists(under(dir, first)) || exists(under(dir, second));
}

bool isVersionPrefix(QStringView text)
{
    if (!startsWithDigit(text))
        return false;
    for (const QChar c : text)
        if (c != u'.' && (c < u'0' || c > u'9'))
            return false;
    return !text.endsWith(u'.');
}

bool startsWith(const Parts& parts, const Parts& prefix)
{
    return parts.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), parts.begin());
}

// Outside bytes as they may stand in a note.
QString shown(const QByteArray& bytes)
{
    return LogEscape::escapedUtf8(bytes);
}

// nvm's default alias, followed through the alias files.
struct NvmDefault
{
    enum Kind { Missing, System, Newest, Prefix, Broken } kind = Missing;
    QByteArray first;  // what the default file says
    QByteArray last;  // what the last alias file read says
    Parts prefix;
    QString problem;  // Broken: why
};

// "lts/-N" as nvm reads it: the (N+1)th last name in its lts alias folder, sorted by name;
// "" when there are not that many.
QString ltsBack(const QString& nvmDir, int back)
{
    QStringList names;
    QDirIterator it(nvmDir + QStringLiteral("/alias/lts"), QDir::Files | QDir::NoDotAndDotDot);
    for (int seen = 0; it.hasNext() && seen < kFolderEntryLimit; ++seen) {
        it.next();
        names.append(it.fileName());
    }
    std::sort(names.begin(), names.end());
    if (back >= names.size() || names[names.size() - 1 - back] == QLatin1String("*"))
        return {};
    return QStringLiteral("lts/") + names[names.size() - 1 - back];
}

NvmDefault nvmDefault(const QString& nvmDir)
{
    NvmDefault result;
    const auto broken = [&result](const QString& problem) {
        result.kind = NvmDefault::Broken;
        result.problem = problem;
        return result;
    };
    QSet<QString> seen;
    QString name = QStringLiteral("default");
    QString nameShown = name;  // as a note shows it: the alias file's bytes, escaped
    for (int hop = 0; hop <= kAliasHopLimit; ++hop) {
        if (const std::optional<int> back = ManagerFiles::nvmLtsBack(name)) {
            const QString named = ltsBack(nvmDir, *back);
            if (named.isEmpty())
                return broken(QStringLiteral("\"%1\" goes back past the oldest LTS release nvm knows").arg(nameShown));
            name = named;
            nameShown = LogEscape::escaped(named);
        }
        if (seen.contains(name))
            return broken(QStringLiteral("the aliases go round in a loop at \"%1\"").arg(nameShown));
        seen.insert(name);
        QString why;
        const std::optional<QByteArray> content =
            SmallFileRead::read(nvmDir + QStringLiteral("/alias/") + name, kAliasByteLimit, FinalLink::Refuse, &why);
        if (!content) {
            if (hop == 0 && why == QLatin1String("does not exist"))
                return result;  // Missing
            return broken(QStringLiteral("alias file \"%1\" %2").arg(nameShown, why));
        }
        const QByteArray raw = ManagerFiles::nvmAliasValue(*content);
        if (hop == 0)
            result.first = raw;
        result.last = raw;
        QString value = QString::fromUtf8(raw);
        if (value == QLatin1String("system")) {
            result.kind = NvmDefault::System;
            return result;
        }
        if (value == QLatin1String("node") || value == QLatin1String("stable")) {
            result.kind = NvmDefault::Newest;
            return result;
        }
        if (value.startsWith(QLatin1Char('v')) && startsWithDigit(QStringView(value).sliced(1)))
            value.remove(0, 1);
        if (isVersionPrefix(value)) {
            result.kind = NvmDefault::Prefix;
            result.prefix = RuntimeVersion::partsOf(value);
            return result;
        }
        // Another alias: a name inside the alias folder, nothing that leaves it.
        if (value.isEmpty())
            return broken(QStringLiteral("alias file \"%1\" is empty").arg(nameShown));
        if (value.startsWith(QLatin1Char('/')) || value.split(QLatin1Char('/')).contains(QStringLiteral("..")))
            return broken(QStringLiteral("\"%1\" is no alias name").arg(shown(raw)));
        name = value;
        nameShown = shown(raw);
    }
    return broken(QStringLiteral("the aliases go more than %1 deep").arg(kAliasHopLimit));
}

// A note on the default: `default "lts/*" names v22.21.1, which is not installed` through
// aliases, `default "23" is not installed` without.
QString nvmDefaultSays(const NvmDefault& wanted, const QString& predicate)
{
    if (wanted.first == wanted.last)
        return QStringLiteral("default \"%1\" %2").arg(shown(wanted.last), predicate);
    return QStringLiteral("default \"%1\" names %2, which %3").arg(shown(wanted.first), shown(wanted.last), predicate);
}

// nvm's default passed over for `reason`: first the newest inside the window of the releases
// `group` starts (the default's own major line), then the newest inside; the note names the
// release taken.
Pick nvmPassedOver(const QString& reason, const QList<Installed>& installed, const Parts& group, const QString& where,
                   const Window& window)
{
    if (!group.isEmpty()) {
        QList<Installed> sameLine;
        for (const Installed& version : installed)
            if (startsWith(version.parts, group))
                sameLine.append(version);
        if (const std::optional<Installed> taken = newestRelease(sameLine, window)) {
            const QString taking = QStringLiteral("; taking %1, the newest installed of %2.x").arg(taken->name).arg(group.first());
            return {taken->dir + kNodeProgram, reason + taking};
        }
    }
    if (const std::optional<Installed> taken = newestRelease(installed, window))
        return {taken->dir + kNodeProgram, reason + QStringLiteral("; taking %1, the newest inside the window").arg(taken->name)};
    return {{}, reason + QStringLiteral("; ") + nothingInside(where, window)};
}

// One nvm folder: the default alias resolved to the highest installed version it matches;
// with no default, or one that names no installed release inside the window, another
// installed inside it (the engine's runtime need not be the user's project default).
// "system" gives nothing.
Pick nvmIn(const QString& nvmDir, const Window& window)
{
    const QString versions = nvmDir + QStringLiteral("/versions/node");
    const QList<Installed> installed = installedVersions(versions, QStringLiteral("v"));
    const NvmDefault wanted = nvmDefault(nvmDir);
    switch (wanted.kind) {
    case NvmDefault::Missing:
    case NvmDefault::Newest: return newest(installed, versions, window);
    case NvmDefault::System: return {{}, QStringLiteral("default is \"system\"; nothing taken from nvm"), true};
    case NvmDefault::Broken: {
        const QString subject = wanted.first.isEmpty() ? QStringLiteral("default") : QStringLiteral("default \"%1\"").arg(shown(wanted.first));
        return nvmPassedOver(subject + QStringLiteral(": ") + wanted.problem, installed, {}, versions, window);
    }
    case NvmDefault::Prefix: break;
    }
    const auto match = std::find_if(installed.begin(), installed.end(),
                                    [&](const Installed& version) { return startsWith(version.parts, wanted.prefix); });
    if (match == installed.end())
        return nvmPassedOver(nvmDefaultSays(wanted, QStringLiteral("is not installed")), installed, wanted.prefix.first(1), versions, window);
    if (!RuntimeVersion::prefixMayBeInside(match->parts, window))
        return nvmPassedOver(nvmDefaultSays(wanted, QStringLiteral("is ") + outsideTheWindow(window)), installed, {}, versions, window);
    const QString program = match->dir + kNodeProgram;
    if (!isRunnableFile(program))
        return nvmPassedOver(nvmDefaultSays(wanted, QStringLiteral("has no runnable bin/node")), installed, {}, versions, window);
    return {program, {}};
}

// nvm: $NVM_DIR, ~/.nvm, then where its installer puts it when XDG_CONFIG_HOME is set.
Pick nvmCandidate(const Places& places, const Window& window)
{
    const QStringList dirs = folders({places.nvmDir, under(places.home, ".nvm"), under(places.xdgConfigHome, "nvm"),
                                      under(places.home, ".config/nvm")});
    return firstOf(dirs, [&](const QString& dir) {
        return hasEither(dir, "versions/node", "alias/default") ? std::optional(nvmIn(dir, window)) : std::nullopt;
    });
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

// fnm: $FNM_DIR, $XDG_DATA_HOME/fnm, then its usual folders on Linux-like setups and on macOS.
Pick fnmCandidate(const Places& places, const Window& window)
{
    const QStringList dirs = folders({places.fnmDir, under(places.xdgDataHome, "fnm"), under(places.home, ".local/share/fnm"),
                                      under(places.home, ".fnm"), under(places.home, "Library/Application Support/fnm")});
    return firstOf(dirs, [&](const QString& dir) {
        return hasEither(dir, "node-versions", "aliases/default") ? std::optional(fnmIn(dir, window)) : std::nullopt;
    });
}

// One asdf folder, walking the nodejs line of ~/.tool-versions as asdf does: the first listed
// version that is installed, "system" giving nothing. When that one is not inside the window
// (or no listed version is installed), the first installed one inside it, else the newest
// inside; the note names the whole line. Without a line, the newest (not the shim: it needs
// asdf on the search path). A dotfile may be a link into the user's repository of them, so
// the link is followed.
Pick asdfIn(const QString& installs, const QString& toolVersions, const Window& window)
{
    const QList<Installed> installed = installedVersions(installs, QString());
    QString why;
    const std::optional<QByteArray> content =
        toolVersions.isEmpty() ? std::nullopt : SmallFileRead::read(toolVersions, kToolVersionsByteLimit, FinalLink::Follow, &why);
    if (!content && !why.isEmpty() && why != QLatin1String("does not exist"))
        return passedOver(QStringLiteral("%1 cannot be read: the file %2").arg(toolVersions, why), installed, installs, window);
    const std::optional<ManagerFiles::ToolVersionsLine> line = content ? ManagerFiles::toolVersionsNode(*content) : std::nullopt;
    if (!line)
        return newest(installed, installs, window);

    const auto find = [&](const QByteArray& version) {
        return std::find_if(installed.begin(), installed.end(), [&](const Installed& i) { return i.name.toUtf8() == version; });
    };
    const auto usable = [&](const Installed& version) {
        return RuntimeVersion::prefixMayBeInside(version.parts, window) && isRunnableFile(version.dir + kNodeProgram);
    };
    const QString says = QStringLiteral("%1 names \"%2\"").arg(toolVersions, shown(line->line));
    QString reason;  // why asdf's own choice is not taken
    for (const QByteArray& version : line->versions) {
        if (reason.isEmpty() && version == "system")
            return {{}, says + QStringLiteral(": asdf takes \"system\"; nothing taken from asdf"), true};
        const auto match = find(version);
        if (match == installed.end())
            continue;
        if (usable(*match)) {
            if (reason.isEmpty())
                return {match->dir + kNodeProgram, {}};
            return {match->dir + kNodeProgram, says + QStringLiteral(": ") + reason + QStringLiteral("; taking %1").arg(match->name)};
        }
        if (reason.isEmpty()) {
            reason = RuntimeVersion::prefixMayBeInside(match->parts, window)
                         ? QStringLiteral("%1 has no runnable bin/node").arg(match->name)
                         : QStringLiteral("%1 is %2").arg(match->name, outsideTheWindow(window));
        }
    }
    if (reason.isEmpty())
        reason = line->versions.size() == 1 ? QStringLiteral("it is not installed") : QStringLiteral("none of them is installed");
    return passedOver(says + QStringLiteral(": ") + reason, installed, installs, window);
}

Pick asdfCandidate(const Places& places, const Window& window)
{
    const QString toolVersions = under(places.home, ".tool-versions");  // "" without a home: none
    const QStringList dirs = folders({under(places.asdfDataDir, "installs/nodejs"), under(places.home, ".asdf/installs/nodejs")});
    return firstOf(dirs, [&](const QString& installs) {
        return exists(installs) ? std::optional(asdfIn(installs, toolVersions, window)) : std::nullopt;
    });
}

// The newest inside the window of the first folder that has one (mise, volta).
Pick newestOfFirst(const QStringList& dirs, const Window& window)
{
    return firstOf(dirs, [&](const QString& dir) {
        return exists(dir) ? std::optional(newest(installedVersions(dir, QString()), dir, window)) : std::nullopt;
    });
}

Pick miseCandidate(const Places& places, const Window& window)
{
    QStringList dirs = folders({under(places.miseInstallsDir, "node"), under(places.miseDataDir, "installs/node"),
                                under(places.xdgDataHome, "mise/installs/node"), under(places.home, ".local/share/mise/installs/node")});
    for (const QString& shared : places.miseSharedInstallDirs)
        if (!dirs.contains(shared + QStringLiteral("/node")))
            dirs.append(shared + QStringLiteral("/node"));
    return newestOfFirst(dirs, window);
}

// One volta folder: the default that tools/user/platform.json names, else the newest.
Pick voltaIn(const QString& dir, const Window& window)
{
    const QString images = dir + QStringLiteral("/tools/image/node");
    const QList<Installed> installed = installedVersions(images, QString());
    const QString platform = dir + QStringLiteral("/tools/user/platform.json");
    QString why;
    const std::optional<QByteArray> content = SmallFileRead::read(platform, kVoltaPlatformByteLimit, FinalLink::Refuse, &why);
    if (!content) {
        if (why == QLatin1String("does not exist"))
            return newest(installed, images, window);
        return passedOver(QStringLiteral("%1 cannot be read: the file %2").arg(platform, why), installed, images, window);
    }
    const ManagerFiles::VoltaDefault wanted = ManagerFiles::voltaDefault(*content);
    if (!wanted.problem.isEmpty())
        return passedOver(QStringLiteral("%1 %2").arg(platform, wanted.problem), installed, images, window);
    if (wanted.version.isEmpty())
        return newest(installed, images, window);
    const QString says = QStringLiteral("%1 names %2, which").arg(platform, wanted.version);
    const auto match = std::find_if(installed.begin(), installed.end(), [&](const Installed& version) { return version.name == wanted.version; });
    if (match == installed.end())
        return passedOver(says + QStringLiteral(" is not installed"), installed, images, window);
    if (!RuntimeVersion::prefixMayBeInside(match->parts, window))
        return passedOver(says + QStringLiteral(" is ") + outsideTheWindow(window), installed, images, window);
    const QString program = match->dir + kNodeProgram;
    if (!isRunnableFile(program))
        return passedOver(says + QStringLiteral(" has no runnable bin/node"), installed, images, window);
    return {program, {}};
}

Pick voltaCandidate(const Places& places, const Window& window)
{
    return firstOf(folders({places.voltaHome, under(places.home, ".volta")}), [&](const QString& dir) {
        return exists(dir + QStringLiteral("/tools/image/node")) ? std::optional(voltaIn(dir, window)) : std::nullopt;
    });
}

Pick homebrewCandidate(const Places& places, const Window& window)
{
    QList<Installed> formulae;
    for (const QString& dir : places.homebrewOptDirs)
        formulae += installedVersions(dir, QStringLiteral("node@"));
    if (formulae.isEmpty())
        return {{}, {}, false, false};  // no versioned Node.js formula: Homebrew has nothing to say
    // Highest N first; the same N under both folders: the first folder's.
    std::stable_sort(formulae.begin(), formulae.end(), [](const Installed& a, const Installed& b) {
        return RuntimeVersion::compare(a.parts, b.parts) > 0;
    });
    return newest(formulae, places.homebrewOptDirs.join(QStringLiteral(" and ")) + QStringLiteral(" (node@N)"), window);
}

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
    places.miseDataDir = absolute("MISE_DATA_DIR");
    places.miseInstallsDir = absolute("MISE_INSTALLS_DIR");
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
    const auto add = [&found](const char* manager, const Pick& pick) {
        const QString name = QString::fromLatin1(manager);
        found.anyFolder = found.anyFolder || pick.present;
        if (!pick.program.isEmpty())
            found.candidates.append({name, pick.program});
        if (!pick.note.isEmpty())
            found.notes.append(name + QStringLiteral(": ") + pick.note);
    };
    add("nvm", nvmCandidate(places, window));
    add("fnm", fnmCandidate(places, window));
    add("asdf", asdfCandidate(places, window));
    add("mise", miseCandidate(places, window));
    add("volta", voltaCandidate(places, window));
    add("homebrew", homebrewCandidate(places, window));
    return found;
}

} // namespace VersionManagers
