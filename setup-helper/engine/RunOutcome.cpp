#include "RunOutcome.h"

#include "SetupErrors.h"

#include <exception>

namespace NodeSetup {

RunOutcome runToOutcome(const std::function<void()>& runInstall, bool dryRun)
{
    QString description;
    QString logged;
    try {
        runInstall();
        const QString message = dryRun ? QStringLiteral("Node.js installer dry run completed. Nothing was installed.")
                                       : QStringLiteral("Node.js installation completed.");
        return {true, message, message};
    } catch (const SetupError& error) {
        description = error.description();
        logged = error.logged();
    } catch (const std::exception& error) {
        description = QString::fromLocal8Bit(error.what());
    } catch (...) {
        description = QStringLiteral("An unexpected error occurred.");
    }
    const QString failed = QStringLiteral("Node.js installation failed.\n\n");
    return {false, failed + description, failed + (logged.isNull() ? description : logged)};
}

FinishReport finishReport(bool success, bool dryRun, const QString& message, const QString& logPath)
{
    FinishReport report;
    report.detail = message;
    if (!success) {
        report.barValue = 0;
        report.title = QStringLiteral("Node.js setup failed");
        report.alertText = QStringLiteral("Node.js installation failed.");
        report.alertInformativeText = message + QStringLiteral("\n\nLog: ") + logPath;
        report.critical = true;
    } else if (dryRun) {
        report.barValue = 100;
        report.title = QStringLiteral("Dry run completed");
        report.alertText = QStringLiteral("Node.js installer dry run completed.");
        report.alertInformativeText = QStringLiteral("The installer package was downloaded and removed. Node.js was not installed.");
    } else {
        report.barValue = 100;
        report.title = QStringLiteral("Node.js is ready");
        report.alertText = QStringLiteral("Node.js installation completed.");
        report.alertInformativeText = QStringLiteral("You may begin using Pelmora.");
    }
    return report;
}

} // namespace NodeSetup
