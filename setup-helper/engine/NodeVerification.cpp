#include "NodeVerification.h"

#include "InstallLog.h"
#include "SetupErrors.h"

namespace NodeSetup {

QStringList verificationArguments(const QString& executable, const QString& envPath)
{
    if (executable == envPath)
        return {QStringLiteral("node"), QStringLiteral("--version")};
    return {QStringLiteral("--version")};
}

QString verifyNode(const QStringList& candidates, const QString& envPath, const InstallLog& log,
                   const ProcessRunnerFunction& run)
{
    for (const QString& executable : candidates) {
        const ProcessResult result = run(executable, verificationArguments(executable, envPath));
        log.log(QStringLiteral("Verify %1: exit=%2 output=%3")
                    .arg(executable, QString::number(result.status), result.output.trimmed()));
        if (result.status == 0)
            return executable;
    }
    throw RuntimeError(QStringLiteral("Node.js was installed, but Pelmora could not verify node --version."));
}

} // namespace NodeSetup
