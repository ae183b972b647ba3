#pragma once

#include <QString>

// Small stand-in programs for tests, placed in a folder of the test's: shell scripts written
// on the spot, or the stand-ins kept as files in tests/fixtures/stand-ins.
namespace FakeProgram {

// Writes "#!/bin/sh\n" + body to dir/name with the given mode; returns the absolute path.
QString write(const QString& dir, const QString& name, const QString& body, int mode = 0755);

// Copies the stand-in `standIn` (a file in tests/fixtures/stand-ins) to dir/name, runnable;
// returns the absolute path.
QString install(const QString& standIn, const QString& dir, const QString& name);

// What the stand-in "record-call" installed at `program` (or run with RECORD_CALL_TO=program)
// recorded: the file with its arguments, one a line, and the copy of the file its first
// argument named.
inline QString recordedArguments(const QString& program) { return program + QStringLiteral(".args"); }
inline QString recordedFirstFile(const QString& program) { return program + QStringLiteral(".first"); }

// A body that appends one line to countFile each time the program runs, then runs rest.
QString recordingBody(const QString& countFile, const QString& rest);

// The number of lines in a file written by recordingBody (0 when it does not exist).
int lineCount(const QString& file);

} // namespace FakeProgram
