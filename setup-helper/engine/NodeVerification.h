#pragma once

#include "ProcessRunner.h"
#include "SetupConstants.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace NodeSetup {

// Told about every candidate tried, with what it answered.
using VerificationAttemptHandler = std::function<void(const QString& executable, const ProcessResult& result)>;

// Runs each candidate in order ("node --version" through envPath, "--version" for every
// other one), each within timeLimitMs, reports every attempt and returns the executable of
// the first that exits with 0. Throws RuntimeError when none does.
QString verifyNode(const QStringList& candidates, const QString& envPath, const VerificationAttemptHandler& attemptHandler,
                   const ProcessRunnerFunction& run = runProcess,
                   int timeLimitMs = SetupConstants::kProgramAnswerTimeLimitMs);

// The arguments a candidate is asked with.
QStringList verificationArguments(const QString& executable, const QString& envPath);

} // namespace NodeSetup
