#pragma once

#include "ProcessRunner.h"
#include "SetupConstants.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace NodeSetup {

// The system installer runs a package's scripts as root and, started from the command
// line, installs an unsigned package without a word. So the package's publisher is proven
// by its Apple signature rather than taken on the server's word: pkgutil must find a
// distribution signature whose certificate chain starts with the expected publisher, and
// the system's assessment (spctl) must accept the package as notarized.

// The sentences that refuse a package: its signature does not name publisher; the
// system's assessment did not accept it.
QString notSigned(const QString& publisher);
QString notNotarized();

// A judge reads one program's answer about a package and gives the sentence that refuses
// the package, or nothing when the answer accepts it.
using SignatureJudge = std::optional<QString> (*)(const ProcessResult& answer, const QString& program,
                                                  const QString& publisher);

// One program that judges the package: how it is asked and how its answer is read.
struct SignatureCheck
{
    QString program;
    QStringList arguments;
    SignatureJudge judge = nullptr;
};

// pkgutil --check-signature, then spctl --assess, both about packageFile.
QList<SignatureCheck> signatureChecks(const ProgramPaths& programs, const QString& packageFile);

// Accepts exit 0, the status "signed by a developer certificate issued by Apple for
// distribution" and a certificate chain whose first entry is exactly publisher.
std::optional<QString> judgePkgutilAnswer(const ProcessResult& answer, const QString& program,
                                          const QString& publisher);

// Accepts exit 0, the verdict "accepted" and the source "Notarized Developer ID".
std::optional<QString> judgeSpctlAnswer(const ProcessResult& answer, const QString& program,
                                        const QString& publisher);

// The install log's entry for one answer: the command, its exit code and its output.
QString signatureLogEntry(const SignatureCheck& check, const ProcessResult& answer);

} // namespace NodeSetup
