#include "NodeVerification.h"

#include "LogEscape.h"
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

QString verifyNode(const QStringList& candidates, const QString& envPath, const QString& installedNode,
                   const QString& release, const VerificationAttemptHandler& attemptHandler,
                   const ProcessRunnerFunction& run, int timeLimitMs, const QString& minimumVersion)
{
    QStringList tried = candidates;
    if (!tried.contains(installedNode))
        tried.prepend(installedNode);
    QString refusal = kCouldNotVerify;  // until the installed one has answered
    for (const QString& executable : tried) {
        const ProcessResult result = run(executable, verificationArguments(executable, envPath), timeLimitMs);
        if (attemptHandler)
            attemptHandler(executable, result,
                           result.status == 0 ? versionRefusal(executable, result, minimumVersion) : QString());
        if (executable == installedNode)
            refusal = installedNodeRefusal(installedNode, result, release, minimumVersion);
    }
    if (!refusal.isEmpty())
        throw RuntimeError(refusal);
    return installedNode;
}

} // namespace NodeSetup
