#pragma once

#include "ProcessRunner.h"
#include "SetupConstants.h"

#include <QString>
#include <QStringList>

namespace NodeSetup {

// A genuine, signed Node.js package of an older release passes every signature check
// whatever it is called; only its contents say which release it is. Node.js builds the
// package with pkgbuild and productbuild: pkgutil --expand gives Distribution, Resources/
// and one folder per component, the one for Node.js itself with a PackageInfo whose
// identifier is org.nodejs.node.pkg and whose version is "v" + the release. Root reads the
// same before it installs (InstallScript.h); this is the early read at user level.

// The sentences that refuse a package: it holds another release than its name gives; it
// cannot be opened or holds no Node.js component.
QString otherRelease();
QString noNodeComponent();

// The version of every Node.js component (a folder NAME.pkg whose PackageInfo is a plain
// file, not a link, with the identifier kNodeComponentIdentifier) as PackageInfo gives it. pkgutil expands
// the package into a new folder under scratchFolder, which goes again before this returns;
// xmllint reads the attributes. Throws RuntimeError with noNodeComponent() when the
// package cannot be opened or holds no such component, or naming scratchFolder when no
// folder can be made there.
QStringList nodeComponentVersions(const ProgramPaths& programs, const QString& packageFile, const QString& scratchFolder,
                                  const ProcessRunnerFunction& run);

// Whether a version read from PackageInfo ("v" optional) is exactly release ("X.Y.Z").
bool isRelease(const QString& version, const QString& release);

} // namespace NodeSetup
