#include "Nvm.h"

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

bool startsWith(const Parts& parts, const Parts& prefix)
{
    return parts.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), parts.begin());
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
    QString nameShown = name;  // as a note names it: the alias file's bytes, decoded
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
            SmallFileRead::read(nvmDir + QStringLiteral("/alias/") + name, kAliasByteLimit, FinalLink::Refuse, &why);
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

} // namespace

// nvm: $NVM_DIR, ~/.nvm, then where its installer puts it when XDG_CONFIG_HOME is set.
Pick nvmCandidate(const Places& places, const Window& window)
{
    const QStringList dirs = folders({places.nvmDir, under(places.home, ".nvm"), under(places.xdgConfigHome, "nvm"),
                                      under(places.home, ".config/nvm")});
    return firstOf(dirs, [&](const QString& dir) {
        return hasEither(dir, "versions/node", "alias/default") ? std::optional(nvmIn(dir, window)) : std::nullopt;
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
