#include "Asdf.h"

#include "NodeLines.h"
#include "SmallFileRead.h"

#include <QDir>

#include <algorithm>

namespace VersionManagers {

namespace {

using RuntimeVersion::Window;
using SmallFileRead::FinalLink;

// Bounds on what is read from the user's folders: far above any real installation.
constexpr qint64 kToolVersionsByteLimit = qint64(64) * 1024;
constexpr qint64 kSmallFileByteLimit = 4096;

// The version files of other managers that asdf-nodejs names, in its order.
const char* const kLegacyFiles[] = {".nvmrc", ".node-version"};

// What asdf is asked for: the versions, and the line or file that asks, as a note shows it.
struct Asked
{
    QList<QByteArray> versions;
    QString says;
    bool legacy = false;  // from another manager's version file: a line is logged when it is taken
};

// A dotfile may be a link into the user's repository of them, so links are followed. nullopt
// for a file that does not exist; a file that cannot be read sets why.
std::optional<QByteArray> readDotfile(const QString& path, qint64 limit, QString& why)
{
    why.clear();
    std::optional<QByteArray> content = SmallFileRead::read(path, limit, FinalLink::Follow, &why);
    if (!content && why == QLatin1String("does not exist"))
        why.clear();
    return content;
}

// The nodejs line of ~/.tool-versions, else (when ~/.asdfrc turns them on) the first of the
// other managers' version files in the home that says something. nullopt: nothing asks;
// why set: a file that cannot be read.
std::optional<Asked> asked(const Places& places, QString& why)
{
    const QString toolVersions = under(places.home, ".tool-versions");  // "" without a home: none
    if (!toolVersions.isEmpty()) {
        const std::optional<QByteArray> content = readDotfile(toolVersions, kToolVersionsByteLimit, why);
        if (!why.isEmpty()) {
            why = QStringLiteral("%1 cannot be read: the file %2").arg(toolVersions, why);
            return std::nullopt;
        }
        if (const std::optional<ToolVersionsLine> line = content ? toolVersionsNode(*content) : std::nullopt)
            return Asked{line->versions, QStringLiteral("%1 names \"%2\"").arg(toolVersions, shown(line->line))};
    }
    const QString asdfrc = places.asdfConfigFile.isEmpty() ? under(places.home, ".asdfrc") : places.asdfConfigFile;
    QString ignored;  // an asdfrc that cannot be read turns nothing on, as in asdf
    const std::optional<QByteArray> settings = asdfrc.isEmpty() ? std::nullopt : readDotfile(asdfrc, kSmallFileByteLimit, ignored);
    if (!settings || !asdfLegacyVersionFile(*settings))
        return std::nullopt;
    for (const char* name : kLegacyFiles) {
        const QString file = under(places.home, name);
        const std::optional<QByteArray> content = readDotfile(file, kSmallFileByteLimit, why);
        if (!why.isEmpty()) {
            why = QStringLiteral("%1 cannot be read: the file %2").arg(file, why);
            return std::nullopt;
        }
        const QByteArray version = content ? asdfLegacyVersion(*content) : QByteArray();
        if (!version.isEmpty())
            return Asked{{version}, QStringLiteral("%1 names \"%2\"").arg(file, shown(version)), true};
    }
    return std::nullopt;
}

// A "path:<folder>" entry: that folder's node; "" for any other entry.
QString pathEntry(const QByteArray& version, const QString& home)
{
    if (!version.startsWith("path:"))
        return {};
    QString folder = QString::fromUtf8(version.sliced(5));
    if (folder.startsWith(QLatin1String("~/")) && !home.isEmpty())
        folder = home + folder.sliced(1);
    return QDir::isAbsolutePath(folder) ? QDir::cleanPath(folder) + kNodeProgram : QString();
}

// One asdf folder, walking what is asked as asdf does: "system" moved to the end, then the
// first listed version that is installed ("path:<folder>" entries: that folder's node),
// "system" reached giving nothing. When that one is not inside the window (or no listed
// version is installed), the first installed one inside it, else the newest of the line a
// version file names, else the newest inside; the note names what asks. Without anything
// asking, the newest (not the shim: it needs asdf on the search path).
Pick asdfIn(const QString& installs, const std::optional<Asked>& wanted, const QString& unreadable, const QString& home,
            const Window& window)
{
    const QList<Installed> installed = installedVersions(installs, QString());
    if (!unreadable.isEmpty())
        return passedOver(unreadable, installed, installs, window);
    if (!wanted)
        return newest(installed, installs, window);

    QList<QByteArray> versions = wanted->versions;
    // asdf-nodejs takes "lts" for the newest LTS line; the engine gets that line's newest.
    if (wanted->legacy && (versions.first() == "lts" || versions.first() == "lts/*")) {
        const QList<Installed> line = newestLtsLine(installed);
        if (!line.isEmpty())
            versions = {QByteArray::number(line.first().parts.first())};
    }
    std::stable_partition(versions.begin(), versions.end(), [](const QByteArray& version) { return version != "system"; });
    const auto find = [&](const QByteArray& version) {
        return std::find_if(installed.begin(), installed.end(), [&](const Installed& i) { return i.name.toUtf8() == version; });
    };
    const bool noted = wanted->legacy || versions != wanted->versions;  // asdf's choice is not plain to see
    QString reason;  // why asdf's own choice is not taken
    for (const QByteArray& version : versions) {
        if (reason.isEmpty() && version == "system")
            return {{}, wanted->says + QStringLiteral(": asdf takes \"system\", the only one of them it finds; nothing taken from asdf"), true};
        const QString path = pathEntry(version, home);
        const auto match = find(version);
        if (path.isEmpty() && match == installed.end())
            continue;
        const QString name = path.isEmpty() ? match->name : path;
        const QString program = path.isEmpty() ? match->dir + kNodeProgram : path;
        const bool inside = !path.isEmpty() || RuntimeVersion::prefixMayBeInside(match->parts, window);
        if (inside && isRunnableFile(program)) {
            if (reason.isEmpty() && !noted && path.isEmpty())
                return {program, {}};
            return {program, wanted->says + QStringLiteral(": ") + (reason.isEmpty() ? QString() : reason + QStringLiteral("; "))
                                 + QStringLiteral("taking %1").arg(name)};
        }
        if (reason.isEmpty()) {
            reason = inside ? QStringLiteral("%1 has no runnable %2").arg(name, path.isEmpty() ? QStringLiteral("bin/node") : QStringLiteral("node"))
                            : QStringLiteral("%1 is %2").arg(name, outsideTheWindow(window));
        }
    }
    if (reason.isEmpty() && wanted->legacy)
        reason = QStringLiteral("asdf finds no release folder of that name");
    if (reason.isEmpty())
        reason = versions.size() == 1 ? QStringLiteral("it is not installed") : QStringLiteral("none of them is installed");
    // A version file may name a line ("22"): asdf wants that exact folder, the engine gets the
    // line's newest.
    if (wanted->legacy && startsWithDigit(QString::fromUtf8(versions.first()))) {
        const QList<Installed> line = releasesOf(installed, RuntimeVersion::partsOf(QString::fromUtf8(versions.first())));
        if (const std::optional<Installed> taken = newestRelease(line, window)) {
            return {taken->dir + kNodeProgram,
                    wanted->says + QStringLiteral(": ") + reason + QStringLiteral("; taking %1, the newest installed of it").arg(taken->name)};
        }
    }
    return passedOver(wanted->says + QStringLiteral(": ") + reason, installed, installs, window);
}

} // namespace

Pick asdfCandidate(const Places& places, const Window& window)
{
    const QStringList dirs = folders({under(places.asdfDataDir, "installs/nodejs"), under(places.home, ".asdf/installs/nodejs")});
    if (std::none_of(dirs.begin(), dirs.end(), [](const QString& dir) { return exists(dir); }))
        return {{}, {}, false, false};
    QString unreadable;
    const std::optional<Asked> wanted = asked(places, unreadable);
    return firstOf(dirs, [&](const QString& installs) {
        return exists(installs) ? std::optional(asdfIn(installs, wanted, unreadable, places.home, window)) : std::nullopt;
    });
}

std::optional<ToolVersionsLine> toolVersionsNode(QByteArrayView content, std::initializer_list<QByteArrayView> tools)
{
    for (const QByteArray& raw : QByteArray::fromRawData(content.data(), content.size()).split('\n')) {
        const qsizetype comment = raw.indexOf('#');
        const QByteArray line = (comment >= 0 ? raw.first(comment) : raw).simplified();
        QList<QByteArray> words = line.split(' ');
        if (words.size() >= 2 && std::find(tools.begin(), tools.end(), QByteArrayView(words.first())) != tools.end()) {
            words.removeFirst();
            return ToolVersionsLine{line, words};
        }
    }
    return std::nullopt;
}

} // namespace VersionManagers

namespace VersionManagers {

bool asdfLegacyVersionFile(QByteArrayView content)
{
    bool on = false;  // the last setting of the key counts
    for (const QByteArray& raw : QByteArray::fromRawData(content.data(), content.size()).split('\n')) {
        const QByteArray line = raw.trimmed();
        const qsizetype equals = line.indexOf('=');
        if (line.startsWith('#') || line.startsWith(';') || equals < 0 || line.first(equals).trimmed() != "legacy_version_file")
            continue;
        on = line.sliced(equals + 1).trimmed() == "yes";
    }
    return on;
}

QByteArray asdfLegacyVersion(QByteArrayView content)
{
    QByteArray version = content.toByteArray().trimmed().toLower();
    if (version.startsWith('v'))
        version.remove(0, 1);
    if (version.startsWith("lts-"))
        version.replace('-', '/');
    if (version.startsWith("lts/")) {
        if (const std::optional<qint64> line = ltsLineOf(QString::fromUtf8(version.sliced(4))))
            version = QByteArray::number(*line);
    }
    return version;
}

} // namespace VersionManagers
