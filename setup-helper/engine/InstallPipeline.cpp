#include "InstallPipeline.h"

#include "HttpTransfer.h"
#include "InstallScript.h"
#include "NodeVerification.h"
#include "PackageChecksum.h"
#include "PackageDiscovery.h"
#include "PackageSignature.h"
#include "SetupErrors.h"
#include "StatusSink.h"

#include <QDir>
#include <QFile>

namespace NodeSetup {

RunEnvironment RunEnvironment::system()
{
    RunEnvironment environment;
    environment.temporaryDirectory = QDir::tempPath();
    environment.machineHardwareName = NodeSetup::machineHardwareName();
    return environment;
}

InstallPipeline::InstallPipeline(const Options& options, const InstallLog& log, StatusSink& status,
                                 RunEnvironment environment)
    : m_options(options), m_log(log), m_status(status), m_environment(std::move(environment))
{
}

void InstallPipeline::runInstall()
{
    m_log.prepareLog();
    m_log.log(m_options.dryRun ? QStringLiteral("Starting Node.js installation dry run.")
                               : QStringLiteral("Starting Node.js installation."));
    m_status.setStatus(QStringLiteral("Finding the latest Node.js installer..."), 5);

    const QString architecture = architectureWord(m_environment.machineHardwareName);
    const QUrl directory = normalizedBaseURL(m_options.baseURL);
    const QString packageName = latestPackageName(directory, architecture, m_log);

    // The name never holds a '/', so it is one path component in both places.
    QUrl packageURL = directory;
    packageURL.setPath(directory.path(QUrl::FullyDecoded) + packageName, QUrl::DecodedMode);
    const QString packageFile = QDir(m_environment.temporaryDirectory).filePath(packageName);

    m_status.setStatus(QStringLiteral("Downloading ") + packageName + QStringLiteral("..."), 10);
    download(packageURL, packageFile, m_log, m_status);
    // Downloaded code is not handed to the installer unproven; dry runs prove it too.
    verifyPackageChecksum(directory, packageName, packageFile, m_log);
    // The checksum came from the same server; the publisher's signature did not.
    m_status.setStatus(QStringLiteral("Checking the installer's signature..."), 80);
    for (const SignatureCheck& check : signatureChecks(m_environment.programs, packageFile)) {
        const ProcessResult answer = m_environment.run(check.program, check.arguments);
        m_log.log(signatureLogEntry(check, answer));
        if (const auto refusal = check.judge(answer, check.program, SetupConstants::expectedPackagePublisher())) {
            QFile::remove(packageFile);  // never leave an unproven package for anyone to run
            throw RuntimeError(*refusal);
        }
    }

    if (m_options.dryRun) {
        m_log.log(QStringLiteral("DRY RUN: installer was not started."));
        QFile::remove(packageFile);
        m_status.setStatus(QStringLiteral("Dry run completed. Installer was downloaded but not installed."), 100);
        return;
    }

    m_status.setIndeterminate(QStringLiteral("Waiting for administrator approval..."));
    m_log.log(QStringLiteral("Running privileged installer."));
    const ProcessResult installer
        = m_environment.run(m_environment.programs.osascript, {QStringLiteral("-e"), buildInstallScript(packageFile)});
    m_log.log(QStringLiteral("Installer exit code: ") + QString::number(installer.status));
    if (!installer.output.isEmpty())
        m_log.log(QStringLiteral("Installer output:\n") + installer.output);
    if (installer.status != 0)
        throw RuntimeError(QStringLiteral("The Node.js installer did not complete. See the log for details."));
    QFile::remove(packageFile);

    m_status.setIndeterminate(QStringLiteral("Verifying Node.js installation..."));
    const QString node = verifyNode(m_environment.programs.nodeCandidates, m_environment.programs.env, m_log,
                                    m_environment.run);
    m_log.log(QStringLiteral("Node.js verified: ") + node);
}

} // namespace NodeSetup
