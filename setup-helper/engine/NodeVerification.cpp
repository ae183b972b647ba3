#include "NodeVerification.h"

#include "RuntimeVersion.h"
#include "SetupErrors.h"

namespace NodeSetup {

QStringList verificationArguments(const QString& executable, const QString& envPath)
{
    if (executable == envPath)
        return {QStringLiteral("node"), QStringLiteral("--version")};
    return {QStringLiteral("--version")};
}

QString versionRefusal(const QString& executable, const ProcessResult& result, const QString& minimumVersion)
{
    const RuntimeVersion::Window window{minimumVersion, QString()};
    const RuntimeVersion::Version version = RuntimeVersion::read(RuntimeVersion::Kind::Node, result.output.toUtf8());
    switch (RuntimeVersion::judge(version, window)) {
    case RuntimeVersion::Verdict::Inside:
        return {};
    case RuntimeVersion::Verdict::Unknown:
        return QStringLiteral("Not verified: %1 printed no Node.js version on its first line; Pelmora needs %2.")
            .arg(executable, RuntimeVersion::needs(window));
    case RuntimeVersion::Verdict::Below:
    case RuntimeVersion::Verdict::Above:
        break;
    }
    return QStringLiteral("Not verified: %1 is Node.js %2; Pelmora needs %3.")
        .arg(executable, version.text, RuntimeVersion::needs(window));
}

QString verifyNode(const QStringList& candidates, const QString& envPath, const VerificationAttemptHandler& attemptHandler,
                   const ProcessRunnerFunction& run, int timeLimitMs, const QString& minimumVersion)
{
    for (const QString& executable : candidates) {
        const ProcessResult result = run(executable, verificationArguments(executable, envPath), timeLimitMs);
        const QString refusal = result.status == 0 ? versionRefusal(executable, result, minimumVersion) : QString();
        if (attemptHandler)
            attemptHandler(executable, result, refusal);
        if (result.status == 0 && refusal.isEmpty())
            return executable;
    }
    throw RuntimeError(QStringLiteral("Node.js was installed, but Pelmora could not verify node --version."));
}

} // namespace NodeSetup
