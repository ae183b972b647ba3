#pragma once

#include "ReleasePicking.h"
#include "VersionManagers.h"

#include <QStringList>

// mise: the Node.js its configuration asks for in a terminal opened in the home, from its
// installs, the user's folders before the shared ones.
namespace VersionManagers {

Pick miseCandidate(const Places& places, const RuntimeVersion::Window& window);

// The files mise reads for a terminal in the home, the one that decides first: those of the
// home folder itself (it is the working folder), then the global configuration, then the
// system's. Only those that may name a tool; whether they exist is not looked at, except that
// a conf.d folder's *.toml files are listed (in reverse order of their names: the last wins).
QStringList miseConfigFiles(const Places& places);

} // namespace VersionManagers
