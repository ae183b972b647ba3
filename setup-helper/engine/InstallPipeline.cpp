#include "InstallPipeline.h"

#include "HttpTransfer.h"
#include "NodeVerification.h"
#include "PackageChecksum.h"
#include "PackageDiscovery.h"
#include "PackageRelease.h"
#include "PackageSignature.h"
#include "PrivilegedInstall.h"
#include "SetupErrors.h"
#include "StatusSink.h"
#include "UrlText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace NodeSetup {

namespace {

// Removes the package file when the step it guards fails, so that no unproven package
// is left for anyone to run.
class PackageFileGuard
{
public:
    explicit PackageFileGuard(QString path) : m_path(std::move(path)) {}
    ~PackageFileGuard()
    {
        if (!m_released)
            QFile::remove(m_path);
    }
    PackageFileGuard(const PackageFileGuard&) = delete;
    PackageFileGuard& operator=(const PackageFileGuard&) = delete;
    void release() { m_released = true; }

private:
    QString m_path;
    bool m_released = false;
};

} // namespace

RunEnvironment RunEnvironment::system()
{
    RunEnvironment environment;
    // TMPDIR as given: Qt's own temporary path turns a folder that does not exist into "".
    const QString given = qEnvironmentVariable("TMPDIR");
    environment.temporaryDirectory = given.isEmpty() ? QDir::tempPath() : given;
    environment.machineHardwareName = NodeSetup::machineHardwareName();
    return environment;
}

DownloadProgressStatus downloadProgressStatus(double fraction)
{
    // Neither value is clamped: a server sending more than it announced shows more.
    const double hundredths = std::isfinite(fraction) ? std::trunc(fraction * 100) : 0;
    return {QStringLiteral("Downloading Node.js installer... %1%").arg(QString::number(hundredths, 'f', 0)),
            fraction * 70 + 10};
}

QString verificationEntry(const QString& executable, const ProcessResult& result)
{
    return QStringLiteral("Verify %1: exit=%2 output=%3")
        .arg(executable, QString::number(result.status), result.output.trimmed());
}

QString usableTemporaryDirectory(const QString& folder)
{
    if (folder.isEmpty())
        throw RuntimeError(QStringLiteral("No temporary folder is set, so the installer has nowhere to go."));
    const QFileInfo info(folder);
    if (!info.exists())
        throw RuntimeError(QStringLiteral("The temporary folder \u201C%1\u201D does not exist.").arg(folder));
    if (!info.isDir())
        throw RuntimeError(QStringLiteral("The temporary folder \u201C%1\u201D is not a folder.").arg(folder));
    if (!info.isWritable())
        throw RuntimeError(QStringLiteral("The temporary folder \u201C%1\u201D cannot be written to.").arg(folder));
    return QDir::cleanPath(info.absoluteFilePath());
}

InstallPipeline::InstallPipeline(const Options& options, const InstallLog& log, StatusSink& status,
                                 RunEnvironment environment)
    : m_options(options), m_log(log), m_status(status), m_environment(std::move(environment))
{
}

void InstallPipeline::verifyChecksum(const QUrl& directory, const QString& packageName, const QByteArray& actualHex)
{
    const QUrl listUrl = fileInDirectory(directory, QString::fromLatin1(SetupConstants::kChecksumListName));
    QByteArray list;
    try {
        list = fetchBytes(listUrl, QStringLiteral("the checksum list"), SetupConstants::kChecksumListByteLimit,
                          {m_environment.noDataTimeLimitMs, m_environment.listDeadlineMs});
    } catch (const SetupError& error) {
        throw RuntimeError(
            QStringLiteral("The checksum list for the installer could not be read, so the installer was not trusted. %1")
                .arg(error.description()));
    }
    requirePublishedChecksum(list, packageName, actualHex);
    m_log.log(QStringLiteral("Verified SHA-256 of %1: %2").arg(packageName, QString::fromLatin1(actualHex)));
}

void InstallPipeline::requireNamedRelease(const QString& packageFile, const QString& release)
{
    const ComponentVerdict verdict
        = readPackageRelease(m_environment.programs, packageFile, release,
                             usableTemporaryDirectory(m_environment.temporaryDirectory), m_environment.run);
    if (!verdict.version.isEmpty())
        m_log.log(QStringLiteral("Node.js release inside the installer package: ") + verdict.version);
    if (verdict.refusal.isEmpty())
        return;
    if (!verdict.concerns.isEmpty())
        m_log.log(QStringLiteral("Refused in the installer package: ") + verdict.concerns);
    throw RuntimeError(verdict.refusal);
}

