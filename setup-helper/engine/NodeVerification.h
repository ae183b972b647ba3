#pragma once

#include "ProcessRunner.h"

#include <QString>
#include <QStringList>

namespace NodeSetup {

class InstallLog;

// Runs each candidate in order ("node --version" through envPath, "--version" for every
// other one), logs one "Verify " entry per candidate tried and returns the executable of
// the first that exits with 0. Throws RuntimeError when none does.
QString verifyNode(const QStringList& candidates, const QString& envPath, const InstallLog& log,
                   const ProcessRunnerFunction& run = runProcess);

// The arguments a candidate is asked with.
QStringList verificationArguments(const QString& executable, const QString& envPath);

} // namespace NodeSetup
