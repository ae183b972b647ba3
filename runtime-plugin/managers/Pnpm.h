#pragma once

#include "ReleasePicking.h"
#include "VersionManagers.h"

// pnpm's own Node.js ("pnpm env use --global"): its folders, and the release the node link it
// places in PNPM_HOME leads to.
namespace VersionManagers {

Pick pnpmCandidate(const Places& places, const RuntimeVersion::Window& window);

} // namespace VersionManagers
