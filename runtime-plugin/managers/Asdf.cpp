#include "Asdf.h"

#include "SmallFileRead.h"

#include <algorithm>

namespace VersionManagers {

namespace {

using RuntimeVersion::Window;
using SmallFileRead::FinalLink;

// Bounds on what is read from the user's folders: far above any real installation.
constexpr qint64 kToolVersionsByteLimit = qint64(64) * 1024;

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
    const std::optional<ToolVersionsLine> line = content ? toolVersionsNode(*content) : std::nullopt;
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

} // namespace

Pick asdfCandidate(const Places& places, const Window& window)
{
    const QString toolVersions = under(places.home, ".tool-versions");  // "" without a home: none
    const QStringList dirs = folders({under(places.asdfDataDir, "installs/nodejs"), under(places.home, ".asdf/installs/nodejs")});
    return firstOf(dirs, [&](const QString& installs) {
        return exists(installs) ? std::optional(asdfIn(installs, toolVersions, window)) : std::nullopt;
    });
}

std::optional<ToolVersionsLine> toolVersionsNode(QByteArrayView content)
{
    for (const QByteArray& raw : QByteArray::fromRawData(content.data(), content.size()).split('\n')) {
        const qsizetype comment = raw.indexOf('#');
        const QByteArray line = (comment >= 0 ? raw.first(comment) : raw).simplified();
        QList<QByteArray> words = line.split(' ');
        if (words.size() >= 2 && words.first() == "nodejs") {
            words.removeFirst();
            return ToolVersionsLine{line, words};
        }
    }
    return std::nullopt;
}

} // namespace VersionManagers
