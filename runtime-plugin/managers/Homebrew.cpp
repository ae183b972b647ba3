#include "Homebrew.h"

#include <algorithm>

namespace VersionManagers {

Pick homebrewCandidate(const Places& places, const RuntimeVersion::Window& window)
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

} // namespace VersionManagers
