#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

namespace NodeSetup {

// What a finished child reported: its exit code (or the number of the signal that ended
// it), and everything it wrote to standard output and standard error in arrival order,
// both as written and as text: decoded as UTF-8, each byte that does not decode kept as
// the lone surrogate that LogEscape shows as \xNN (LogEscape::decodedUtf8), so nothing is
// dropped. Not escaped: the log it goes to escapes it, once.
struct ProcessResult
{
    int status = 0;
    QString output;
    QByteArray bytes;  // as written; empty when output is the runner's own sentence
};

// No limit: the installer waits for as long as its administrator prompt stays open.
inline constexpr int kNoTimeLimit = -1;

// The status of a child the runner stopped (past its time limit, or flooding its output),
// whatever the child itself may have exited with meanwhile: SIGKILL's number.
inline constexpr int kStoppedStatus = 9;

// Starts executable (an absolute path, no shell) with arguments, collects its merged
// output while it runs and waits for it to end, without an event loop. Never fails: a
// program that cannot be started gives status 127 and the reason as output. Standard
// input is the null device. A child still running after timeLimitMs is killed, and so is
// one whose output grows past kProcessOutputByteLimit; its result is then kStoppedStatus
// and a sentence that says which. Keeps no state, so any thread may call it.
ProcessResult runProcess(const QString& executable, const QStringList& arguments, int timeLimitMs = kNoTimeLimit);

// The same, with environment as the child's whole environment instead of NodeSetup's.
ProcessResult runProcessWithEnvironment(const QString& executable, const QStringList& arguments, int timeLimitMs,
                                        const QProcessEnvironment& environment);

using ProcessRunnerFunction = std::function<ProcessResult(const QString&, const QStringList&, int)>;

} // namespace NodeSetup
