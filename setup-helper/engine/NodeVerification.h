#pragma once

#include "ProcessRunner.h"
#include "SetupConstants.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace NodeSetup {

// The oldest Node.js the engine takes: the build setting the runtime plugin judges by too,
// so "Node.js is ready" is never said of one the plugin then refuses.
inline QString engineNodeMinimum()
{
    return QStringLiteral(PLM_NODE_MIN_VERSION);
}

// Told about every candidate tried, with what it answered and, when it exited with 0 but
// gave no version at or above the minimum, the sentence that says why it does not count.
using VerificationAttemptHandler =
    std::function<void(const QString& executable, const ProcessResult& result, const QString& refusal)>;

// Runs each candidate in order ("node --version" through envPath, "--version" for every
// other one), each within timeLimitMs, reports every attempt and returns the executable of
// the first that exits with 0 and prints a Node.js version (the first line, "v<version>", as
// the engine reads it) of at least minimumVersion. Throws RuntimeError when none does.
QString verifyNode(const QStringList& candidates, const QString& envPath, const VerificationAttemptHandler& attemptHandler,
                   const ProcessRunnerFunction& run = runProcess,
                   int timeLimitMs = SetupConstants::kProgramAnswerTimeLimitMs,
                   const QString& minimumVersion = engineNodeMinimum());

// The arguments a candidate is asked with.
QStringList verificationArguments(const QString& executable, const QString& envPath);

// Why an answer with exit status 0 does not count, as a log entry; "" when it does.
QString versionRefusal(const QString& executable, const ProcessResult& result, const QString& minimumVersion);

} // namespace NodeSetup
