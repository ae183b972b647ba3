#include "NodeVerification.h"

#include "LogEscape.h"
#include "RuntimeVersion.h"
#include "SetupErrors.h"

#include <QFileInfo>

namespace NodeSetup {

QString versionRefusal(const QString& executable, const ProcessResult& result, const QString& minimumVersion)
{
    const RuntimeVersion::Window window{minimumVersion, QString()};
    const RuntimeVersion::Version version = RuntimeVersion::read(RuntimeVersion::Kind::Node, result.bytes);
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

namespace {

const QString kCouldNotVerify = QStringLiteral("Node.js was installed, but Pelmora could not verify node --version.");

} // namespace

QString installedNodeRefusal(const QString& installedNode, const ProcessResult& result, const QString& release,
                             const QString& minimumVersion)
{
    if (result.status != 0)
        return kCouldNotVerify;
    const QByteArray expected = "v" + release.toUtf8();
    QByteArray answer = result.bytes;
    while (answer.endsWith('\n') || answer.endsWith('\r'))
        answer.chop(1);
    if (answer != expected) {
        // Its own words, escaped onto one line and cut short: they go into the alert.
        const qsizetype shownBytes = 64;
        QString shown = LogEscape::escapedUtf8(answer.left(shownBytes));
        if (answer.size() > shownBytes)
            shown += QChar(0x2026);
        return QStringLiteral("Node.js was installed, but %1 answers %2 instead of %3, the release installed.")
            .arg(installedNode, answer.isEmpty() ? QStringLiteral("nothing") : QStringLiteral("\u201C%1\u201D").arg(shown),
                 QString::fromUtf8(expected));
    }
    return versionRefusal(installedNode, result, minimumVersion);
}

QString untrustedNodeRefusal(const QString& installedNode, const QString& why)
{
    return QStringLiteral("Node.js was installed, but %1 was not started: %2. Pelmora starts no program another "
                          "account could replace, and will not use this one until that is corrected.")
        .arg(installedNode, why);
}

QString verifyNode(const QString& installedNode, const QString& release, const CandidateTrust::Check& trust,
                   const VerificationAttemptHandler& attemptHandler, const ProcessRunnerFunction& run, int timeLimitMs,
                   const QString& minimumVersion)
{
    // Nothing there: nothing to judge or start.
    if (const QFileInfo entry(installedNode); !entry.exists() && !entry.isSymLink())
        throw RuntimeError(kCouldNotVerify);
    // The same rule the runtime plugin's search applies: what it would refuse is never
    // called ready, and is not started here either.
    if (const QString why = CandidateTrust::distrust(installedNode, trust); !why.isEmpty())
        throw RuntimeError(untrustedNodeRefusal(installedNode, LogEscape::escaped(why)));
    const ProcessResult result = run(installedNode, {QStringLiteral("--version")}, timeLimitMs);
    if (attemptHandler)
        attemptHandler(installedNode, result,
                       result.status == 0 ? versionRefusal(installedNode, result, minimumVersion) : QString());
    if (const QString refusal = installedNodeRefusal(installedNode, result, release, minimumVersion); !refusal.isEmpty())
        throw RuntimeError(refusal);
    return installedNode;
}

} // namespace NodeSetup
