#pragma once

#include "ReleasePicking.h"
#include "VersionManagers.h"

#include <QByteArray>
#include <QByteArrayView>

// nodenv: its folder, and the version a terminal in the home runs: ~/.node-version, else
// nodenv's global version file.
namespace VersionManagers {

Pick nodenvCandidate(const Places& places, const RuntimeVersion::Window& window);

// A nodenv version file as nodenv reads it: the first word of its first 1024 bytes, blanks
// and line ends around it skipped; "" when there is none. A pure function of the bytes
// handed in: the bounded file read stays with nodenvCandidate.
QByteArray nodenvVersionWord(QByteArrayView content);

} // namespace VersionManagers
