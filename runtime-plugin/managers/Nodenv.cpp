#include "Nodenv.h"

#include "SmallFileRead.h"

#include <QFileInfo>

namespace VersionManagers {

namespace {

using RuntimeVersion::Window;
using SmallFileRead::FinalLink;

// nodenv reads no more of a version file than this.
constexpr qsizetype kVersionReadBytes = 1024;
// Bounds on what is read from the user's folders: far above any real version file.
constexpr qint64 kVersionFileByteLimit = 4096;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The folder under versions/ that nodenv takes for a name: the name itself, else without its
// first "v", without "node-", without "node-v"; "" when none is installed.
QString nodenvFolder(const QString& versions, const QString& name)
{
    QString withoutV = name;
    if (const qsizetype v = name.indexOf(QLatin1Char('v')); v >= 0)
        withoutV.remove(v, 1);
    const QString withoutNode = name.startsWith(QLatin1String("node-")) ? name.mid(5) : name;
    const QString withoutNodeV = name.startsWith(QLatin1String("node-v")) ? name.mid(6) : name;
    for (const QString& candidate : {name, withoutV, withoutNode, withoutNodeV}) {
        // "", "." and ".." (".v." without its v) are folders too, but none is a release.
        if (candidate.isEmpty() || candidate == QLatin1String(".") || candidate == QLatin1String(".."))
            continue;
        if (QFileInfo(versions + QLatin1Char('/') + candidate).isDir())
            return candidate;
    }
    return {};
}

// The version parts a folder of versions/ stands for: its name's, or, for an alias link
// (nodenv-aliases makes "22" or "lts" lead to a release), the name of the folder it leads to.
RuntimeVersion::Parts partsOfFolder(const QString& versions, const QString& folder)
{
    if (startsWithDigit(folder))
        return RuntimeVersion::partsOf(folder);
    const QString target = QFileInfo(QFileInfo(versions + QLatin1Char('/') + folder).canonicalFilePath()).fileName();
    return startsWithDigit(target) ? RuntimeVersion::partsOf(target) : RuntimeVersion::Parts{};
}

// One nodenv folder: the version the home's .node-version names when it has a word, else
// the global version file's; "system" gives nothing, no version at all the newest inside the
// window, a version that is not installed or outside the window the newest inside it.
Pick nodenvIn(const QString& root, const QString& home, const Window& window)
{
    const QString versions = root + QStringLiteral("/versions");
    const QList<Installed> installed = installedVersions(versions, QString());
    // nodenv takes the first of these files that is not empty, and reads only that one.
    QString file;
    QByteArray word;
    for (const QString& candidate : {under(home, ".node-version"), root + QStringLiteral("/version")}) {
        if (candidate.isEmpty())
            continue;
        QString why;
        // A dotfile may be a link into the user's repository of them.
        const std::optional<QByteArray> content = SmallFileRead::read(candidate, kVersionFileByteLimit, FinalLink::Follow, &why);
        if (!content && why != QLatin1String("does not exist"))
            return passedOver(QStringLiteral("%1 cannot be read: the file %2").arg(candidate, why), installed, versions, window);
        if (content && !content->isEmpty()) {
            file = candidate;
            word = nodenvVersionWord(*content);
            break;
        }
    }
    if (word.isEmpty())
        return newest(installed, versions, window);
    const QString says = QStringLiteral("%1 names \"%2\"").arg(file, shown(word));
    if (word == "system")
        return {{}, says + QStringLiteral("; nothing taken from nodenv"), true};
    if (word.contains("..") || word.contains('/'))
        return passedOver(says + QStringLiteral(", which nodenv refuses"), installed, versions, window);
    const QString folder = nodenvFolder(versions, QString::fromUtf8(word));
    if (folder.isEmpty())
        return passedOver(says + QStringLiteral(", which is not installed"), installed, versions, window);
    const RuntimeVersion::Parts parts = partsOfFolder(versions, folder);
    if (!parts.isEmpty() && !RuntimeVersion::prefixMayBeInside(parts, window))
        return passedOver(says + QStringLiteral(", which is ") + outsideTheWindow(window), installed, versions, window);
    const QString program = versions + QLatin1Char('/') + folder + kNodeProgram;
    if (!isRunnableFile(program))
        return passedOver(says + QStringLiteral(", which has no runnable bin/node"), installed, versions, window);
    return {program, {}};
}

} // namespace

// nodenv: $NODENV_ROOT, else ~/.nodenv.
Pick nodenvCandidate(const Places& places, const Window& window)
{
    return firstOf(folders({places.nodenvRoot, under(places.home, ".nodenv")}), [&](const QString& root) {
        return exists(root + QStringLiteral("/versions")) ? std::optional(nodenvIn(root, places.home, window)) : std::nullopt;
    });
}

QByteArray nodenvVersionWord(QByteArrayView content)
{
    const QByteArrayView read = content.first(qMin(content.size(), kVersionReadBytes));
    qsizetype start = 0;
    while (start < read.size() && isBlank(read[start]))
        ++start;
    qsizetype end = start;
    while (end < read.size() && !isBlank(read[end]) && read[end] != '\0')
        ++end;
    return read.sliced(start, end - start).toByteArray();
}

} // namespace VersionManagers
