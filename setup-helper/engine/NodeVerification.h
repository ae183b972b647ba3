#pragma once

#include "CandidateTrust.h"
#include "ProcessRunner.h"
#include "SetupConstants.h"
#include "SetupErrors.h"

#include <QString>

#include <functional>

namespace NodeSetup {

// The oldest Node.js the engine takes: the build setting the runtime plugin judges by too,
// so "Node.js is ready" is never said of one the plugin then refuses.
inline QString engineNodeMinimum()
{
    return QStringLiteral(PLM_NODE_MIN_VERSION);
}

// Told about the installed Node.js's run, with what it answered and, when it exited with 0
// but gave no version at or above the minimum, the sentence that says why it does not count.
using VerificationAttemptHandler =
    std::function<void(const QString& executable, const ProcessResult& result, const QString& refusal)>;

// Proves the install by installedNode alone, where the package puts Node.js: it is started
// only when the trust rule accepts it (as the runtime plugin's search judges it), within
// timeLimitMs, and must exit with 0 and answer exactly "v" + release (the release of the
// package installed), a version inside the engine's window. No other place is started.
// Returns installedNode; throws RuntimeError with untrustedNodeRefusal's or
// installedNodeRefusal's sentence otherwise.
QString verifyNode(const QString& installedNode, const QString& release, const CandidateTrust::Check& trust,
                   const VerificationAttemptHandler& attemptHandler, const ProcessRunnerFunction& run = runProcess,
                   int timeLimitMs = SetupConstants::kProgramAnswerTimeLimitMs,
                   const QString& minimumVersion = engineNodeMinimum());

// A sentence the run fails with, as the alert shows it (outside text it quotes escaped onto
// one line, so nothing in it can break the line or show in another order) and as the install
// log takes it (that text as it came: the log escapes the whole entry once).
struct Refusal
{
    QString shown;
    QString logged;

    RuntimeError error() const { return RuntimeError(shown, logged); }
};

// The sentence the run fails with when the trust rule refuses installedNode for `why`.
Refusal untrustedNodeRefusal(const QString& installedNode, const QString& why);

// Why installedNode's answer does not prove the release installed, as the sentence the run
// fails with; empty when it does. Pure.
Refusal installedNodeRefusal(const QString& installedNode, const ProcessResult& result, const QString& release,
                             const QString& minimumVersion);

// Why an answer with exit status 0 does not count, as a log entry; "" when it does.
QString versionRefusal(const QString& executable, const ProcessResult& result, const QString& minimumVersion);

} // namespace NodeSetup
