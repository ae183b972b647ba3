// A verified dry run of a large package from a loopback server (index page, package,
// checksum list, with the package hashed while it is written), against "curl -o" followed
// by "sha256sum" of the same file, in the same run; and how far resident memory rises
// during the dry run, at two package sizes.
#include "BenchSupport.h"
#include "InstallLog.h"
#include "InstallPipeline.h"
#include "Options.h"
#include "SetupConstants.h"
#include "SetupErrors.h"
#include "SendfileHttpServer.h"
#include "StatusSink.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace NodeSetup;

namespace {

// The signature checks answer as macOS does for the project's signed, notarized package:
// there is no pkgutil or spctl here, and they are not what this measures.
ProcessResult signedPackageAnswer(const QString& program, const QStringList& arguments, int timeLimitMs)
{
    const QString package = QFileInfo(arguments.last()).fileName();
    // pkgutil --expand lays out the package's Node.js component; xmllint is the real one.
    if (program == ProgramPaths().pkgutil && arguments.first() == QLatin1String("--expand")) {
        const QString component = arguments.last() + QStringLiteral("/node-v24.11.1.pkg");
        QFile info(component + QStringLiteral("/PackageInfo"));
        const bool laidOut = QDir().mkpath(component) && info.open(QIODevice::WriteOnly)
                          && info.write("<pkg-info identifier=\"org.nodejs.node.pkg\" version=\"v24.11.1\"/>\n") > 0;
        return {laidOut ? 0 : 1, QString()};
    }
    if (program == ProgramPaths().xmllint)
        return runProcess(program, arguments, timeLimitMs);
    if (program == ProgramPaths().pkgutil) {
        return {0, QStringLiteral("Package \"%1\":\n"
                                  "   Status: signed by a developer certificate issued by Apple for distribution\n"
                                  "   Certificate Chain:\n"
                                  "    1. %2\n"
                                  "    2. Developer ID Certification Authority\n"
                                  "    3. Apple Root CA\n")
                       .arg(package, SetupConstants::expectedPackagePublisher())};
    }
    if (program == ProgramPaths().spctl)
        return {0, package + QStringLiteral(": accepted\nsource=Notarized Developer ID\n")};
    return {127, QStringLiteral("not a program of the dry run")};
}

class CountingStatus : public StatusSink
{
public:
    void setStatus(const QString&, double) override { ++calls; }
    void setIndeterminate(const QString&) override {}
    qint64 calls = 0;
};

const QString kPackage = QStringLiteral("node-v24.11.1.pkg");

// Writes the package and returns its SHA-256 in hex.
QByteArray makePackage(const QString& path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < block.size(); ++i)
        block[i] = char(i * 131 + 7);
    for (qint64 written = 0; written < bytes; written += block.size()) {
        file.write(block);
        hash.addData(block);
    }
    return hash.result().toHex();
}

bool writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Files live in memory (/dev/shm) where there is one, so that the disk's write-back
    // does not swamp what is measured: the transfer, the writing and the hashing.
    const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm/plm-bench-XXXXXX")
                                                                          : QDir::tempPath() + QStringLiteral("/plm-bench-XXXXXX");
    QTemporaryDir dir(base);
    std::printf("files in %s\n", qPrintable(dir.path()));
    const QString curl = QStringLiteral("/usr/bin/curl");
    const QString sha256sum = QStringLiteral("/usr/bin/sha256sum");
    if (!QFile::exists(curl) || !QFile::exists(sha256sum)) {
        std::printf("curl or sha256sum not found; no baseline\n");
        return 1;
    }
    const QString mirror = dir.filePath(QStringLiteral("mirror"));
    const QString folder = mirror + QStringLiteral("/dist/latest-v24.x");
    const QString temp = dir.filePath(QStringLiteral("tmp"));
    QDir().mkpath(folder);
    QDir().mkpath(temp);
    writeText(folder + QStringLiteral("/index.html"), "<a href=\"node-v24.11.1.pkg\">node-v24.11.1.pkg</a>\n");
    SendfileHttpServer server(mirror);
    const QString directory = QStringLiteral("http://127.0.0.1:%1/dist/latest-v24.x/").arg(server.port());
    const QString target = dir.filePath(QStringLiteral("curl-") + kPackage);

    bool allWithin = true;
    std::printf("medians of 3 interleaved runs each\n%-8s %14s %16s %8s %20s\n", "size", "dry run s",
                "curl+sha256sum s", "ratio", "peak RSS growth MiB");
    for (const qint64 sizeMiB : {64LL, 512LL}) {
        const QByteArray digest = makePackage(folder + QLatin1Char('/') + kPackage, sizeMiB * 1024 * 1024);
        writeText(folder + QStringLiteral("/SHASUMS256.txt"), digest + "  " + kPackage.toUtf8() + '\n');

        Options options;
        options.baseURL = directory;
        options.logPath = dir.filePath(QStringLiteral("install.txt"));
        options.dryRun = true;
        const InstallLog log(options.logPath);
        RunEnvironment environment;
        environment.temporaryDirectory = temp;
        environment.machineHardwareName = "x86_64";
        environment.run = signedPackageAnswer;

        const int runs = 3;
        qint64 growth = 0;
        bool verified = true;
        std::vector<double> baseline, ours;
        for (int run = 0; run < runs; ++run) {
            // Interleaved, so that both see the same state of the machine.
            baseline.push_back(BenchSupport::medianSeconds(1, [&] {
                QProcess::execute(curl, {QStringLiteral("-s"), QStringLiteral("-o"), target, directory + kPackage});
                QProcess sum;
                sum.start(sha256sum, {target});
                sum.waitForFinished(-1);
                verified = verified && sum.readAllStandardOutput().startsWith(digest);
            }));
            QFile::remove(target);
            ours.push_back(BenchSupport::medianSeconds(1, [&] {
                // On a thread of its own, as the helper runs it.
                BenchSupport::resetPeakResident();
                const qint64 before = BenchSupport::residentBytes();
                QThread* worker = QThread::create([&] {
                    CountingStatus status;
                    try {
                        InstallPipeline(options, log, status, environment).runInstall();
                    } catch (const SetupError& error) {
                        std::printf("dry run failed: %s\n", qPrintable(error.description()));
                        verified = false;
                    }
                });
                worker->start();
                worker->wait();
                delete worker;
                growth = std::max(growth, BenchSupport::peakResidentBytes() - before);
            }));
        }
        std::sort(baseline.begin(), baseline.end());
        std::sort(ours.begin(), ours.end());
        const double baselineSeconds = baseline[runs / 2];
        const double oursSeconds = ours[runs / 2];
        const double ratio = baselineSeconds / oursSeconds;
        std::printf("%-8s %14.3f %16.3f %8.2f %20.1f%s\n", qPrintable(QStringLiteral("%1 MiB").arg(sizeMiB)), oursSeconds,
                    baselineSeconds, ratio, BenchSupport::mib(growth), verified ? "" : "  (a run failed)");
        allWithin = allWithin && verified && ratio >= 1.5 && BenchSupport::mib(growth) <= 32;
        QFile::remove(folder + QLatin1Char('/') + kPackage);
    }
    std::printf("goal: ratio (curl+sha256sum time / dry run time) >= 1.5 and growth <= 32 MiB at every size: %s\n",
                allWithin ? "met" : "NOT met");
    return 0;
}
