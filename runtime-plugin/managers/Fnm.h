#pragma once

#include "ReleasePicking.h"
#include "VersionManagers.h"

#include <QByteArray>
#include <QByteArrayView>

// fnm: its folders, the release its default alias links to, and the version files in the home
// when the user's shell start files set fnm up to follow them.
namespace VersionManagers {

Pick fnmCandidate(const Places& places, const RuntimeVersion::Window& window);

// The readers are pure functions of the bytes handed in: the bounded file reads stay with
// fnmCandidate.

// Whether a shell start file sets fnm up with its hook on changing folders: a line that,
// before any "#", runs "fnm env" with "--use-on-cd" after it. Nothing in the file is run.
bool fnmUsesOnCd(QByteArrayView content);

// A .nvmrc or .node-version as fnm reads it: the whole file without blanks at its ends.
QByteArray fnmVersionFileValue(QByteArrayView content);

} // namespace VersionManagers
