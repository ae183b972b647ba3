#pragma once

#include "ReleasePicking.h"
#include "VersionManagers.h"

#include <QByteArrayView>
#include <QString>

// n: its prefix, the active copy it installs in the prefix's bin/ and the releases it keeps
// in n/versions/node/.
namespace VersionManagers {

Pick nCandidate(const Places& places, const RuntimeVersion::Window& window);

// The release a node_version.h names ("22.21.1" from its NODE_MAJOR_VERSION,
// NODE_MINOR_VERSION and NODE_PATCH_VERSION lines); "" when it names none. A pure function
// of the bytes handed in: the bounded file read stays with nCandidate.
QString nodeVersionHeaderRelease(QByteArrayView content);

} // namespace VersionManagers
