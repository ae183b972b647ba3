#include "ProbeProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ProbeProcess {

namespace {

// Kept back from the run for the kill and the reap, so that the whole stays in the limit.
constexpr int kReapShareMs = 500;
// While the pipe is open a child that has exited is noticed within this (its own children
// may hold the pipe open after it is gone).
constexpr int kExitCheckMs = 10;
constexpr int kChunksPerDrain = 64;

// Children still running after SIGKILL when their probe's limit ran out. Reaped without
// waiting at the start and the end of every later probe and when the library is unloaded; one
// that ends only after that is collected by the system when the host quits.
class HandedOff
{
public:
    ~HandedOff() { sweep(); }

    void add(pid_t pid)
    {
        const QMutexLocker lock(&m_mutex);
        m_pids.push_back(pid);
    }

    void sweep()
    {
        const QMutexLocker lock(&m_mutex);
        std::erase_if(m_pids, [](pid_t pid) {
            int status = 0;
            const pid_t got = ::waitpid(pid, &status, WNOHANG);
            return got == pid || (got < 0 && errno == ECHILD);
        });
    }

private:
    QMutex m_mutex;
    std::vector<pid_t> m_pids;
};

HandedOff& handedOff()
{
    static HandedOff instance;
    return instance;
}

class Fd
{
public:
    Fd() = default;
    ~Fd() { close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    void reset(int fd)
    {
        close();
        m_fd = fd;
    }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

// A pipe whose ends are not inherited by programs started later.
bool makePipe(Fd& readEnd, Fd& writeEnd)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    readEnd.reset(fds[0]);
    writeEnd.reset(fds[1]);
    return ::fcntl(fds[0], F_SETFD, FD_CLOEXEC) == 0 && ::fcntl(fds[1], F_SETFD, FD_CLOEXEC) == 0;
}

int msLeft(const QDeadlineTimer& deadline)
{
    return int(qBound(qint64(0), deadline.remainingTime(), qint64(1000 * 1000)));
}

void sleepFor(long microseconds)
{
    timespec pause{0, microseconds * 1000};
    ::nanosleep(&pause, nullptr);
}

// Waits for the child's end until the deadline, polling with growing pauses (a child that
// closed its output ends within microseconds). True once it is reaped; status is its wait
// status, or -1 when something else in the host reaped it first.
bool reapBy(pid_t pid, const QDeadlineTimer& deadline, int& status)
{
    for (long pauseUs = 50;; pauseUs = qMin(pauseUs * 2, 10'000L)) {
        const pid_t got = ::waitpid(pid, &status, WNOHANG);
        if (got == pid)
            return true;
        if (got < 0 && errno == ECHILD) {
            status = -1;
            return true;
        }
        if (got < 0 && errno != EINTR)
            return false;
        if (deadline.hasExpired())
            return false;
        sleepFor(qMin<long>(pauseUs, long(qMax<qint64>(1, deadline.remainingTime())) * 1000));
    }
}

void killGroup(pid_t pid)
{
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);  // before its setpgid the child is not yet a group of its own
}

[[noreturn]] void childSide(const QByteArray& file, char* const argv[], int in, int out, int execStatus,
                            void (*beforeExec)())
{
    // Only async-signal-safe calls between fork and exec.
    ::setpgid(0, 0);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &byDefault, nullptr);
    if (beforeExec)
        beforeExec();
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    ::execv(file.constData(), argv);
    const int error = errno;
    [[maybe_unused]] const ssize_t written = ::write(execStatus, &error, sizeof error);
    ::_exit(127);
}

// Reads what is there without blocking, a bounded amount so that a flood cannot hold the
// caller past its limit; keeps the first line up to lineLimit bytes. False at the end of the
// output.
bool drain(int fd, QByteArray& firstLine, qsizetype lineLimit, bool& lineDone)
{
    // One fixed buffer: a fresh array per chunk would be an allocation for each piece of a flood.
    char buffer[4096];
    for (int chunk = 0; chunk < kChunksPerDrain; ++chunk) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0)
            return false;
        if (got < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        for (ssize_t i = 0; i < got && !lineDone; ++i) {
            if (buffer[i] == '\n' || firstLine.size() >= lineLimit)
                lineDone = true;
            else
                firstLine.append(buffer[i]);
        }
    }
    return true;
}

} // namespace

