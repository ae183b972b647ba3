#pragma once

#include "ReleasePicking.h"
#include "VersionManagers.h"

// Homebrew: the highest of its versioned node@<N> formulae.
namespace VersionManagers {

Pick homebrewCandidate(const Places& places, const RuntimeVersion::Window& window);

} // namespace VersionManagers
