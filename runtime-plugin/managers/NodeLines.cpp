#include "NodeLines.h"

#include "VersionManagers.h"

#include <algorithm>

namespace VersionManagers {

using RuntimeVersion::Parts;

namespace {

// The LTS lines Node.js has named so far. A later even line has a name the plugin does not
// know yet; it is still an LTS line by its number.
const struct
{
    const char* name;
    qint64 major;
} kLtsCodenames[] = {
    {"argon", 4},    {"boron", 6},    {"carbon", 8}, {"dubnium", 10}, {"erbium", 12}, {"fermium", 14},
    {"gallium", 16}, {"hydrogen", 18}, {"iron", 20},  {"jod", 22},     {"krypton", 24},
};

} // namespace

bool startsWith(const Parts& parts, const Parts& prefix)
{
    return parts.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), parts.begin());
}

bool isLtsLine(qint64 major)
{
    return major >= 4 && major % 2 == 0;
}

std::optional<qint64> ltsLineOf(QStringView codename)
{
    for (const auto& line : kLtsCodenames)
        if (codename == QLatin1String(line.name))
            return line.major;
    return std::nullopt;
}

QList<Installed> releasesOf(const QList<Installed>& installed, const Parts& prefix)
{
    QList<Installed> found;
    for (const Installed& release : installed)
        if (startsWith(release.parts, prefix))
            found.append(release);
    return found;
}

QList<Installed> ltsReleases(const QList<Installed>& installed)
{
    QList<Installed> found;
    for (const Installed& release : installed)
        if (!release.parts.isEmpty() && isLtsLine(release.parts.first()))
            found.append(release);
    return found;
}

QList<Installed> newestLtsLine(const QList<Installed>& installed)
{
    for (const Installed& release : ltsReleases(installed))
        if (isRunnableFile(release.dir + kNodeProgram))
            return releasesOf(installed, release.parts.first(1));
    return {};
}

} // namespace VersionManagers
