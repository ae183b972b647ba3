#pragma once

#include <QString>

#include <functional>

namespace NodeSetup {

// How one run ended, as the final report tells it.
struct RunOutcome
{
    bool success = false;
    QString message;
    // The message as the install log takes it (SetupError::logged).
    QString logged;
};

// Runs the install and turns whatever it ends with into the outcome: the one place in
// the helper where errors are caught. Success: "Node.js installation completed.", or the
// dry-run sentence; failure: "Node.js installation failed.\n\n" + the error's description.
RunOutcome runToOutcome(const std::function<void()>& runInstall, bool dryRun);

// What the window and the alert show for an outcome.
struct FinishReport
{
    int barValue = 0;
    QString title;
    QString detail;
    QString alertText;
    QString alertInformativeText;
    bool critical = false;
};

FinishReport finishReport(bool success, bool dryRun, const QString& message, const QString& logPath);

} // namespace NodeSetup
