// The first availableRuntime() with a real Node.js on the search path, against starting
// that same Node.js with --version directly, in the same run; and the cost of a cached call.
#include "RuntimeJSInterface.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPluginLoader>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double directStartMs(const QString& node)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(node, {QStringLiteral("--version")}, QIODevice::ReadWrite);
    p.waitForStarted(2000);
    p.waitForFinished(5000);
    return t.nsecsElapsed() / 1e6;
}

// One fresh load of the library, so that the call below is a real first call.
double firstCallMs(const QString& expected, bool& ok)
{
    QPluginLoader loader(QStringLiteral(NODEPROBE_PATH));
    loader.setLoadHints(QLibrary::LoadHints());  // allow a real unload between rounds
    auto* runtime = qobject_cast<RuntimeJSInterface*>(loader.instance());
    if (!runtime) {
        ok = false;
        return 0;
    }
    QElapsedTimer t;
    t.start();
    const QString answer = runtime->availableRuntime();
    const double ms = t.nsecsElapsed() / 1e6;
    ok = ok && answer == expected;
    loader.unload();
    return ms;
}

void quietHandler(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) {
        std::fprintf(stderr, "bench_runtime_probe: no node on the search path\n");
        return 1;
    }
    qInstallMessageHandler(quietHandler);  // the probe's log lines are not part of the cost
    constexpr int kRounds = 21;
    std::vector<double> direct, first;
    bool ok = true;
    directStartMs(node);  // warm the file cache once for both
    for (int i = 0; i < kRounds; ++i) {  // interleaved, so drift hits both alike
        direct.push_back(directStartMs(node));
        first.push_back(firstCallMs(node, ok));
    }
    if (!ok) {
        std::fprintf(stderr, "bench_runtime_probe: the plugin did not answer %s\n", qPrintable(node));
        return 1;
    }

    QPluginLoader loader(QStringLiteral(NODEPROBE_PATH));
    auto* runtime = qobject_cast<RuntimeJSInterface*>(loader.instance());
    runtime->availableRuntime();
    constexpr int kCalls = 2'000'000;
    qsizetype sink = 0;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kCalls; ++i)
        sink += runtime->availableRuntime().size();
    const double cachedNs = double(t.nsecsElapsed()) / kCalls;

    const double d = median(direct), f = median(first);
    std::printf("node: %s\n", qPrintable(node));
    std::printf("direct 'node --version' start to finish: median %.2f ms (%d rounds)\n", d, kRounds);
    std::printf("first availableRuntime():                median %.2f ms\n", f);
    std::printf("ratio first call / direct start:         %.3f (goal <= 1.15)\n", f / d);
    std::printf("cached availableRuntime():               %.1f ns per call (goal < 1000 ns)%s\n", cachedNs,
                sink ? "" : " ");
    return 0;
}
