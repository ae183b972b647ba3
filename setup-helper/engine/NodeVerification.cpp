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

// The sentence for an answer that is not the release, its words cut short and quoted as
// `quote` gives them.
QString wrongAnswerSentence(const QString& installedNode, const QByteArray& answer, const QByteArray& expected,
                            QString (*quote)(QByteArrayView))
{
    const qsizetype shownBytes = 64;
    QString quoted = quote(answer.left(shownBytes));
    if (answer.size() > shownBytes)
        quoted += QChar(0x2026);
    return QStringLiteral("Node.js was installed, but %1 answers %2 instead of %3, the release installed.")
        .arg(installedNode, answer.isEmpty() ? QStringLiteral("nothing") : QStringLiteral("\u201C%1\u201D").arg(quoted),
             QString::fromUtf8(expected));
}

QString escapedUtf8OnOneLine(QByteArrayView bytes)
{
    return LogEscape::escapedUtf8(bytes);
}

} // namespace

Refusal installedNodeRefusal(const QString& installedNode, const ProcessResult& result, const QString& release,
                             const QString& minimumVersion)
{
    if (result.status != 0)
        return {kCouldNotVerify, kCouldNotVerify};
    const QByteArray expected = "v" + release.toUtf8();
    QByteArray answer = result.bytes;
    while (answer.endsWith('\n') || answer.endsWith('\r'))
        answer.chop(1);
    if (answer != expected) {
        // Its own words go into the alert escaped onto one line, and into the log as they
        // came, where the log's escape shows them escaped once.
        return {wrongAnswerSentence(installedNode, answer, expected, escapedUtf8OnOneLine),
                wrongAnswerSentence(installedNode, answer, expected, LogEscape::decodedUtf8)};
    }
    const QString refusal = versionRefusal(installedNode, result, minimumVersion);
    return {refusal, refusal};
}

Refusal untrustedNodeRefusal(const QString& installedNode, const QString& why)
{
    const QString sentence = QStringLiteral("Node.js was installed, but %1 was not started: %2. Pelmora starts no "
                                            "program another account could replace, and will not use this one until "
                                            "that is corrected.");
    // The folder names in `why` are anyone's choice: escaped onto one line in the alert.
    return {sentence.arg(installedNode, LogEscape::escaped(why)), sentence.arg(installedNode, why)};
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
        throw untrustedNodeRefusal(installedNode, why).error();
    const ProcessResult result = run(installedNode, {QStringLiteral("--version")}, timeLimitMs);
    if (attemptHandler)
        attemptHandler(installedNode, result,
                       result.status == 0 ? versionRefusal(installedNode, result, minimumVersion) : QString());
    if (const Refusal refusal = installedNodeRefusal(installedNode, result, release, minimumVersion); !refusal.shown.isEmpty())
        throw refusal.error();
    return installedNode;
}

} // namespace NodeSetup
