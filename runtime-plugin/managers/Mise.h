#pragma once

#include "ReleasePicking.h"
#include "VersionManagers.h"

// mise: the newest of its installs, the user's folders before the shared ones.
namespace VersionManagers {

Pick miseCandidate(const Places& places, const RuntimeVersion::Window& window);

} // namespace VersionManagers
