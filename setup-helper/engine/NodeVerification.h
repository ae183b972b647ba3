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
// other one), each within timeLimitMs, and reports every attempt: they show which Node.js
// each place gives, but only installedNode, where the package puts Node.js, decides. It must
// exit with 0 and answer exactly "v" + release (the release of the package installed), a
// version inside the engine's window. Returns installedNode (run first when the candidates
// lack it); throws RuntimeError with installedNodeRefusal's sentence otherwise.
QString verifyNode(const QStringList& candidates, const QString& envPath, const QString& installedNode,
                   const QString& release, const VerificationAttemptHandler& attemptHandler,
                   const ProcessRunnerFunction& run = runProcess,
                   int timeLimitMs = SetupConstants::kProgramAnswerTimeLimitMs,
                   const QString& minimumVersion = engineNodeMinimum());

// Why installedNode's answer does not prove the release installed, as the sentence the run
// fails with; "" when it does. Pure.
QString installedNodeRefusal(const QString& installedNode, const ProcessResult& result, const QString& release,
                             const QString& minimumVersion);

// The arguments a candidate is asked with.
QStringList verificationArguments(const QString& executable, const QString& envPath);

// Why an answer with exit status 0 does not count, as a log entry; "" when it does.
QString versionRefusal(const QString& executable, const ProcessResult& result, const QString& minimumVersion);

} // namespace NodeSetup
