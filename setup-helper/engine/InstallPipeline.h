#pragma once

#include "CandidateTrust.h"
#include "InstallLog.h"
#include "Options.h"
#include "PrivilegedChild.h"
#include "ProcessRunner.h"
#include "SetupConstants.h"
#include "TlsRequirement.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace NodeSetup {

class StatusSink;

// What a run takes from the machine. system() gives the product's values; tests hand in
// stand-in programs, a folder of their own, another architecture and short time limits.
struct RunEnvironment
{
    ProgramPaths programs;
    QString temporaryDirectory;
    QByteArray machineHardwareName;
    ProcessRunnerFunction run = runProcess;
    // For osascript asking for administrator rights: a fixed environment, not NodeSetup's.
    ProcessRunnerFunction runPrivileged = runPrivilegedChild;
    int noDataTimeLimitMs = SetupConstants::kNoDataTimeLimitMs;
    int listDeadlineMs = SetupConstants::kListDeadlineMs;  // the index page, the checksum list
    int packageDeadlineMs = SetupConstants::kPackageDeadlineMs;
    qint64 packageByteLimit = SetupConstants::kPackageByteLimit;
    // Where the administrator's command makes its own folder for the package.
    QString privilegedFolderRoot = QString::fromLatin1(SetupConstants::kPrivilegedFolderRoot);
    // Asked once, before the first request.
    std::function<TlsSupport()> tlsSupport = systemTlsSupport;
    // Who may own the installed Node.js and every entry on the way to it.
    CandidateTrust::Check trust = CandidateTrust::forThisProcess();

    static RunEnvironment system();
};

// The status text and bar percent shown for a download that has reached this fraction:
// "Downloading Node.js installer... " + whole percent + "%", and 10 + 70 * fraction.
struct DownloadProgressStatus
{
    QString text;
    double percent = 0;
};
DownloadProgressStatus downloadProgressStatus(double fraction);

// The log entry for the installed Node.js's answer: "Verify <executable>: exit=<status>
// output=<output without white space at both ends>".
QString verificationEntry(const QString& executable, const ProcessResult& result);

// The temporary folder as an absolute path. Throws RuntimeError naming it when it is
// not given, does not exist, is no folder or cannot be written to.
QString usableTemporaryDirectory(const QString& folder);

// One installation of Node.js (or a dry run that stops before the installer): finds the
// package, downloads it into the temporary folder while hashing it, proves its checksum,
// its publisher's signature and the release inside it, has one command as root (through
// osascript, with a fixed environment) check its own copy again and install that, removes
// the package and verifies the installed Node.js, once the trust rule lets it be started.
// It alone writes the run's log entries and status texts; the pieces it calls report to it
// and throw. Fails by throwing (see SetupErrors.h).
class InstallPipeline
{
public:
    InstallPipeline(const Options& options, const InstallLog& log, StatusSink& status, RunEnvironment environment);

    void runInstall();

private:
    void verifyChecksum(const QUrl& directory, const QString& packageName, const QByteArray& actualHex);
    void requireNamedRelease(const QString& packageFile, const QString& release);

    const Options& m_options;
    const InstallLog& m_log;
    StatusSink& m_status;
    RunEnvironment m_environment;
};

} // namespace NodeSetup
