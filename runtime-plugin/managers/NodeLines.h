#pragma once

#include "ReleasePicking.h"

#include <QList>
#include <QStringView>

#include <optional>

// Node.js's release lines as the managers name them: a version prefix ("22", "22.21"), a long
// term support line by its code name ("lts/iron") or as the newest one ("lts"). Nothing here
// asks the network: which lines are LTS lines is known from their numbers (see isLtsLine).
namespace VersionManagers {

// Whether the version starts with the prefix: 22.21.1 starts with 22 and with 22.21, not 2.
bool startsWith(const RuntimeVersion::Parts& parts, const RuntimeVersion::Parts& prefix);

// Node.js makes every even major line from 4 on a long term support line, and no other. A
// new even line counts from its first release, though Node.js promotes it about six months
// later: until then the plugin takes it for the newest LTS line where a manager, asked
// online, would still name the one before.
bool isLtsLine(qint64 major);

// The major of an LTS code name ("iron" -> 20, case as written by the managers: lower case);
// nullopt for a name that is none.
std::optional<qint64> ltsLineOf(QStringView codename);

// The releases of `installed` (newest first) that start with the prefix, in the same order.
QList<Installed> releasesOf(const QList<Installed>& installed, const RuntimeVersion::Parts& prefix);

// The releases of `installed` that belong to an LTS line, in the same order.
QList<Installed> ltsReleases(const QList<Installed>& installed);

// The releases of the newest LTS line that has a release in `installed` holding a runnable
// node; empty when there is none.
QList<Installed> newestLtsLine(const QList<Installed>& installed);

} // namespace VersionManagers
