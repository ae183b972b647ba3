#pragma once

#include "ReleasePicking.h"
#include "VersionManagers.h"

// fnm: its folders and the release its default alias links to.
namespace VersionManagers {

Pick fnmCandidate(const Places& places, const RuntimeVersion::Window& window);

} // namespace VersionManagers
