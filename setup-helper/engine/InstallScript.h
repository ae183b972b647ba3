#pragma once

#include <QString>

namespace NodeSetup {

// The one line of AppleScript that has the system installer install a package with
// administrator rights:
//   do shell script "/usr/sbin/installer -pkg " & quoted form of "PATH" & " -target /" with administrator privileges
// PATH is the package path as an AppleScript string literal: every backslash doubled
// first, then every double quote preceded by a backslash; nothing else changes.
// "quoted form of" then makes it one single-quoted word for the shell. Pure.
QString buildInstallScript(const QString& packagePath);

} // namespace NodeSetup
