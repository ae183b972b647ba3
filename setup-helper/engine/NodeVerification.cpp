#include "NodeVerification.h"

#include "SetupErrors.h"

namespace NodeSetup {

QStringList verificationArguments(const QString& executable, const QString& envPath)
{
    if (executable == envPath)
        return {QStringLiteral("node"), QStringLiteral("--version")};
    return {QStringLiteral("--version")};
}

QString verifyNode(const QStringList& candidates, const QString& envPath, const VerificationAttemptHandler& attemptHandler,
                   const ProcessRunnerFunction& run, int timeLimitMs)
{
    for (const QString& executable : candidates) {
        const ProcessResult result = run(executable, verificationArguments(executable, envPath), timeLimitMs);
        if (attemptHandler)
            attemptHandler(executable, result);
        if (result.status == 0)
            return executable;
    }
    throw RuntimeError(QStringLiteral("Node.js was installed, but Pelmora could not verify node --version."));
}

} // namespace NodeSetup
