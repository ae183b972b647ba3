#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>

// How a program the tests start ended, and what it wrote.
struct ProgramRun
{
    bool finished = false;  // false: it did not start, or was killed when its time ran out
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QByteArray out;  // with merged channels: everything it wrote
    QByteArray err;

    // The exit code of a normal exit; -1 for a crash, a time-out or a program that never started.
    int code() const { return finished && exitStatus == QProcess::NormalExit ? exitCode : -1; }
    QString outText() const { return QString::fromUtf8(out); }
    QString errText() const { return QString::fromUtf8(err); }
};

struct ProgramOptions
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    int timeoutMs = 60000;  // -1: no limit; on a time-out the program is killed
    QProcess::ProcessChannelMode channels = QProcess::SeparateChannels;
    QString workingDirectory;  // empty: this process's own

    // The system environment with these variables set.
    static ProgramOptions withEnvironment(std::initializer_list<std::pair<QString, QString>> variables)
    {
        ProgramOptions options;
        for (const auto& [name, value] : variables)
            options.environment.insert(name, value);
        return options;
    }
};

// Runs a program to its end (or its time-out) and collects how it ended and what it wrote.
ProgramRun runProgram(const QString& program, const QStringList& args, const ProgramOptions& options = {});

// Why this process cannot make a private mount namespace (unshare -m), or "" when it can.
// Tests that replace fixed system paths skip with this reason.
QString privateMountNamespaceRefusal();

#ifdef PLM_HOST_EXE
// The stand-in host built in this tree. Inline: the host's path is given to each test, not to
// the support library.
inline ProgramRun runHost(const QStringList& args, const ProgramOptions& options = {})
{
    return runProgram(QStringLiteral(PLM_HOST_EXE), args, options);
}
#endif
