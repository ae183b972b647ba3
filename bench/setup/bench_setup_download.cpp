// Download of large files from a loopback server: throughput against curl on the same
// server in the same run, and how far resident memory rises during our download.
#include "BenchSupport.h"
#include "HttpTransfer.h"
#include "InstallLog.h"
#include "SendfileHttpServer.h"
#include "StatusSink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace NodeSetup;

namespace {

class CountingStatus : public StatusSink
{
public:
    void setStatus(const QString&, double) override { ++calls; }
    void setIndeterminate(const QString&) override {}
    qint64 calls = 0;
};

bool makeFile(const QString& path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < block.size(); ++i)
        block[i] = char(i * 131 + 7);
    for (qint64 written = 0; written < bytes; written += block.size())
        file.write(block);
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Files live in memory (/dev/shm) where there is one, so that the disk's write-back
    // does not swamp what is measured: the transfer and the writing of the file.
    const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm/plm-bench-XXXXXX")
                                                                          : QDir::tempPath() + QStringLiteral("/plm-bench-XXXXXX");
    QTemporaryDir dir(base);
    std::printf("files in %s\n", qPrintable(dir.path()));
    const QString curl = QStringLiteral("/usr/bin/curl");
    if (!QFile::exists(curl)) {
        std::printf("curl not found; no baseline\n");
        return 1;
    }
    bool allWithin = true;
    std::printf("medians of 5 interleaved runs each\n%-8s %12s %12s %8s %14s\n", "size", "ours MiB/s", "curl MiB/s", "ratio", "peak RSS growth MiB");
    for (const qint64 sizeMiB : {64LL, 512LL}) {
        const qint64 bytes = sizeMiB * 1024 * 1024;
        const QString source = dir.filePath(QStringLiteral("source.bin"));
        makeFile(source, bytes);
        SendfileHttpServer server(source);
        const QString url = QStringLiteral("http://127.0.0.1:%1/node-v24.11.1.pkg").arg(server.port());
        const QString target = dir.filePath(QStringLiteral("node-v24.11.1.pkg"));
        // Interleaved, so that both see the same state of the disk's write-back.
        const int runs = 5;
        const InstallLog log(dir.filePath(QStringLiteral("install.txt")));
        CountingStatus status;
        qint64 growth = 0;
        std::vector<double> curlTimes, ourTimes;
        for (int run = 0; run < runs; ++run) {
            curlTimes.push_back(BenchSupport::medianSeconds(1, [&] {
                QProcess::execute(curl, {QStringLiteral("-s"), QStringLiteral("-o"), target, url});
            }));
            QFile::remove(target);
            ourTimes.push_back(BenchSupport::medianSeconds(1, [&] {
                // On a thread of its own, as the pipeline runs it.
                BenchSupport::resetPeakResident();
                const qint64 before = BenchSupport::residentBytes();
                QThread* worker = QThread::create([&] { download(QUrl(url), target, log, status); });
                worker->start();
                worker->wait();
                delete worker;
                growth = std::max(growth, BenchSupport::peakResidentBytes() - before);
            }));
            if (QFileInfo(target).size() != bytes)
                std::printf("size mismatch\n");
            QFile::remove(target);
        }
        std::sort(curlTimes.begin(), curlTimes.end());
        std::sort(ourTimes.begin(), ourTimes.end());
        const double curlSeconds = curlTimes[runs / 2];
        const double oursSeconds = ourTimes[runs / 2];

        const double ours = double(sizeMiB) / oursSeconds;
        const double theirs = double(sizeMiB) / curlSeconds;
        const double ratio = ours / theirs;
        std::printf("%-8s %12.0f %12.0f %8.2f %14.1f\n", qPrintable(QStringLiteral("%1 MiB").arg(sizeMiB)), ours, theirs,
                    ratio, BenchSupport::mib(growth));
        allWithin = allWithin && ratio >= 0.9 && BenchSupport::mib(growth) <= 32;
        QFile::remove(source);
    }
    std::printf("goal: ratio >= 0.90 and growth <= 32 MiB at every size: %s\n", allWithin ? "met" : "NOT met");
    return 0;
}
