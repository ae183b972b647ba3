// The built NodeSetup program's verified dry run of a 512 MiB package from a loopback
// sendfile server, against curl alone fetching the same package (and, for comparison,
// curl followed by sha256sum), in interleaved rounds. Each side's fixed costs (start-up,
// index page, checksum list, signature checks, window) are taken out by subtracting the
// same run of a 64 KiB package in the same round, so the figures are those of the bytes
// themselves. Memory growth is NodeSetup's peak resident size over that of the small run.
//
// NodeSetup checks the package's signature with the fixed programs /usr/sbin/pkgutil and
// /usr/sbin/spctl: the benchmark runs itself again in a private mount namespace where the
// stand-ins of tests/fixtures/package-signature answer for a signed, notarized package.
//   bench_setup_download [ROUNDS [OTHER_NODESETUP]]
// ROUNDS defaults to 5; OTHER_NODESETUP, another build of the program (an earlier one, say),
// is measured in the same rounds too.
#include "SendfileHttpServer.h"
#include "SetupConstants.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <sys/resource.h>

namespace {

const QString kPackage = QStringLiteral("node-v24.11.1.pkg");
const QString kCurl = QStringLiteral("/usr/bin/curl");
const QString kSha256sum = QStringLiteral("/usr/bin/sha256sum");
const char* const kInsideVariable = "PLM_BENCH_WITH_STAND_INS";
constexpr qint64 kSmallBytes = 64 * 1024;
constexpr qint64 kLargeBytes = qint64(512) * 1024 * 1024;
constexpr int kRunLimitMs = 5 * 60 * 1000;  // a single run; far more than any takes

double mib(qint64 bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A distribution folder with an index page, a package of this size and its checksum list.
struct Mirror
{
    QString url;       // of the folder, ending in '/'
    QByteArray digest; // the package's SHA-256, hex
};

Mirror makeMirror(const QString& root, const QString& name, qint64 bytes, int port)
{
    const QString folder = root + QLatin1Char('/') + name + QStringLiteral("/dist/latest-v24.x");
    QDir().mkpath(folder);
    QFile package(folder + QLatin1Char('/') + kPackage);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (package.open(QIODevice::WriteOnly)) {
        QByteArray block(int(qMin<qint64>(bytes, 1024 * 1024)), Qt::Uninitialized);
        for (qsizetype i = 0; i < block.size(); ++i)
            block[i] = char(i * 131 + 7);
        for (qint64 written = 0; written < bytes; written += block.size()) {
            package.write(block);
            hash.addData(block);
        }
    }
    const QByteArray digest = hash.result().toHex();
    writeFile(folder + QStringLiteral("/index.html"), "<a href=\"" + kPackage.toUtf8() + "\">" + kPackage.toUtf8() + "</a>\n");
    writeFile(folder + QStringLiteral("/SHASUMS256.txt"), digest + "  " + kPackage.toUtf8() + '\n');
    return {QStringLiteral("http://127.0.0.1:%1/%2/dist/latest-v24.x/").arg(port).arg(name), digest};
}

// The processor time of this program's children that have ended, in seconds.
double childrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// This process's own processor time: mostly the sendfile server's thread, which does the
// sending side of the loopback transfer and so shares the machine with the client measured.
double ownCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The wall and processor time of one run, and what it left to check.
struct Run
{
    double seconds = 0;
    double cpuSeconds = 0;    // user and system, all of its processes
    qint64 peakResident = 0;  // bytes, NodeSetup only
    QString failure;          // empty when the run did what it should
};

// Runs program to its end; the time includes its start-up.
Run timeProgram(const QString& program, const QStringList& arguments)
{
    Run run;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const double cpuBefore = childrenCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(kRunLimitMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        run.failure = program + QStringLiteral(" failed: ") + process.errorString();
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    run.cpuSeconds = childrenCpuSeconds() - cpuBefore;
    return run;
}

Run curlAlone(const Mirror& mirror, const QString& target)
{
    Run run = timeProgram(kCurl, {QStringLiteral("-s"), QStringLiteral("-o"), target, mirror.url + kPackage});
    QFile::remove(target);
    return run;
}

Run curlThenSha256sum(const Mirror& mirror, const QString& target)
{
    const double cpuBefore = childrenCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    Run run = timeProgram(kCurl, {QStringLiteral("-s"), QStringLiteral("-o"), target, mirror.url + kPackage});
    QProcess sum;
    sum.start(kSha256sum, {target});
    if (!sum.waitForFinished(kRunLimitMs) || !sum.readAllStandardOutput().startsWith(mirror.digest))
        run.failure = QStringLiteral("sha256sum did not confirm the package");
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    run.cpuSeconds = childrenCpuSeconds() - cpuBefore;
    QFile::remove(target);
    return run;
}

qint64 peakResidentOf(qint64 pid)
{
    const QByteArray status = readFile(QStringLiteral("/proc/%1/status").arg(pid));
    for (const QByteArray& line : status.split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

// The peak once the program has settled. A quick run can log its outcome while its window
// is still drawing its first frame (fonts, the alert): a peak read at once would then be
// too low for the small run and the growth of the large one too high.
qint64 settledPeakResidentOf(qint64 pid)
{
    constexpr int kStepMs = 100;
    constexpr int kSteadySteps = 3;
    constexpr int kLimitMs = 5000;
    qint64 peak = peakResidentOf(pid);
    QElapsedTimer waited;
    waited.start();
    for (int steady = 0; steady < kSteadySteps && waited.elapsed() < kLimitMs;) {
        QThread::msleep(kStepMs);
        const qint64 now = peakResidentOf(pid);
        steady = now == peak ? steady + 1 : 0;
        peak = now;
    }
    return peak;
}

// NodeSetup's dry run from its start until its outcome entry is in the install log. The
// program then waits for its alert to be dismissed; nobody is there to do that, so it is
// stopped once its peak resident size has been read.
Run nodeSetupDryRun(const QString& program, const Mirror& mirror, const QString& work)
{
    const QString log = work + QStringLiteral("/logs/install.txt");
    const QString temp = work + QStringLiteral("/tmp");
    QFile::remove(log);
    QDir().mkpath(temp);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("TMPDIR"), temp);
    environment.insert(QStringLiteral("HOME"), work);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), work);
    process.setProcessEnvironment(environment);
    // Its outcome is read from the log; the platform plugin's remarks are not wanted.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    const QStringList arguments{QStringLiteral("--dry-run"), QStringLiteral("--no-reopen"), QStringLiteral("--base-url"),
                                mirror.url, QStringLiteral("--log"), log};

    // Woken by the system when the log folder or the log changes, so that this process
    // takes no processor time from the one it measures.
    const QString logFolder = QFileInfo(log).path();
    QDir().mkpath(logFolder);
    QFileSystemWatcher watcher({logFolder});
    QEventLoop loop;
    QByteArray entries;
    bool ended = false;
    const auto look = [&] {
        if (!watcher.files().contains(log) && QFile::exists(log))
            watcher.addPath(log);
        entries = readFile(log);
        ended = entries.contains("Node.js installer dry run completed.") || entries.contains("Node.js installation failed.");
        if (ended)
            loop.quit();
    };
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, look);
    QObject::connect(&watcher, &QFileSystemWatcher::fileChanged, &loop, look);
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kRunLimitMs, &loop, &QEventLoop::quit);

    Run run;
    const double cpuBefore = childrenCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    loop.exec();
    if (!ended)
        run.failure = QStringLiteral("NodeSetup ended or stalled before its outcome was logged");
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    run.peakResident = settledPeakResidentOf(process.processId());
    process.kill();
    process.waitForFinished(kRunLimitMs);
    run.cpuSeconds = childrenCpuSeconds() - cpuBefore;
    if (run.failure.isEmpty() && !entries.contains("Node.js installer dry run completed."))
        run.failure = QStringLiteral("the dry run failed: ") + QString::fromUtf8(entries.mid(entries.lastIndexOf("Node.js installation failed.")));
    else if (run.failure.isEmpty() && !entries.contains("Verified SHA-256 of " + kPackage.toUtf8() + ": " + mirror.digest))
        run.failure = QStringLiteral("the log holds no verified SHA-256 of the package");
    const QStringList left = QDir(temp).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    if (!left.isEmpty())
        run.failure += QStringLiteral(" (the run left behind: %1)").arg(left.join(QStringLiteral(", ")));
    return run;
}

