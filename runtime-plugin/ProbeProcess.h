#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Running a candidate runtime once, with one time limit for all of it: start, run, kill and
// reap. Qt's process object waits up to 30 s in its destructor for a child it could not end,
// so the probe starts, watches and reaps the child itself (POSIX, the same on macOS).
namespace ProbeProcess {

struct Limits
{
    int startTimeoutMs = 2000;  // until the program's exec has happened
    int finishTimeoutMs = 5000;  // the rest of the whole limit, kill and reap included
    // Run in the child between fork and exec; only async-signal-safe calls may be made there.
    // Tests stand in a child slow to start with it.
    void (*beforeExec)() = nullptr;
};

struct Outcome
{
    enum class End {
        NotStarted,  // the exec failed, or did not happen within the start limit
        TimedOut,  // started but did not finish within the limit; killed
        Finished,
    };
    End end = End::NotStarted;
    bool normalExit = false;  // Finished: it exited, rather than being ended by a signal
    int exitCode = -1;  // Finished: its exit code, or the signal that ended it
    QByteArray firstLine;  // what it printed (both channels), its first line up to the bound
    qint64 pid = 0;
    // False when the child was still there when the limit ran out, even after SIGKILL (a
    // process stuck in the kernel). It is then reaped, without waiting, at the start or the
    // end of a later probe or when the library is unloaded, so the caller never waits past
    // the limit.
    bool reaped = true;
};

// Starts program with arguments in a process group of its own, its standard output and
// error in one pipe and its standard input an open pipe nobody writes; keeps the first line
// of what it prints (at most lineLimit bytes) and throws the rest away as it comes. On a
// time-out the whole group is killed.
Outcome run(const QString& program, const QStringList& arguments, const Limits& limits, qsizetype lineLimit);

} // namespace ProbeProcess
