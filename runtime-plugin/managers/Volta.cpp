/*
 * Picks the Node.js program of a volta installation: the release named in platform.json if it is
 * installed, may lie inside the window and has a runnable bin/node, else the newest that fits.
 * voltaCandidate tries the given volta folder before the one under the home folder and hands each
 * that has an image folder to voltaIn. That reads the default file, lets voltaDefault interpret
 * the bytes, then tests the named release step by step; a failed step ends in passedOver with its
 * own reason.
 */
#include "Volta.h"

#include "SmallFileRead.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>

namespace VersionManagers {

namespace {

using RuntimeVersion::Window;
using SmallFileRead::FinalLink;

// Bounds on what is read from the user's folders: far above any real installation.
constexpr qint64 kVoltaPlatformByteLimit = qint64(64) * 1024;

// One volta folder: the default that tools/user/platform.json names, else the newest.
Pick voltaIn(const QString& dir, const Window& window)
{
    const QString images = dir + QStringLiteral("/tools/image/node");
    const QList<Installed> installed = installedVersions(images, QString());
    const QString platform = dir + QStringLiteral("/tools/user/platform.json");
    QString why;
    const std::optional<QByteArray> content = SmallFileRead::read(platform, kVoltaPlatformByteLimit, FinalLink::Refuse, &why);
    if (!content) {
        // No file means no default was ever set, so no reason is noted. The test relies on the
        // exact wording that read puts in why; if that text changes, this ordinary case is
        // reported as an unreadable file.
        if (why == QLatin1String("does not exist"))
            return newest(installed, images, window);
        return passedOver(QStringLiteral("%1 cannot be read: the file %2").arg(platform, why), installed, images, window);
    }
    const VoltaDefault wanted = voltaDefault(*content);
    if (!wanted.problem.isEmpty())
        return passedOver(QStringLiteral("%1 %2").arg(platform, wanted.problem), installed, images, window);
    if (wanted.version.isEmpty())
        return newest(installed, images, window);
    const QString says = QStringLiteral("%1 names %2, which").arg(platform, wanted.version);
    // Names are compared as whole text: a default of "20" does not match an installed "20.11.1"
    // and counts as not installed.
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

} // namespace

Pick voltaCandidate(const Places& places, const Window& window)
{
    return firstOf(folders({places.voltaHome, under(places.home, ".volta")}), [&](const QString& dir) {
        return exists(dir + QStringLiteral("/tools/image/node")) ? std::optional(voltaIn(dir, window)) : std::nullopt;
    });
}

VoltaDefault voltaDefault(QByteArrayView content)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(content.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError)
        return {{}, QStringLiteral("is no JSON (%1 at byte %2)").arg(error.errorString()).arg(error.offset)};
    if (!document.isObject())
        return {{}, QStringLiteral("holds no JSON object")};
    const QJsonValue node = document.object().value(QLatin1String("node"));
    if (node.isNull() || node.isUndefined())
        return {};
    // toObject turns anything that is not an object into an empty one, so for "node": "20.11.1"
    // the runtime is merely undefined; the isObject test below is what rejects that form.
    const QJsonValue runtime = node.toObject().value(QLatin1String("runtime"));
    if (!node.isObject() || !(runtime.isString() || runtime.isNull() || runtime.isUndefined()))
        return {{}, QStringLiteral("gives node.runtime in a form volta does not write")};
    return {runtime.toString(), {}};
}

} // namespace VersionManagers
