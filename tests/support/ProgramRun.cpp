/*
 * Runs a program to its end or to a time limit and collects its exit state and output. The check
 * for mount namespaces is built on the same function.
 */
#include "ProgramRun.h"

ProgramRun runProgram(const QString& program, const QStringList& args, const ProgramOptions& options)
{
    QProcess process;
    process.setProcessEnvironment(options.environment);
    process.setProcessChannelMode(options.channels);
    if (!options.workingDirectory.isEmpty())
        process.setWorkingDirectory(options.workingDirectory);
    process.start(program, args);

    ProgramRun run;
    run.finished = process.waitForFinished(options.timeoutMs);
    // waitForFinished also returns false when the program could not be started; there is nothing
    // to kill then.
    if (!run.finished && process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    // After a timeout the exit values keep their defaults, as those of a killed process say
    // nothing about the program.
    if (run.finished) {
        run.exitCode = process.exitCode();
        run.exitStatus = process.exitStatus();
    }
    // Read in either case, so a run that was cut off still shows what it had written.
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

QString privateMountNamespaceRefusal()
{
    ProgramOptions options;
    options.timeoutMs = 30000;
    const ProgramRun probe = runProgram(QStringLiteral("unshare"),
                                        {QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"),
                                         QStringLiteral("true")},
                                        options);
    // An empty string means that the namespace could be made; otherwise the text gives the reason.
    if (probe.code() == 0)
        return {};
    return QStringLiteral("unshare -m is not permitted here: ")
         + (probe.finished ? probe.errText().trimmed() : QStringLiteral("it did not finish"));
}
