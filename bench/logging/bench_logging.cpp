// Messages per second through the installed logging handler, against a baseline that
// writes the same lines with plain write calls (one per line and destination, so the same
// per-line flushes) to the same two destinations: the log folder and standard output.
//
//   bench_logging [MESSAGES]      standard output goes to a file beside the logs while measuring
#include "LoggingInterface.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPluginLoader>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRepeats = 5;
constexpr char kText[] = "download 42: fetched chunk %d of 5000 (65536 bytes) from 127.0.0.1";

// Runs body(thread, count) on `threads` threads, `total` messages in all; returns messages/s.
template <class Body>
double messagesPerSecond(int threads, int total, Body body)
{
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] { body(t, total / threads); });
    for (std::thread& w : workers)
        w.join();
    return (total / threads * threads) / (double(timer.nsecsElapsed()) / 1e9);
}

// The baseline: what the handler does for an info message, in plain C.
struct PlainLogger
{
    int fd = -1;
    std::mutex mutex;

    void log(int n)
    {
        char text[128];
        std::snprintf(text, sizeof text, kText, n);
        const std::lock_guard<std::mutex> lock(mutex);
        timespec now;
        ::clock_gettime(CLOCK_REALTIME, &now);
        tm local;
        ::localtime_r(&now.tv_sec, &local);
        char line[192];
        const int len = std::snprintf(line, sizeof line, "D: %s [%02d:%02d:%03d]\n", text, local.tm_min, local.tm_sec,
                                      int(now.tv_nsec / 1000000));
        if (::write(fd, line, size_t(len)) < 0 || ::write(STDOUT_FILENO, line, size_t(len)) < 0)
            std::abort();
    }
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int total = argc > 1 ? std::max(8, std::atoi(argv[1])) : 200000;
    QTemporaryDir tmp;
    if (!tmp.isValid())
        return 1;
    const QString appData = tmp.filePath(QStringLiteral("Bench"));

    QPluginLoader loader(QStringLiteral(JOURNAL_PLUGIN_PATH));
    auto* logging = qobject_cast<LoggingInterface*>(loader.instance());
    if (!logging) {
        std::fprintf(stderr, "bench_logging: %s\n", qPrintable(loader.errorString()));
        return 1;
    }

    // Standard output goes to a file while measuring; the figures go to the real one.
    std::fflush(stdout);
    const int realStdout = ::dup(STDOUT_FILENO);
    const QByteArray consoleFile = QFile::encodeName(tmp.filePath(QStringLiteral("console.txt")));
    const int console = ::open(consoleFile.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (realStdout < 0 || console < 0 || ::dup2(console, STDOUT_FILENO) < 0)
        return 1;
    ::close(console);

    logging->install(appData, QStringLiteral("bench.ini"));
    PlainLogger plain;
    const QByteArray plainFile = QFile::encodeName(appData + QStringLiteral("/logs/plain.txt"));
    plain.fd = ::open(plainFile.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (plain.fd < 0)
        return 1;

    const auto viaHandler = [](int, int count) {
        for (int i = 0; i < count; ++i)
            qInfo(kText, i);
    };
    const auto viaPlain = [&plain](int, int count) {
        for (int i = 0; i < count; ++i)
            plain.log(i);
    };
    // Handler and baseline take turns, so a change in the machine's load hits both alike.
    double handler1 = 0, plain1 = 0, handler8 = 0, plain8 = 0;
    for (int i = 0; i < kRepeats; ++i) {
        handler1 = std::max(handler1, messagesPerSecond(1, total, viaHandler));
        plain1 = std::max(plain1, messagesPerSecond(1, total, viaPlain));
        handler8 = std::max(handler8, messagesPerSecond(8, total, viaHandler));
        plain8 = std::max(plain8, messagesPerSecond(8, total, viaPlain));
    }
    logging->close();
    ::close(plain.fd);

    std::fflush(stdout);
    ::dup2(realStdout, STDOUT_FILENO);
    ::close(realStdout);

    std::printf("logging handler throughput, %d info messages per run, best of %d runs\n", total, kRepeats);
    std::printf("destinations: a log file and standard output (a file), one flush per line each\n");
    std::printf("%-10s %16s %16s %8s\n", "threads", "handler msg/s", "baseline msg/s", "ratio");
    std::printf("%-10d %16.0f %16.0f %8.2f\n", 1, handler1, plain1, handler1 / plain1);
    std::printf("%-10d %16.0f %16.0f %8.2f\n", 8, handler8, plain8, handler8 / plain8);
    std::printf("goal: ratio with one thread at least 0.80: %s\n", handler1 / plain1 >= 0.8 ? "met" : "NOT met");
    return 0;
}
