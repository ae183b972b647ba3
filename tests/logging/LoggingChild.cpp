// A process of its own for the logging tests that cannot run inside the test process:
// one that ends with a fatal message, the many-threads stress run and a disk that fills up.
//
//   logging_child PLUGIN DATA_DIR fatal TEXT
//   logging_child PLUGIN DATA_DIR stress THREADS PER_THREAD SWITCH_CYCLES [delete-midway]
//   logging_child PLUGIN DATA_DIR disk-full FILLER
//
// Stress: each thread emits PER_THREAD info messages "t<thread> m<number> <payload>"
// while the main thread switches logging off and on SWITCH_CYCLES times, spread over the
// run; with cycles, thread 0 also sends close requests now and then. With delete-midway
// the plugin object is deleted while the threads are halfway through.
//
// Disk full: logs "before", fills the disk holding the logs with FILLER, logs "during 0"
// to "during 299", removes FILLER, logs "after 0000" to "after 1000" and then ends itself
// with SIGKILL, as a crash would, without closing anything.
#include "LoggingInterface.h"

#include <QCoreApplication>
#include <QFile>
#include <QPluginLoader>
#include <QThread>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr char kPayload[] = "abcdefghijklmnopqrstuvwxyz-0123456789-ABCDEFGHIJKLMNOPQRSTUVWXYZ";

int stress(QPluginLoader& loader, int threads, int perThread, int cycles, bool deleteMidway)
{
    auto* log = qobject_cast<LoggingInterface*>(loader.instance());
    std::atomic<int> emitted{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                qInfo("t%d m%06d %s", t, i, kPayload);
                emitted.fetch_add(1, std::memory_order_relaxed);
                if (cycles > 0 && t == 0 && i % 997 == 500)
                    qCritical("LOG_CLOSE");
            }
        });
    }

    // Spread the switch calls over the run by the progress of the workers, not by time.
    const int total = threads * perThread;
    const int calls = 2 * cycles;
    for (int k = 0; k < calls; ++k) {
        const int due = int(qint64(total) * (k + 1) / (calls + 1));
        while (emitted.load(std::memory_order_relaxed) < due)
            QThread::yieldCurrentThread();
        log->switchLogging(k % 2 == 1);
    }
    if (deleteMidway) {
        while (emitted.load(std::memory_order_relaxed) < total / 2)
            QThread::yieldCurrentThread();
        delete loader.instance();
    }
    for (std::thread& w : workers)
        w.join();
    return 0;
}

int diskFull(const QString& filler)
{
    qInfo("before");
    QFile file(filler);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        std::fprintf(stderr, "logging_child: cannot create %s\n", qPrintable(filler));
        return 1;
    }
    const QByteArray block(4096, 'x');
    while (file.write(block) == block.size()) {
    }
    file.close();
    for (int i = 0; i < 300; ++i)
        qInfo("during %d", i);
    if (!QFile::remove(filler)) {
        std::fprintf(stderr, "logging_child: cannot remove %s\n", qPrintable(filler));
        return 1;
    }
    for (int i = 0; i <= 1000; ++i)
        qInfo("after %04d", i);
    std::raise(SIGKILL);
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: logging_child PLUGIN DATA_DIR fatal TEXT | stress THREADS PER_THREAD CYCLES\n");
        return 2;
    }
    QPluginLoader loader(args.at(1));
    auto* log = qobject_cast<LoggingInterface*>(loader.instance());
    if (!log) {
        std::fprintf(stderr, "logging_child: %s\n", qPrintable(loader.errorString()));
        return 1;
    }
    log->install(args.at(2), QStringLiteral("child.ini"));

    const QString mode = args.at(3);
    if (mode == QLatin1String("fatal") && args.size() == 5) {
        qFatal("%s", qUtf8Printable(args.at(4)));
        return 0;  // not reached: Qt ends the process after the handler
    }
    if (mode == QLatin1String("stress") && (args.size() == 7 || args.size() == 8)) {
        const bool deleteMidway = args.size() == 8 && args.at(7) == QLatin1String("delete-midway");
        const int rc = stress(loader, args.at(4).toInt(), args.at(5).toInt(), args.at(6).toInt(), deleteMidway);
        // Ends as the host does when it unloads the plugin: the object goes while logging.
        delete loader.instance();
        return rc;
    }
    if (mode == QLatin1String("disk-full") && args.size() == 5)
        return diskFull(args.at(4));
    std::fprintf(stderr, "logging_child: bad arguments\n");
    return 2;
}
