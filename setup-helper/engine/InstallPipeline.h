#pragma once

#include "InstallLog.h"
#include "Options.h"
#include "ProcessRunner.h"
#include "SetupConstants.h"

#include <QByteArray>
#include <QString>

namespace NodeSetup {

class StatusSink;

// What a run takes from the machine. system() gives the product's values; tests hand in
// stand-in programs, a folder of their own and another architecture.
struct RunEnvironment
{
    ProgramPaths programs;
    QString temporaryDirectory;
    QByteArray machineHardwareName;
    ProcessRunnerFunction run = runProcess;

    static RunEnvironment system();
};

// One installation of Node.js (or a dry run that stops before the installer): finds the
// package, downloads it into the temporary folder, proves its checksum and its publisher's
// signature, has the system installer install it through osascript, removes it and
// verifies Node.js. Reports through the status sink and the log; fails by throwing (see
// SetupErrors.h).
class InstallPipeline
{
public:
    InstallPipeline(const Options& options, const InstallLog& log, StatusSink& status, RunEnvironment environment);

    void runInstall();

private:
    const Options& m_options;
    const InstallLog& m_log;
    StatusSink& m_status;
    RunEnvironment m_environment;
};

} // namespace NodeSetup
