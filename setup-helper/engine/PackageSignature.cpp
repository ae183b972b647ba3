#include "PackageSignature.h"

#include <QStringView>

namespace NodeSetup {

namespace {

// runProcess's status for a program that could not be started.
constexpr int kNotStarted = 127;

QString notRun(const QString& program)
{
    return QStringLiteral("The installer package's signature could not be checked because %1 could not be run; "
                          "it was not installed.")
        .arg(program);
}

// Both programs echo the package's name in their first line. The name came from the
// server and may hold line breaks, so a line it forged always comes before the program's
// own: the last matching line is the one that counts.
qsizetype lastLineWhere(const QList<QStringView>& lines, auto matches)
{
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (matches(lines[i]))
            return i;
    }
    return -1;
}

QList<QStringView> trimmedLines(const QString& output)
{
    QList<QStringView> lines;
    for (QStringView line : QStringView(output).split(QLatin1Char('\n')))
        lines.append(line.trimmed());
    return lines;
}

} // namespace

QString notSigned(const QString& publisher)
{
    return QStringLiteral("The installer package is not signed by %1; it was not installed.").arg(publisher);
}

QString notNotarized()
{
    return QStringLiteral("The system's security assessment did not accept the installer package as notarized by "
                          "Apple; it was not installed.");
}

QList<SignatureCheck> signatureChecks(const ProgramPaths& programs, const QString& packageFile)
{
    return {
        {programs.pkgutil, {QStringLiteral("--check-signature"), packageFile}, judgePkgutilAnswer},
        {programs.spctl,
         {QStringLiteral("--assess"), QStringLiteral("--type"), QStringLiteral("install"), QStringLiteral("-v"), packageFile},
         judgeSpctlAnswer},
    };
}

std::optional<QString> judgePkgutilAnswer(const ProcessResult& answer, const QString& program, const QString& publisher)
{
    if (answer.status == kNotStarted)
        return notRun(program);
    if (answer.status != 0)
        return notSigned(publisher);
    const QList<QStringView> lines = trimmedLines(answer.output);

    const qsizetype status = lastLineWhere(lines, [](QStringView line) { return line.startsWith(u"Status:"); });
    if (status < 0 || lines[status] != u"Status: signed by a developer certificate issued by Apple for distribution")
        return notSigned(publisher);

    // The leaf certificate, the one that signed, is the chain's first entry; a later
    // entry naming the publisher proves nothing.
    const qsizetype chain = lastLineWhere(lines, [](QStringView line) { return line == u"Certificate Chain:"; });
    if (chain < 0)
        return notSigned(publisher);
    qsizetype first = chain + 1;
    while (first < lines.size() && lines[first].isEmpty())
        ++first;
    if (first >= lines.size() || !lines[first].startsWith(u"1. ") || lines[first].sliced(3).trimmed() != publisher)
        return notSigned(publisher);
    return std::nullopt;
}

std::optional<QString> judgeSpctlAnswer(const ProcessResult& answer, const QString& program, const QString& publisher)
{
    Q_UNUSED(publisher);  // pkgutil has named the signer; this is the system's verdict on it
    if (answer.status == kNotStarted)
        return notRun(program);
    const QList<QStringView> lines = trimmedLines(answer.output);
    const qsizetype verdict = lastLineWhere(lines, [](QStringView line) {
        return line.endsWith(u": accepted") || line.endsWith(u": rejected");
    });
    const qsizetype source = lastLineWhere(lines, [](QStringView line) { return line.startsWith(u"source="); });
    if (answer.status != 0 || verdict < 0 || !lines[verdict].endsWith(u": accepted") || source < 0
        || lines[source] != u"source=Notarized Developer ID")
        return notNotarized();
    return std::nullopt;
}

QString signatureLogEntry(const SignatureCheck& check, const ProcessResult& answer)
{
    QString entry = QStringLiteral("Signature check: %1 %2 (exit code %3)")
                        .arg(check.program, check.arguments.join(QLatin1Char(' ')), QString::number(answer.status));
    QString output = answer.output;
    while (!output.isEmpty() && output.back().isSpace())
        output.chop(1);
    if (!output.isEmpty())
        entry += QLatin1Char('\n') + output;
    return entry;
}

} // namespace NodeSetup
