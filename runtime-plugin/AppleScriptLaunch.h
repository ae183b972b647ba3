#pragma once

#include <QList>
#include <QString>

namespace AppleScriptLaunch {

// Copies the script at resourcePath to tempDir/fileName and starts program (osascript,
// looked up on the search path when it has no folder part) detached on it, followed by
// extraArguments. Returns true when the program was started. Refuses, writing nothing, a
// fileName that is empty or not a bare name, an empty tempDir and a resource that does
// not open; refuses a copy that cannot be written safely (see SafeFileWrite).
bool runAppleScriptResource(const QString& resourcePath, const QString& fileName,
                            const QList<QString>& extraArguments, const QString& tempDir,
                            const QString& program);

} // namespace AppleScriptLaunch
