#include "ProcessRunner.h"

#include "LogEscape.h"
#include "SetupConstants.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <optional>

namespace NodeSetup {

namespace {

ProcessResult run(const QString& executable, const QStringList& arguments, int timeLimitMs,
                  const std::optional<QProcessEnvironment>& environment)
{
    // One channel for standard output and standard error keeps the child's writes in the
    // order it made them. The waits read the channel as it fills, so a chatty child is
    // never left blocked on a full pipe, and they need no event loop on this thread.
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProgram(executable);
    process.setArguments(arguments);
    if (environment)
        process.setProcessEnvironment(*environment);
    // Nothing is ever written to a child, so it reads the end of input at once instead of
    // waiting for ever on an open pipe.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(-1)) {
        return {127,
                QStringLiteral("The program \u201C%1\u201D could not be started: %2").arg(executable, process.errorString()),
                {}};
    }
    const auto stopped = [&](const QString& why) {
        process.kill();
        process.waitForFinished(-1);
        // A child that ended on its own just then may have chosen any status, 0 too: a stop
        // always reports the same failing one.
        return ProcessResult{kStoppedStatus, QStringLiteral("The program \u201C%1\u201D %2 and was stopped.").arg(executable, why), {}};
    };
    const QString late = QStringLiteral("did not end within %1 seconds").arg(QString::number(timeLimitMs / 1000.0));
    const QDeadlineTimer deadline(timeLimitMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeLimitMs));
    QByteArray output;
    // Reads as the output comes, so that a flood is seen before it fills memory.
    while (process.waitForReadyRead(int(deadline.remainingTime()))) {
        output += process.readAll();
        if (output.size() > SetupConstants::kProcessOutputByteLimit) {
            return stopped(QStringLiteral("wrote more than %1 MiB")
                               .arg(SetupConstants::kProcessOutputByteLimit / (qint64(1024) * 1024)));
        }
    }
    // No more output now: the child ended, the time is up, or it closed its output and
    // runs on, when there is nothing left to read while waiting for its end.
    if (process.state() != QProcess::NotRunning
        && (deadline.hasExpired() || !process.waitForFinished(int(deadline.remainingTime())))
        && process.state() != QProcess::NotRunning)
        return stopped(late);
    output += process.readAll();
    // For a child ended by a signal, Qt gives the signal's number as the exit code.
    // A byte-order mark stays part of the text: nothing is added, dropped or repaired.
    return {process.exitCode(), LogEscape::decodedUtf8(output), output};
}

} // namespace

ProcessResult runProcess(const QString& executable, const QStringList& arguments, int timeLimitMs)
{
    return run(executable, arguments, timeLimitMs, std::nullopt);
}

ProcessResult runProcessWithEnvironment(const QString& executable, const QStringList& arguments, int timeLimitMs,
                                        const QProcessEnvironment& environment)
{
    return run(executable, arguments, timeLimitMs, environment);
}

} // namespace NodeSetup
