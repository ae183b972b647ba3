#include "N.h"

#include "SmallFileRead.h"

#include <QRegularExpression>

namespace VersionManagers {

namespace {

using RuntimeVersion::Window;
using SmallFileRead::FinalLink;

// Bounds on what is read from the user's folders: node_version.h is about 4 KiB.
constexpr qint64 kVersionHeaderByteLimit = qint64(64) * 1024;

// One n prefix. n copies the release it activates into the prefix (bin/node, include/, ...),
// so bin/node is what the terminal runs; the copy carries no version in its path, but the
// header copied with it names the release. A copy outside the window gives the newest kept
// release inside it; without an active copy, the newest inside.
Pick nIn(const QString& prefix, const Window& window)
{
    const QString kept = prefix + QStringLiteral("/n/versions/node");
    const QList<Installed> installed = installedVersions(kept, QString());
    const QString active = prefix + kNodeProgram;
    if (!isRunnableFile(active))
        return newest(installed, kept, window);
    const QString header = prefix + QStringLiteral("/include/node/node_version.h");
    const std::optional<QByteArray> content = SmallFileRead::read(header, kVersionHeaderByteLimit, FinalLink::Follow);
    const QString release = content ? nodeVersionHeaderRelease(*content) : QString();
    // Without the header the copy's version is known only by starting it: the probe says.
    if (!release.isEmpty() && !RuntimeVersion::prefixMayBeInside(RuntimeVersion::partsOf(release), window))
        return passedOver(QStringLiteral("the active %1 is %2 (by %3), which is %4").arg(active, release, header, outsideTheWindow(window)),
                          installed, kept, window);
    return {active, {}};
}

} // namespace

// n: $N_PREFIX, else a prefix in the home at ~/n (n-install's) or ~/.n (n's own advice).
Pick nCandidate(const Places& places, const Window& window)
{
    return firstOf(folders({places.nPrefix, under(places.home, "n"), under(places.home, ".n")}), [&](const QString& prefix) {
        return exists(prefix + QStringLiteral("/n/versions")) ? std::optional(nIn(prefix, window)) : std::nullopt;
    });
}

QString nodeVersionHeaderRelease(QByteArrayView content)
{
    static const QRegularExpression define(QStringLiteral("^#define NODE_(MAJOR|MINOR|PATCH)_VERSION ([0-9]{1,9})\\s*$"),
                                           QRegularExpression::MultilineOption);
    QString parts[3];
    for (QRegularExpressionMatchIterator it = define.globalMatch(QString::fromLatin1(content)); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QString& part = parts[match.captured(1) == QLatin1String("MAJOR") ? 0 : match.captured(1) == QLatin1String("MINOR") ? 1 : 2];
        if (part.isEmpty())
            part = match.captured(2);
    }
    if (parts[0].isEmpty() || parts[1].isEmpty() || parts[2].isEmpty())
        return {};
    return parts[0] + QLatin1Char('.') + parts[1] + QLatin1Char('.') + parts[2];
}

} // namespace VersionManagers
