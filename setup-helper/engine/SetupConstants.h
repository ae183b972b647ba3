#pragma once

#include <QString>
#include <QStringList>

namespace NodeSetup {

// The product's fixed values: the programs the helper starts at their macOS paths and the
// distribution directory it reads by default. Everything that starts a program takes its
// path from a ProgramPaths value, so tests can point it at stand-ins.
namespace SetupConstants {

// The distribution server is a build setting; the directory path is fixed.
#ifndef PLM_NODE_DIST_HOST
#define PLM_NODE_DIST_HOST "nodejs.org"
#endif
inline QString defaultBaseURL()
{
    return QStringLiteral("https://" PLM_NODE_DIST_HOST "/dist/latest-v24.x/");
}

// The publisher whose Apple signature an installer package must carry: the first entry of
// its certificate chain, exactly. A build setting, so a mirror of one's own signing can be used.
#ifndef PLM_NODE_PACKAGE_PUBLISHER
#define PLM_NODE_PACKAGE_PUBLISHER "Developer ID Installer: Node.js Foundation (HX7739G8FX)"
#endif
inline QString expectedPackagePublisher()
{
    return QStringLiteral(PLM_NODE_PACKAGE_PUBLISHER);
}

inline constexpr char kDefaultAppPath[] = "/Applications/PLM.app";
inline constexpr char kChecksumListName[] = "SHASUMS256.txt";

} // namespace SetupConstants

// The outside programs of one run.
struct ProgramPaths
{
    QString osascript = QStringLiteral("/usr/bin/osascript");
    QString open = QStringLiteral("/usr/bin/open");
    // They judge a package's signature before the installer may see it.
    QString pkgutil = QStringLiteral("/usr/sbin/pkgutil");
    QString spctl = QStringLiteral("/usr/sbin/spctl");
    // The candidate that is asked "node --version" rather than "--version".
    QString env = QStringLiteral("/usr/bin/env");
    // Where a freshly installed Node.js may answer, tried in this order.
    QStringList nodeCandidates = {
        QStringLiteral("/usr/local/bin/node"),
        QStringLiteral("/opt/homebrew/bin/node"),
        QStringLiteral("/opt/local/bin/node"),
        QStringLiteral("/usr/bin/env"),
    };
};

} // namespace NodeSetup