void InstallPipeline::runInstall()
{
    m_log.prepareLog();
    m_log.log(m_options.dryRun ? QStringLiteral("Starting Node.js installation dry run.")
                               : QStringLiteral("Starting Node.js installation."));
    m_status.setStatus(QStringLiteral("Finding the latest Node.js installer..."), 5);

    const QString architecture = architectureWord(m_environment.machineHardwareName);
    const QUrl directory = normalizedBaseURL(m_options.baseURL);
    if (const auto missing = missingTlsBackend(directory, m_environment.tlsSupport()))
        throw RuntimeError(*missing);
    const QString page = fetchText(directory, QStringLiteral("the index page"), SetupConstants::kIndexPageByteLimit,
                                   {m_environment.noDataTimeLimitMs, m_environment.listDeadlineMs});
    const QString packageName = latestPackageName(page, architecture);
    m_log.log(QStringLiteral("Selected installer for %1: %2").arg(architecture, packageName));

    // The name never holds a '/', so it is one path component in both places.
    const QUrl packageURL = fileInDirectory(directory, packageName);
    const QString packageFile
        = QDir(usableTemporaryDirectory(m_environment.temporaryDirectory)).filePath(packageName);

    m_status.setStatus(QStringLiteral("Downloading ") + packageName + QStringLiteral("..."), 10);
    m_log.log(QStringLiteral("Downloading installer: ") + shownURL(packageURL));
    const DownloadedFile downloaded = download(
        packageURL, packageFile,
        [this](double fraction) {
            const DownloadProgressStatus progress = downloadProgressStatus(fraction);
            m_status.setStatus(progress.text, progress.percent);
        },
        {m_environment.noDataTimeLimitMs, m_environment.packageDeadlineMs}, m_environment.packageByteLimit);
    m_log.log(QStringLiteral("Downloaded installer to: ") + packageFile);

    // Downloaded code is not handed to the installer unproven; dry runs prove it too.
    // The digest is of the very bytes that were written to the file; the guard removes the
    // package unless both proofs hold, so an unproven package is never left for anyone to run.
    PackageFileGuard unproven(packageFile);
    verifyChecksum(directory, packageName, downloaded.sha256);
    // The checksum came from the same server; the publisher's signature did not.
    m_status.setStatus(QStringLiteral("Checking the installer's signature..."), 80);
    for (const SignatureCheck& check : signatureChecks(m_environment.programs, packageFile)) {
        const ProcessResult answer
            = m_environment.run(check.program, check.arguments, SetupConstants::kSignatureCheckTimeLimitMs);
        m_log.log(signatureLogEntry(check, answer));
        if (const auto refusal = check.judge(answer, check.program, SetupConstants::expectedPackagePublisher()))
            throw RuntimeError(*refusal);
    }
    // A genuine package of another release passes the signature checks: its contents say
    // which release it is. Root reads the same again; this fails a wrong one before the prompt.
    const QString release = packageRelease(packageName);
    requireNamedRelease(packageFile, release);
    unproven.release();

    if (m_options.dryRun) {
        m_log.log(QStringLiteral("DRY RUN: installer was not started."));
        QFile::remove(packageFile);
        m_status.setStatus(QStringLiteral("Dry run completed. Installer was downloaded but not installed."), 100);
        return;
    }

    m_status.setIndeterminate(QStringLiteral("Waiting for administrator approval..."));
    m_log.log(QStringLiteral("Running privileged installer."));
    // While the prompt waits, the package can be replaced: root checks its own copy again.
    const QString publisher = SetupConstants::expectedPackagePublisher();
    const QString script = buildInstallScript(
        {packageFile, downloaded.sha256, publisher, release, m_environment.programs, m_environment.privilegedFolderRoot});
    const ProcessResult installer
        = m_environment.runPrivileged(m_environment.programs.osascript, {QStringLiteral("-e"), script}, kNoTimeLimit);
    m_log.log(QStringLiteral("Installer exit code: ") + QString::number(installer.status));
    if (!installer.output.isEmpty())
        m_log.log(QStringLiteral("Installer output:\n") + installer.output);
    if (installer.status != 0) {
        if (const auto refusal = privilegedRefusalIn(installer.output, publisher)) {
            QFile::remove(packageFile);  // not what was checked: nothing to keep
            throw RuntimeError(*refusal);
        }
        throw RuntimeError(QStringLiteral("The Node.js installer did not complete. See the log for details."));
    }
    QFile::remove(packageFile);

    m_status.setIndeterminate(QStringLiteral("Verifying Node.js installation..."));
    // Only the Node.js the package put in place, answering its release, proves the install.
    m_log.log(QStringLiteral("Not run, as only %1 proves the install: %2")
                  .arg(m_environment.programs.installedNode, SetupConstants::otherNodePlaces().join(QStringLiteral(", "))));
    const QString node = verifyNode(
        m_environment.programs.installedNode, release, m_environment.trust,
        [this](const QString& executable, const ProcessResult& result, const QString& refusal) {
            m_log.log(verificationEntry(executable, result));
            if (!refusal.isEmpty())
                m_log.log(refusal);
        },
        m_environment.run);
    m_log.log(QStringLiteral("Node.js verified: ") + node);
}

} // namespace NodeSetup
