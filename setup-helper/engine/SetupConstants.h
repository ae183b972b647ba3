#pragma once

#include <QString>
#include <QStringList>
#include <QVersionNumber>

namespace NodeSetup {

// The product's fixed values: the programs the helper starts at their macOS paths and the
// distribution directory it reads by default. Everything that starts a program takes its
// path from a ProgramPaths value, so tests can point it at stand-ins.
namespace SetupConstants {

// The distribution directory comes from the build setting PLM_NODE_DIST_HOST, the same one
// the runtime plugin sends as --base-url.
inline QString defaultBaseURL()
{
    return QStringLiteral(PLM_NODE_DIST_BASE_URL);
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

// The oldest release an installer package may be: the line the distribution directory
// holds. A build setting, so that an old package a mirror lists is never installed.
#ifndef PLM_NODE_MIN_PACKAGE_VERSION
#define PLM_NODE_MIN_PACKAGE_VERSION "24.0.0"
#endif
inline QVersionNumber minimumPackageVersion()
{
    return QVersionNumber::fromString(QStringLiteral(PLM_NODE_MIN_PACKAGE_VERSION));
}

// The administrator's one command starts from an empty environment with this search path
// and calls every tool by its full path, so nothing of the user's can steer it (the
// tools root-install.sh calls are written there).
inline constexpr char kRootSearchPath[] = "/usr/bin:/bin:/usr/sbin:/sbin";
inline constexpr char kRootEnv[] = "/usr/bin/env";
inline constexpr char kRootShell[] = "/bin/sh";
// Where that command makes its own folder (mktemp -d, mode 0700) for the copy of the
// package it verifies and installs: only root can reach it.
inline constexpr char kPrivilegedFolderRoot[] = "/private/var/tmp";

inline constexpr char kDefaultAppPath[] = "/Applications/PLM.app";
inline constexpr char kChecksumListName[] = "SHASUMS256.txt";

// A request fails when no data has arrived for this long, as the platform's own URL
// loading does.
inline constexpr int kNoDataTimeLimitMs = 60 * 1000;
// And when the whole transfer has not ended by then, so a server that sends a byte now
// and then cannot hold the run: the index page and the checksum list are small, the
// package takes minutes on a slow line.
inline constexpr int kListDeadlineMs = 2 * 60 * 1000;
inline constexpr int kPackageDeadlineMs = 60 * 60 * 1000;

// The most that is read of the index page and of the checksum list; the real ones are a
// few KiB. Past it a server is sending something else, and the run stops.
inline constexpr qint64 kIndexPageByteLimit = qint64(8) * 1024 * 1024;
inline constexpr qint64 kChecksumListByteLimit = qint64(4) * 1024 * 1024;
// The most that is written of the installer package (a real one is under 100 MiB), so a
// server that never stops sending cannot fill the disk.
inline constexpr qint64 kPackageByteLimit = qint64(1024) * 1024 * 1024;

// How long "node --version" and "open" may take: both answer at once when they work.
// The installer has no limit, since its administrator prompt waits for the user.
inline constexpr int kProgramAnswerTimeLimitMs = 30 * 1000;

// The most a child's merged output may hold: far more than any program NodeSetup starts
// writes, so a child that floods its output is stopped instead of filling memory.
inline constexpr qint64 kProcessOutputByteLimit = qint64(4) * 1024 * 1024;

// How long pkgutil may take to open an installer package (a few seconds for a real one).
inline constexpr int kPackageExpandTimeLimitMs = 60 * 1000;

// The most that is read of one PackageInfo in an expanded package; a real one is under 1 KiB.
inline constexpr qint64 kPackageInfoByteLimit = qint64(1024) * 1024;

// Where else a Node.js may answer. They are named in the log as not run: they prove nothing
// of the install, and another account may have put its own program there.
inline QStringList otherNodePlaces()
{
    return {QStringLiteral("/opt/homebrew/bin/node"), QStringLiteral("/opt/local/bin/node"), QStringLiteral("/usr/bin/env node")};
}

// The component of a Node.js installer package that holds Node.js itself.
inline constexpr char kNodeComponentIdentifier[] = "org.nodejs.node.pkg";

// How long each signature check may take: the system's assessment may ask Apple's notary
// service over the network.
inline constexpr int kSignatureCheckTimeLimitMs = 60 * 1000;

} // namespace SetupConstants

// The outside programs of one run.
struct ProgramPaths
{
    QString osascript = QStringLiteral("/usr/bin/osascript");
    QString open = QStringLiteral("/usr/bin/open");
    // They judge a package's signature before the installer may see it.
    QString pkgutil = QStringLiteral("/usr/sbin/pkgutil");
    QString spctl = QStringLiteral("/usr/sbin/spctl");
    // Reads a package's component information (PackageInfo, XML).
    QString xmllint = QStringLiteral("/usr/bin/xmllint");
    // Installs the package as root, after the administrator's own checks.
    QString installer = QStringLiteral("/usr/sbin/installer");
    // Where the package puts Node.js: the one Node.js started, whose answer proves the install.
    QString installedNode = QStringLiteral("/usr/local/bin/node");
};

} // namespace NodeSetup
