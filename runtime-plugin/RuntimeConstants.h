#pragma once

#include <QString>
#include <QStringList>

// The product's fixed values for provisioning and the engine update, in one place.
// The logic takes them as arguments, so tests pass their own stand-ins instead.
namespace RuntimeConstants {

// Starts the setup helper bundle; the path is the system's own.
inline const QString kOpenProgram = QStringLiteral("/usr/bin/open");

// The directory of the latest Node.js 24 release, where the helper looks for its package.
// Its server is the build setting PLM_NODE_DIST_HOST, which is also NodeSetup's default.
inline const QString kNodeDistBaseUrl = QStringLiteral(PLM_NODE_DIST_BASE_URL);

// Looked up on the search path, as a shell would.
inline const QString kOsascriptProgram = QStringLiteral("osascript");

// Where the usual macOS installers put Node.js (Homebrew on Apple silicon, the nodejs.org
// package and Homebrew on Intel, MacPorts), tried in this order after the search path.
inline constexpr const char* kMacNodeFallbackPaths[] = {"/opt/homebrew/bin/node", "/usr/local/bin/node", "/opt/local/bin/node"};

// Where versioned Homebrew formulae of Node.js live (node@<N>), on Apple silicon and on Intel.
inline const QStringList kHomebrewOptDirs = {QStringLiteral("/opt/homebrew/opt"), QStringLiteral("/usr/local/opt")};

// Node.js that mise installed for all users of the machine, read after the user's own.
inline const QStringList kMiseSharedInstallDirs = {QStringLiteral("/usr/local/share/mise/installs")};
// mise's configuration for all users of the machine, read after the user's own.
inline const QString kMiseSystemConfigDir = QStringLiteral("/etc/mise");

inline const QString kQuarnUpdateResource = QStringLiteral(":/runtimejs/mac/quarn-update.applescript");
inline const QString kQuarnUpdateFileName = QStringLiteral("quarn-update.applescript");

} // namespace RuntimeConstants
