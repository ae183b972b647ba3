/*
 * Turns a manager's folder of installed releases into the Pick its candidate returns.
 * installedVersions lists the releases newest first, and newestRelease relies on that order to
 * take the first one that fits. newest and passedOver wrap the outcome in a Pick, with an empty
 * program and a note when nothing fits. The small helpers before them build and test the paths.
 */
#include "ReleasePicking.h"

#include "LogEscape.h"
#include "VersionManagers.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

namespace VersionManagers {

using RuntimeVersion::Window;

bool startsWithDigit(QStringView text)
{
    return !text.isEmpty() && text[0] >= u'0' && text[0] <= u'9';
}

bool exists(const QString& path)
{
    // QFileInfo::exists follows links and is false for a dangling one; the second test still
    // counts it, so pnpmIn can report a link that leads nowhere.
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

QStringList folders(std::initializer_list<QString> candidates)
{
    QStringList result;
    // Order is priority: a folder given twice keeps its earlier place.
    for (const QString& dir : candidates)
        if (!dir.isEmpty() && !result.contains(dir))
            result.append(dir);
    return result;
}

QString under(const QString& base, const char* relative)
{
    // An empty base stays empty, or an unset home would give "/.nvm" at the root; folders drops
    // the empty result.
    return base.isEmpty() ? QString() : base + QLatin1Char('/') + QLatin1String(relative);
}

bool hasEither(const QString& dir, const char* first, const char* second)
{
    return exists(under(dir, first)) || exists(under(dir, second));
}

QString shown(const QByteArray& bytes)
{
    return LogEscape::decodedUtf8(bytes);
}

QList<Installed> installedVersions(const QString& dir, const QString& prefix, const QString& release)
{
    QList<Installed> found;
    // The filter passes no name shorter than the prefix, so the slice below stays in range:
    // "v22.11.0" gives "22.11.0".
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

std::optional<Installed> newestRelease(const QList<Installed>& installed, const Window& window)
{
    for (const Installed& version : installed) {
        // A release without a runnable node is skipped and the next older one tried.
        if (RuntimeVersion::prefixMayBeInside(version.parts, window) && isRunnableFile(version.dir + kNodeProgram))
            return version;
    }
    return std::nullopt;
}

QString nothingInside(const QString& where, const Window& window)
{
    return QStringLiteral("nothing in %1 is inside the window (the engine needs %2)").arg(where, RuntimeVersion::needs(window));
}

Pick passedOver(const QString& reason, const QList<Installed>& installed, const QString& where, const Window& window)
{
    if (const std::optional<Installed> taken = newestRelease(installed, window))
        return {taken->dir + kNodeProgram, reason + QStringLiteral("; taking %1, the newest inside the window").arg(taken->name)};
    return {{}, reason + QStringLiteral("; ") + nothingInside(where, window)};
}

Pick newest(const QList<Installed>& installed, const QString& where, const Window& window)
{
    // Unlike passedOver, success carries no note, as no choice was overridden.
    if (const std::optional<Installed> taken = newestRelease(installed, window))
        return {taken->dir + kNodeProgram, {}};
    return {{}, nothingInside(where, window)};
}

QString outsideTheWindow(const Window& window)
{
    return QStringLiteral("outside the window (the engine needs %1)").arg(RuntimeVersion::needs(window));
}

} // namespace VersionManagers
