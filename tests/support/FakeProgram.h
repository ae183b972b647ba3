#pragma once

#include <QString>

// Small stand-in programs for tests: shell scripts written into a folder of the test's.
namespace FakeProgram {

// Writes "#!/bin/sh\n" + body to dir/name with the given mode; returns the absolute path.
QString write(const QString& dir, const QString& name, const QString& body, int mode = 0755);

// A body that appends one line to countFile each time the program runs, then runs rest.
QString recordingBody(const QString& countFile, const QString& rest);

// The number of lines in a file written by recordingBody (0 when it does not exist).
int lineCount(const QString& file);

} // namespace FakeProgram
