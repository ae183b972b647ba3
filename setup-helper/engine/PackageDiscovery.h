#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace NodeSetup {

class InstallLog;

// baseURL with a "/" appended unless it already ends with one, parsed as a URL.
// Throws RuntimeError when the text is not a valid absolute URL.
QUrl normalizedBaseURL(const QString& baseURL);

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

// Reads the index page of the directory (strict UTF-8; a status of 400 or more is a
// failure), finds the package, logs "Selected installer for <arch>: <name>" and returns
// the name. Throws PlatformError/RuntimeError; RuntimeError "Unable to locate a Node.js
// macOS installer package." when the page names none.
QString latestPackageName(const QUrl& directory, const QString& architecture, const InstallLog& log);

} // namespace NodeSetup
