#include "ProcessRunner.h"

#include <QProcess>
#include <QStringDecoder>

#include <optional>

namespace NodeSetup {

namespace {

// The strict decoding of a child's output: the whole text, or "" when it is not UTF-8.
QString decodeProcessOutput(const QByteArray& bytes)
{
    // A byte-order mark stays part of the text: nothing is added, dropped or repaired.
    // Stateless, so a character cut off at the very end is an error like any other.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return QString();
    return text;
}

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
        return {127, QStringLiteral("The program \u201C%1\u201D could not be started: %2")
                         .arg(executable, process.errorString())};
    }
    if (!process.waitForFinished(timeLimitMs) && process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(-1);
        return {process.exitCode(), QStringLiteral("The program \u201C%1\u201D did not end within %2 seconds and was stopped.")
                                        .arg(executable, QString::number(timeLimitMs / 1000.0))};
    }
    // For a child ended by a signal, Qt gives the signal's number as the exit code.
    return {process.exitCode(), decodeProcessOutput(process.readAll())};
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