namespace {

Outcome runOnce(const QString& program, const QStringList& arguments, const Limits& limits, qsizetype lineLimit)
{
    Outcome outcome;
    // A negative limit leaves no time for its part, like zero (qBound asserts on a range
    // that ends below its start).
    const qint64 startMs = qMax(0, limits.startTimeoutMs);
    const qint64 finishMs = qMax(0, limits.finishTimeoutMs);
    const QDeadlineTimer whole(startMs + finishMs);

    const QByteArray file = QFile::encodeName(program);
    std::vector<QByteArray> words{file};
    words.reserve(arguments.size() + 1);
    for (const QString& argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    Fd inRead, inWrite, outRead, outWrite, statusRead, statusWrite;
    if (!makePipe(inRead, inWrite) || !makePipe(outRead, outWrite) || !makePipe(statusRead, statusWrite))
        return outcome;
    const pid_t pid = ::fork();
    if (pid < 0)
        return outcome;
    if (pid == 0)
        childSide(file, argv.data(), inRead.get(), outWrite.get(), statusWrite.get(), limits.beforeExec);
    ::setpgid(pid, pid);  // as the child does, whichever comes first; it fails once exec is done
    outcome.pid = pid;
    inRead.close();
    outWrite.close();
    statusWrite.close();

    // Started: the exec closed the status pipe. Not started: the child wrote its errno.
    const QDeadlineTimer startBy(qBound(qint64(0), whole.remainingTime(), startMs));
    bool started = false;
    for (bool answered = false; !answered;) {
        pollfd status{statusRead.get(), POLLIN, 0};
        const int ready = ::poll(&status, 1, msLeft(startBy));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        int error = 0;
        const ssize_t got = ::read(statusRead.get(), &error, sizeof error);
        if (got < 0 && errno == EINTR)
            continue;
        started = got == 0;
        answered = true;
    }
    int waitStatus = 0;
    if (!started) {
        killGroup(pid);  // not reaped yet, so the id is still this child's
        outcome.reaped = reapBy(pid, whole, waitStatus);
        if (!outcome.reaped)
            handedOff().add(pid);
        return outcome;
    }

    // Running: read until it ends, within the run's share of the limit.
    ::fcntl(outRead.get(), F_SETFL, ::fcntl(outRead.get(), F_GETFL) | O_NONBLOCK);
    const qint64 reapShare = qMin(qint64(kReapShareMs), finishMs / 5);
    // A negative time would make a deadline that never comes.
    const QDeadlineTimer runBy(qBound(qint64(0), whole.remainingTime() - reapShare, finishMs));
    bool lineDone = false;
    bool ended = false;
    for (bool open = true; open && !ended && !runBy.hasExpired();) {
        pollfd output{outRead.get(), POLLIN, 0};
        if (::poll(&output, 1, qMin(kExitCheckMs, msLeft(runBy))) > 0)
            open = drain(outRead.get(), outcome.firstLine, lineLimit, lineDone);
        const pid_t got = ::waitpid(pid, &waitStatus, WNOHANG);
        ended = got == pid || (got < 0 && errno == ECHILD);
        if (got < 0 && errno == ECHILD)
            waitStatus = -1;
    }
    // The output closed: the end follows within microseconds, unless it closed it on purpose.
    if (!ended)
        ended = reapBy(pid, runBy, waitStatus);
    if (!ended) {
        killGroup(pid);
        outcome.end = Outcome::End::TimedOut;
        outcome.reaped = reapBy(pid, whole, waitStatus);
        if (!outcome.reaped)
            handedOff().add(pid);
        return outcome;
    }
    drain(outRead.get(), outcome.firstLine, lineLimit, lineDone);
    outcome.end = Outcome::End::Finished;
    outcome.normalExit = waitStatus != -1 && WIFEXITED(waitStatus);
    outcome.exitCode = waitStatus == -1 ? -1 : WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : WTERMSIG(waitStatus);
    return outcome;
}

} // namespace

Outcome run(const QString& program, const QStringList& arguments, const Limits& limits, qsizetype lineLimit)
{
    handedOff().sweep();
    Outcome outcome = runOnce(program, arguments, limits, lineLimit);
    // A child handed off before this probe has had its time to end by now.
    handedOff().sweep();
    return outcome;
}

} // namespace ProbeProcess
