#pragma once

#include "SetupConstants.h"

#include <QString>
#include <QUrl>
#include <QVersionNumber>

#include <optional>

namespace NodeSetup {

// baseURL parsed as a URL, with a "/" appended to its path unless it already ends with
// one; its query stays, its fragment goes. Throws RuntimeError when the text is not a
// valid absolute URL.
QUrl normalizedBaseURL(const QString& baseURL);

// The URL of a file in that directory: the name (one path component) after its path,
// the directory's query kept.
QUrl fileInDirectory(const QUrl& directory, const QString& fileName);

// The installer package named first in the index page: one built for the architecture
// ("node-v" + name characters + "-darwin-" + architecture + ".pkg") anywhere in the page
// wins; else the first "node-v" + name characters + ".pkg". Name characters are anything
// but a double quote, an apostrophe, '<', '>' and '/'. Case-sensitive. Pure and linear
// in the page's length, whatever the page holds.
std::optional<QString> findPackageName(QStringView page, QStringView architecture);

// "arm64" for the machine hardware name arm64 exactly, "x64" for anything else.
QString architectureWord(const QByteArray& machineHardwareName);

// The machine field of uname(), or "" when it cannot be read.
QByteArray machineHardwareName();

// Accepts only a release package of at least minimum: "node-v" + major.minor.patch in
// ASCII digits + ".pkg", or the same with "-darwin-arm64" or "-darwin-x64" before ".pkg".
// Throws RuntimeError naming the package (escaped onto one line by the log escape, a long
// name shortened) and the minimum.
void requireReleasePackage(const QString& name, const QVersionNumber& minimum);

// The release a package name gives, "X.Y.Z" as written in it, or "" when the name is not
// a release package's (see requireReleasePackage).
QString packageRelease(const QString& name);

// The package the index page names (see findPackageName), checked by requireReleasePackage.
// Throws RuntimeError "Unable to locate a Node.js macOS installer package." when it names none.
QString latestPackageName(QStringView page, QStringView architecture,
                          const QVersionNumber& minimum = SetupConstants::minimumPackageVersion());

} // namespace NodeSetup