// Runs this program again inside a private mount namespace with the signature stand-ins
// laid over /usr/sbin; returns its exit status.
int runWithStandIns(const QStringList& arguments)
{
    QTemporaryDir stage;
    const QString sbin = stage.filePath(QStringLiteral("usr/sbin"));
    const QString fixtures = QStringLiteral(PLM_TEST_FIXTURES "/package-signature/");
    if (!QDir().mkpath(sbin) || !QFile::copy(fixtures + QStringLiteral("pkgutil"), sbin + QStringLiteral("/pkgutil"))
        || !QFile::copy(fixtures + QStringLiteral("spctl"), sbin + QStringLiteral("/spctl"))
        || !writeFile(sbin + QStringLiteral("/signature-publisher"), NodeSetup::SetupConstants::expectedPackagePublisher().toUtf8())) {
        std::printf("cannot lay out the signature stand-ins in %s\n", qPrintable(stage.path()));
        return 1;
    }
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"), QStringLiteral("true")});
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0) {
        std::printf("unshare -m is not permitted here, so NodeSetup finds no pkgutil and refuses every package; "
                    "run this benchmark as root\n");
        return 1;
    }
    QProcess inside;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kInsideVariable), QStringLiteral("1"));
    inside.setProcessEnvironment(environment);
    inside.setProcessChannelMode(QProcess::ForwardedChannels);
    inside.start(QStringLiteral("/bin/sh"), QStringList{QStringLiteral(PLM_SOURCE_DIR "/scripts/test-tools/with-stand-ins.sh"), stage.path(),
                                                        QCoreApplication::applicationFilePath()}
                                                 + arguments);
    if (!inside.waitForFinished(60 * 60 * 1000))
        return 1;
    return inside.exitCode();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (!qEnvironmentVariableIsSet(kInsideVariable))
        return runWithStandIns(arguments);
    const int rounds = arguments.isEmpty() ? 5 : qMax(1, arguments.first().toInt());
    if (!QFile::exists(kCurl) || !QFile::exists(kSha256sum)) {
        std::printf("curl or sha256sum not found; no baseline\n");
        return 1;
    }

    // Files live in memory (/dev/shm) where there is one, so that the disk's write-back
    // does not swamp what is measured: the transfer, the writing and the hashing.
    const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm/plm-bench-XXXXXX")
                                                                          : QDir::tempPath() + QStringLiteral("/plm-bench-XXXXXX");
    QTemporaryDir dir(base);
    const QString mirrorRoot = dir.filePath(QStringLiteral("mirror"));
    const QString work = dir.filePath(QStringLiteral("work"));
    const QString target = dir.filePath(QStringLiteral("curl-") + kPackage);
    QDir().mkpath(work);
    SendfileHttpServer server(mirrorRoot);
    const Mirror small = makeMirror(mirrorRoot, QStringLiteral("small"), kSmallBytes, server.port());
    const Mirror large = makeMirror(mirrorRoot, QStringLiteral("large"), kLargeBytes, server.port());
    std::printf("files in %s; load average %s", qPrintable(dir.path()), readFile(QStringLiteral("/proc/loadavg")).constData());

    // Per round: each way's times for the large package less those for the small one.
    struct Way
    {
        Way(const char* name, std::function<Run(const Mirror&)> run) : name(name), run(std::move(run)) {}
        const char* name;
        std::function<Run(const Mirror&)> run;
        std::vector<double> seconds, cpuSeconds, serverCpuSeconds;
        qint64 growth = -1;  // peak resident size over the small run's; NodeSetup only
    };
    std::vector<Way> ways{
        {"curl alone", [&](const Mirror& m) { return curlAlone(m, target); }},
        {"curl + sha256sum", [&](const Mirror& m) { return curlThenSha256sum(m, target); }},
        {"NodeSetup dry run", [&](const Mirror& m) { return nodeSetupDryRun(QStringLiteral(NODESETUP_EXE), m, work); }},
    };
    if (arguments.size() > 1)
        ways.emplace_back("other NodeSetup", [&](const Mirror& m) { return nodeSetupDryRun(arguments[1], m, work); });
    for (int round = 0; round < rounds; ++round) {
        // Interleaved, so that every way sees the same state of the machine.
        std::printf("round %d:", round + 1);
        for (Way& way : ways) {
            const double ownAtStart = ownCpuSeconds();
            const Run smallRun = way.run(small);
            const double ownBetween = ownCpuSeconds();
            const Run largeRun = way.run(large);
            way.serverCpuSeconds.push_back((ownCpuSeconds() - ownBetween) - (ownBetween - ownAtStart));
            for (const Run* run : {&smallRun, &largeRun}) {
                if (!run->failure.isEmpty()) {
                    std::printf("\n%s: a run failed: %s\n", way.name, qPrintable(run->failure));
                    return 1;
                }
            }
            way.seconds.push_back(largeRun.seconds - smallRun.seconds);
            way.cpuSeconds.push_back(largeRun.cpuSeconds - smallRun.cpuSeconds);
            std::printf("  %s %.3f s", way.name, way.seconds.back());
            if (largeRun.peakResident > 0 && smallRun.peakResident > 0) {
                const qint64 growth = largeRun.peakResident - smallRun.peakResident;
                way.growth = std::max(way.growth, growth);
                std::printf(" (+%.1f MiB)", mib(growth));
            }
        }
        std::printf("\n");
        std::fflush(stdout);
    }

    const double bytes = mib(kLargeBytes - kSmallBytes);
    const double curlSeconds = median(ways.front().seconds);
    std::printf("\n%d interleaved rounds, medians; 512 MiB run less 64 KiB run (start-up taken out)\n", rounds);
    std::printf("%-20s %8s %8s %10s %14s %22s\n", "", "wall s", "MiB/s", "cpu s", "server cpu s", "curl alone s / wall s");
    for (const Way& way : ways) {
        const double seconds = median(way.seconds);
        std::printf("%-20s %8.3f %8.0f %10.3f %14.3f %22.2f\n", way.name, seconds, bytes / seconds, median(way.cpuSeconds),
                    median(way.serverCpuSeconds), curlSeconds / seconds);
    }
    for (const Way& way : ways) {
        if (way.growth >= 0)
            std::printf("%s: peak resident growth over the 64 KiB run %.1f MiB (largest of the rounds)\n", way.name, mib(way.growth));
    }
    const Way& ours = ways[2];
    // With every core busy, no run can end before its own and the server's processor time,
    // spread over all cores, is spent: the best ratio this machine allows for that much work.
    const int cores = std::max(1, QThread::idealThreadCount());
    const double floorSeconds = (median(ours.cpuSeconds) + median(ours.serverCpuSeconds)) / cores;
    std::printf("NodeSetup's processor time and the server's over %d cores: at least %.3f s, at best %.2f of curl alone\n",
                cores, floorSeconds, curlSeconds / floorSeconds);
    const bool met = curlSeconds / median(ours.seconds) >= 0.9 && mib(ours.growth) <= 32;
    std::printf("goal: NodeSetup at >= 0.90 of curl alone, growth <= 32 MiB: %s\n", met ? "met" : "NOT met");
    return 0;
}
