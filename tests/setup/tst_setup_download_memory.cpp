// A download whose writing falls behind the network keeps a bounded amount of the body in
// memory, also after the server redirected it, from a server that offers HTTP/2, and over
// plain HTTP when Qt learns the read limit late: this process's peak resident size over a
// transfer of many times the bound, while the progress handler stands for a slow disk.
#include "Http2Proxy.h"
#include "HttpTransfer.h"
#include "LocalHttpServer.h"
#include "NodeMirror.h"
#include "TestCertificate.h"
#include "TestMain.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <memory>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace NodeSetup;

namespace {

constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kBodyBytes = 160 * kMiB;

// The peak resident size since the last reset, from /proc; -1 where there is none.
qint64 peakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

// Gives what earlier rows freed back to the system first, so that their leftovers do not
// hide this row's growth.
bool resetPeakResident()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

constexpr bool underAddressSanitizer()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

// Whether the server at url answers a client that may use HTTP/2 over it.
bool answersOverHttp2(const QUrl& url)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, true);
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    loop.exec();
    return reply->isFinished() && reply->error() == QNetworkReply::NoError
           && reply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool();
}

} // namespace

class SetupDownloadMemoryTest : public QObject
{
    Q_OBJECT

private slots:
    void slowWritingHoldsABoundedPartOfTheBody_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("https");
        QTest::addColumn<bool>("lateLimit");
        QTest::newRow("straight") << "/real.pkg" << false << false;
        QTest::newRow("after a redirect") << "/p.pkg" << false << false;
        // Over plain HTTP the downloading thread pauses after every request has started, so
        // that Qt's reading thread takes each answer in before it learns the read limit; a
        // server that answers ranges keeps that to a slice.
        QTest::newRow("limit always late, slices") << "/real.pkg" << false << true;
        // A server that offers HTTP/2 as well, as most do over HTTPS.
        QTest::newRow("HTTPS, HTTP/2 offered") << "/real.pkg" << true << false;
        QTest::newRow("HTTPS, HTTP/2 offered, after a redirect") << "/p.pkg" << true << false;
    }

    void slowWritingHoldsABoundedPartOfTheBody()
    {
        QFETCH(QString, path);
        QFETCH(bool, https);
        QFETCH(bool, lateLimit);
        if (underAddressSanitizer())
            QSKIP("AddressSanitizer keeps freed memory in quarantine, so resident sizes say nothing here");
        if (!resetPeakResident() || peakResidentBytes() < 0)
            QSKIP("this system has no /proc/self/clear_refs or VmHWM to read a peak resident size from");

        QObject downloadingThread;  // outlives the server, whose route calls on it
        LocalHttpServer server;
        QByteArray body(kBodyBytes, Qt::Uninitialized);
        for (qsizetype i = 0; i < body.size(); i += 4096)
            body[i] = char(i / 4096);  // every page of the server's copy resident before measuring
        // When the body is asked for, the downloading thread is kept from its events for a
        // second, as on a busy machine: whatever Qt's reading thread holds until it learns the
        // limit piles up meanwhile.
        LocalHttpServer::Route real = NodeMirror::fileRoute(body);
        real.onRequest = [&downloadingThread] {
            QMetaObject::invokeMethod(&downloadingThread, [] { QThread::msleep(1000); }, Qt::QueuedConnection);
        };
        TransferHooks hooks;
        if (lateLimit) {
            real.onRequest = {};
            real.servesRanges = true;
            hooks.afterRequestStarted = [] { QThread::msleep(50); };
        }
        server.setRoute(QStringLiteral("/real.pkg"), real);
        server.setRoute(QStringLiteral("/small"), NodeMirror::fileRoute("small"));
        LocalHttpServer::Route moved;
        moved.status = 302;
        moved.redirectTo = "/real.pkg";
        server.setRoute(QStringLiteral("/p.pkg"), moved);
        QTemporaryDir dir;
        QUrl url = server.url(path);
        std::unique_ptr<TestCertificate> certificate;
        std::unique_ptr<Http2Proxy> proxy;
        if (https) {
            certificate = std::make_unique<TestCertificate>(dir.path());
            QVERIFY2(certificate->error().isEmpty(), qPrintable(certificate->error()));
            QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
            trusting.addCaCertificates(certificate->certificatePath());
            QSslConfiguration::setDefaultConfiguration(trusting);
            proxy = std::make_unique<Http2Proxy>(server.port(), *certificate);
            QVERIFY2(proxy->error().isEmpty(), qPrintable(proxy->error()));
            QVERIFY2(answersOverHttp2(proxy->url(QStringLiteral("/small"))),
                     "the HTTPS server does not offer HTTP/2, so this row shows nothing about it");
            url = proxy->url(path);
        }
        const QString destination = dir.filePath(QStringLiteral("node-v24.11.1.pkg"));

        QVERIFY(resetPeakResident());
        const qint64 before = peakResidentBytes();
        // A disk that writes 48 MiB a second, far behind the network. Short limits, so that a
        // stalled transfer fails the row instead of the test's time.
        constexpr qint64 kDiskBytesPerSecond = 48 * kMiB;
        double written = 0;
        const auto slowDisk = [&written](double fraction) {
            const double bytes = (fraction - written) * double(kBodyBytes);
            written = fraction;
            QThread::usleep(static_cast<unsigned long>(bytes * 1e6 / double(kDiskBytesPerSecond)));
        };
        const DownloadedFile file = download(url, destination, slowDisk, TransferLimits{15000, 120000},
                                             SetupConstants::kPackageByteLimit, hooks);
        const qint64 growth = peakResidentBytes() - before;

        QCOMPARE(file.bytes, kBodyBytes);
        qInfo("peak resident growth %.1f MiB while %lld MiB went through", double(growth) / double(kMiB), kBodyBytes / kMiB);
        // The hash's ring and what Qt may hold, with room for the allocator and TLS: far
        // below what holding the body would take.
        QVERIFY2(growth < 32 * kMiB, qPrintable(QStringLiteral("grew by %1 MiB").arg(double(growth) / double(kMiB))));
        if (lateLimit)
            QCOMPARE(server.requests().size(), kBodyBytes / kDownloadSliceBytes);
    }
};

PLM_TEST_MAIN(SetupDownloadMemoryTest)
#include "tst_setup_download_memory.moc"
