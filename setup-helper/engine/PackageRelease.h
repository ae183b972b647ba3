#pragma once

#include "PackageContents.h"
#include "ProcessRunner.h"
#include "SetupConstants.h"

#include <QList>
#include <QString>

namespace NodeSetup {

// A genuine, signed Node.js package of an older release passes every signature check
// whatever it is called; only its contents say which release it is. This is the read at
// user level, which fails a wrong package before the administrator prompt; root reads its
// own copy again by the same rules (root-install.sh), and root's read is the one that counts.

// pkgutil expands the package into a new folder under scratchFolder, which goes again
// before this returns; what lies at the top of the tree is judged by judgeExpandedPackage.
// A package pkgutil cannot open gets noNodeComponent(). Throws RuntimeError naming
// scratchFolder when no folder can be made there.
ComponentVerdict readPackageRelease(const ProgramPaths& programs, const QString& packageFile, const QString& release,
                                    const QString& scratchFolder, const ProcessRunnerFunction& run);

// What lies at the top of an expanded tree, in the order root's shell meets it: the tree
// itself, then its entries as the globs * and then .* list them (bytewise). Each entry is
// looked at by the bytes of its name, so a name that is no UTF-8 is met as root meets it.
// Nothing is followed; a PackageInfo is read only when it is a plain file, at most
// kPackageInfoByteLimit bytes of it (a longer one counts as unreadable). What is there but
// cannot be looked at (a folder this account may not list or enter) is Unexamined.
QList<ExpandedEntry> expandedEntries(const QString& tree);

} // namespace NodeSetup
