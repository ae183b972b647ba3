#include "Nvm.h"

#include "NodeLines.h"
#include "SmallFileRead.h"

#include <QDir>
#include <QDirIterator>
#include <QSet>

#include <algorithm>

namespace VersionManagers {

namespace {

using RuntimeVersion::Parts;
using RuntimeVersion::Window;
using SmallFileRead::FinalLink;

// Bounds on what is read from the user's folders: far above any real installation.
constexpr qint64 kAliasByteLimit = 4096;
// nvm's default may name an alias that names another ("lts/*" -> "lts/jod" -> "v22.11.0").
constexpr int kAliasHopLimit = 4;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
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

// What the default alias names, or (rc given) what a .nvmrc says, followed through the alias
// files.
NvmDefault nvmDefault(const QString& nvmDir, const std::optional<QByteArray>& rc = std::nullopt)
{
    NvmDefault result;
    const auto broken = [&result](const QString& problem) {
        result.kind = NvmDefault::Broken;
        result.problem = problem;
        return result;
    };
    QSet<QString> seen;
    // A .nvmrc's value stands where the default alias file would; "/" is in no alias name.
    QString name = rc ? QStringLiteral("/.nvmrc") : QStringLiteral("default");
    QString nameShown = name;  // as a note shows it: the alias file's bytes, decoded
    for (int hop = 0; hop <= kAliasHopLimit; ++hop) {
        if (const std::optional<int> back = nvmLtsBack(name)) {
            const QString named = ltsBack(nvmDir, *back);
            if (named.isEmpty())
                return broken(QStringLiteral("\"%1\" goes back past the oldest LTS release nvm knows").arg(nameShown));
            name = named;
            nameShown = named;
        }
        if (seen.contains(name))
            return broken(QStringLiteral("the aliases go round in a loop at \"%1\"").arg(nameShown));
        seen.insert(name);
        QString why;
        const std::optional<QByteArray> content =
            hop == 0 && rc ? rc : SmallFileRead::read(nvmDir + QStringLiteral("/alias/") + name, kAliasByteLimit, FinalLink::Refuse, &why);
        if (!content) {
            if (hop == 0 && why == QLatin1String("does not exist"))
                return result;  // Missing
            return broken(QStringLiteral("alias file \"%1\" %2").arg(nameShown, why));
        }
        const QByteArray raw = nvmAliasValue(*content);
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
// aliases, `default "23" is not installed` without. `subject` is "default", or the .nvmrc:
// `/Users/ann/.nvmrc names "23", which is not installed`.
QString nvmDefaultSays(const QString& subject, const NvmDefault& wanted, const QString& predicate)
{
    const bool rc = subject != QLatin1String("default");
    if (wanted.first == wanted.last)
        return (rc ? QStringLiteral("%1 names \"%2\", which %3") : QStringLiteral("%1 \"%2\" %3")).arg(subject, shown(wanted.last), predicate);
    return (rc ? QStringLiteral("%1 names \"%2\" (%3), which %4") : QStringLiteral("%1 \"%2\" names %3, which %4"))
        .arg(subject, shown(wanted.first), shown(wanted.last), predicate);
}

// nvm's default passed over for `reason`: first the newest inside the window of the releases
// `group` starts (the default's own major line), then, for a default of an LTS line, the
// newest LTS release inside it, then the newest inside; the note names the release taken.
Pick nvmPassedOver(const QString& reason, const QList<Installed>& installed, const Parts& group, bool lts, const QString& where,
                   const Window& window)
{
    if (!group.isEmpty()) {
        if (const std::optional<Installed> taken = newestRelease(releasesOf(installed, group), window)) {
            const QString taking = QStringLiteral("; taking %1, the newest installed of %2.x").arg(taken->name).arg(group.first());
            return {taken->dir + kNodeProgram, reason + taking};
        }
    }
    if (lts) {
        if (const std::optional<Installed> taken = newestRelease(ltsReleases(installed), window))
            return {taken->dir + kNodeProgram, reason + QStringLiteral("; taking %1, the newest LTS release inside the window").arg(taken->name)};
    }
    if (const std::optional<Installed> taken = newestRelease(installed, window))
        return {taken->dir + kNodeProgram, reason + QStringLiteral("; taking %1, the newest inside the window").arg(taken->name)};
    return {{}, reason + QStringLiteral("; ") + nothingInside(where, window)};
}

// Whether the user chose a long term support line: through an "lts/..." alias, or by naming
// a release of one.
bool choseLts(const NvmDefault& wanted)
{
    return wanted.first.startsWith("lts/") || wanted.last.startsWith("lts/")
           || (!wanted.prefix.isEmpty() && isLtsLine(wanted.prefix.first()));
}

// One nvm folder: the default alias resolved to the highest installed version it matches;
// without a default alias, what ~/.nvmrc says (nvm.sh does so when it is loaded in the home).
// With neither, or one that names no installed release inside the window, another installed
// inside it (the engine's runtime need not be the user's project default). "system" gives
// nothing.
Pick nvmIn(const QString& nvmDir, const QString& home, const Window& window)
{
    const QString versions = nvmDir + QStringLiteral("/versions/node");
    const QList<Installed> installed = installedVersions(versions, QStringLiteral("v"));
    NvmDefault wanted = nvmDefault(nvmDir);
    QString subject = QStringLiteral("default");
    if (wanted.kind == NvmDefault::Missing && !home.isEmpty()) {
        const QString nvmrc = home + QStringLiteral("/.nvmrc");
        QString why;
        const std::optional<QByteArray> rc = SmallFileRead::read(nvmrc, kAliasByteLimit, FinalLink::Follow, &why);
        if (!rc && why != QLatin1String("does not exist"))
            return nvmPassedOver(QStringLiteral("%1 cannot be read: the file %2").arg(nvmrc, why), installed, {}, false, versions, window);
        // nvm passes over a .nvmrc that says nothing, as if there were none.
        if (rc && !nvmRcValue(*rc).isEmpty()) {
            subject = nvmrc;
            wanted = nvmDefault(nvmDir, nvmRcValue(*rc));
        }
    }
    const bool fromRc = subject != QLatin1String("default");
    switch (wanted.kind) {
    case NvmDefault::Missing: return newest(installed, versions, window);
    case NvmDefault::Newest:
        if (!fromRc)
            return newest(installed, versions, window);
        break;
    case NvmDefault::System:
        return {{}, (fromRc ? QStringLiteral("%1 names \"system\"; nothing taken from nvm") : QStringLiteral("%1 is \"system\"; nothing taken from nvm")).arg(subject), true};
    case NvmDefault::Broken: {
        const QString said = wanted.first.isEmpty() ? subject : QStringLiteral("%1 \"%2\"").arg(subject, shown(wanted.first));
        return nvmPassedOver(said + QStringLiteral(": ") + wanted.problem, installed, {}, choseLts(wanted), versions, window);
    }
    case NvmDefault::Prefix: break;
    }
    const bool lts = choseLts(wanted);
    const auto match = wanted.kind == NvmDefault::Newest
                           ? installed.begin()
                           : std::find_if(installed.begin(), installed.end(),
                                          [&](const Installed& version) { return startsWith(version.parts, wanted.prefix); });
    if (match == installed.end()) {
        const Parts line = wanted.prefix.first(qMin<qsizetype>(1, wanted.prefix.size()));
        return nvmPassedOver(nvmDefaultSays(subject, wanted, QStringLiteral("is not installed")), installed, line, lts, versions, window);
    }
    if (!RuntimeVersion::prefixMayBeInside(match->parts, window))
        return nvmPassedOver(nvmDefaultSays(subject, wanted, QStringLiteral("is ") + outsideTheWindow(window)), installed, {}, lts, versions, window);
    const QString program = match->dir + kNodeProgram;
    // A release folder without its node is not installed: the newest of its line instead.
    if (!isRunnableFile(program)) {
        return nvmPassedOver(nvmDefaultSays(subject, wanted, QStringLiteral("has no runnable bin/node")), installed, match->parts.first(1), lts,
                             versions, window);
    }
    if (fromRc)
        return {program, QStringLiteral("%1 names \"%2\"; taking %3").arg(subject, shown(wanted.first), match->name)};
    return {program, {}};
}

} // namespace

// nvm: $NVM_DIR, ~/.nvm, then where its installer puts it when XDG_CONFIG_HOME is set.
Pick nvmCandidate(const Places& places, const Window& window)
{
    const QStringList dirs = folders({places.nvmDir, under(places.home, ".nvm"), under(places.xdgConfigHome, "nvm"),
                                      under(places.home, ".config/nvm")});
    return firstOf(dirs, [&](const QString& dir) {
        return hasEither(dir, "versions/node", "alias/default") ? std::optional(nvmIn(dir, places.home, window)) : std::nullopt;
    });
}

QByteArray nvmAliasValue(QByteArrayView content)
{
    for (QByteArrayView line : QByteArray::fromRawData(content.data(), content.size()).split('\n')) {
        const qsizetype comment = line.indexOf('#');
        if (comment >= 0)
            line = line.first(comment);
        while (!line.isEmpty() && isBlank(line.back()))
            line.chop(1);
        if (!line.isEmpty())
            return line.toByteArray();
    }
    return {};
}

QByteArray nvmRcValue(QByteArrayView content)
{
    QByteArray version;
    QList<QByteArray> keys;
    for (QByteArrayView line : QByteArray::fromRawData(content.data(), content.size()).split('\n')) {
        const qsizetype comment = line.indexOf('#');
        if (comment >= 0)
            line = line.first(comment);
        while (!line.isEmpty() && isBlank(line.front()))
            line = line.sliced(1);
        while (!line.isEmpty() && isBlank(line.back()))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals > 0) {
            const QByteArray key = line.first(equals).trimmed().toByteArray();
            if (key == "node" || keys.contains(key))
                return {};
            keys.append(key);
            continue;
        }
        if (!version.isEmpty())
            return {};
        version = line.toByteArray();
    }
    return version;
}

std::optional<int> nvmLtsBack(QStringView name)
{
    // nvm takes "lts/-" and a number that does not start with 0; what follows a further "-"
    // is not part of it.
    const QStringView prefix = u"lts/-";
    if (!name.startsWith(prefix))
        return std::nullopt;
    const QStringView number = name.sliced(prefix.size()).split(u'-').front();
    if (number.isEmpty() || number.size() > 4 || number[0] < u'1' || number[0] > u'9')
        return std::nullopt;
    int n = 0;
    for (const QChar c : number) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

} // namespace VersionManagers
