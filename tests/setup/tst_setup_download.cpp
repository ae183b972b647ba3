#include "ContentRange.h"
#include "HttpTransfer.h"
#include "InstallPipeline.h"
#include "LocalHttpServer.h"
#include "NodeMirror.h"
#include "PackageChecksum.h"
#include "SetupErrors.h"
#include "Sha256.h"
#include "TestCertificate.h"
#include "TestFiles.h"
#include "TestMain.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

using namespace NodeSetup;

namespace {

LocalHttpServer::Route route(const QByteArray& body)
{
    return NodeMirror::fileRoute(body);
}

QByteArray sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Records the fractions a download reports.
struct Fractions
{
    QList<double> seen;
    ProgressHandler handler()
    {
        return [this](double fraction) { seen.append(fraction); };
    }
};

} // namespace

class SetupDownloadTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString destination() const { return m_dir.filePath(QStringLiteral("node-v24.11.1.pkg")); }
    QStringList folderEntries() const
    {
        return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

private slots:
    void init()
    {
        for (const QString& name : folderEntries())
            QFile::remove(m_dir.filePath(name));
    }

    void progressTexts_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("percent");
        QTest::newRow("start") << 0.0 << "Downloading Node.js installer... 0%" << 10.0;
        QTest::newRow("half") << 0.5 << "Downloading Node.js installer... 50%" << 45.0;
        QTest::newRow("99.9") << 0.999 << "Downloading Node.js installer... 99%" << 79.93;
        QTest::newRow("complete") << 1.0 << "Downloading Node.js installer... 100%" << 80.0;
        QTest::newRow("more than announced") << 1.5 << "Downloading Node.js installer... 150%" << 115.0;
    }

    void progressTexts()
    {
        QFETCH(double, fraction);
        QFETCH(QString, text);
        QFETCH(double, percent);
        const DownloadProgressStatus status = downloadProgressStatus(fraction);
        QCOMPARE(status.text, text);
        QVERIFY(qAbs(status.percent - percent) < 1e-9);
    }

    void downloadWithKnownLength()
    {
        LocalHttpServer server;
        const QByteArray body = TestFiles::pattern(3 * 1024 * 1024 + 17);
        LocalHttpServer::Route r = route(body);
        r.chunkDelayMs = 1;  // many progress reports
        server.setRoute(QStringLiteral("/dist/node-v24.11.1.pkg"), r);
        Fractions fractions;
        const QUrl url = server.url(QStringLiteral("/dist/node-v24.11.1.pkg"));

        const DownloadedFile file = download(url, destination(), fractions.handler());

        QCOMPARE(TestFiles::read(destination()), body);
        QCOMPARE(file.bytes, body.size());
        QCOMPARE(file.sha256, sha256Hex(body));  // hashed on the way, of the very bytes on disk
        QVERIFY(fractions.seen.size() >= 3);
        for (qsizetype i = 1; i < fractions.seen.size(); ++i)
            QVERIFY(fractions.seen[i] > fractions.seen[i - 1]);
        QCOMPARE(fractions.seen.last(), 1.0);
        QCOMPARE(folderEntries(), QStringList{QStringLiteral("node-v24.11.1.pkg")});
        QCOMPARE(QFile::permissions(destination()) & (QFile::ReadOther | QFile::WriteOther | QFile::WriteGroup),
                 QFile::Permissions());
    }

    void unknownLengthGivesNoProgressAndSucceeds()
    {
        LocalHttpServer server;
        const QByteArray body = TestFiles::pattern(300 * 1024);
        LocalHttpServer::Route r = route(body);
        r.sendContentLength = false;
        server.setRoute(QStringLiteral("/p.pkg"), r);
        Fractions fractions;
        const DownloadedFile file = download(server.url(QStringLiteral("/p.pkg")), destination(), fractions.handler());
        QCOMPARE(TestFiles::read(destination()), body);
        QCOMPARE(file.sha256, sha256Hex(body));
        QVERIFY(fractions.seen.isEmpty());
    }

    void existingFileIsReplaced()
    {
        QVERIFY(TestFiles::write(destination(), QByteArray(5000, 'o')));
        LocalHttpServer server;
        server.setRoute(QStringLiteral("/p.pkg"), route("new"));
        download(server.url(QStringLiteral("/p.pkg")), destination(), {});
        QCOMPARE(TestFiles::read(destination()), QByteArray("new"));
    }

    void followsAnOrdinaryRedirect()
    {
        LocalHttpServer server;
        LocalHttpServer::Route moved;
        moved.status = 302;
        moved.redirectTo = "/real.pkg";
        server.setRoute(QStringLiteral("/p.pkg"), moved);
        server.setRoute(QStringLiteral("/real.pkg"), route("payload"));
        download(server.url(QStringLiteral("/p.pkg")), destination(), {});
        QCOMPARE(TestFiles::read(destination()), QByteArray("payload"));
    }

    void contentRange_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QString>("parsed");  // "first-last/total", "" when refused
        QTest::addColumn<qint64>("written");
        QTest::addColumn<qint64>("askedLast");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<bool>("continues");
        QTest::newRow("first slice") << QByteArray("bytes 0-8388607/20000000") << "0-8388607/20000000" << qint64(0) << qint64(8388607) << qint64(20000000) << true;
        QTest::newRow("last slice, shorter than asked") << QByteArray("bytes 16777216-19999999/20000000") << "16777216-19999999/20000000" << qint64(16777216) << qint64(25165823) << qint64(20000000) << true;
        QTest::newRow("unit in capitals, blanks around") << QByteArray(" Bytes 0-9/10 ") << "0-9/10" << qint64(0) << qint64(9) << qint64(10) << true;
        QTest::newRow("one byte") << QByteArray("bytes 0-0/1") << "0-0/1" << qint64(0) << qint64(0) << qint64(1) << true;
        QTest::newRow("wrong start") << QByteArray("bytes 5-9/100") << "5-9/100" << qint64(0) << qint64(9) << qint64(100) << false;
        QTest::newRow("wrong total") << QByteArray("bytes 0-9/101") << "0-9/101" << qint64(0) << qint64(9) << qint64(100) << false;
        QTest::newRow("more than asked") << QByteArray("bytes 0-20/100") << "0-20/100" << qint64(0) << qint64(9) << qint64(100) << false;
        QTest::newRow("18 digits") << QByteArray("bytes 0-9/999999999999999999") << "0-9/999999999999999999" << qint64(0) << qint64(9) << qint64(999999999999999999) << true;
        QTest::newRow("huge total") << QByteArray("bytes 0-9/99999999999999999999") << "" << qint64(0) << qint64(9) << qint64(100) << false;
        QTest::newRow("huge end") << QByteArray("bytes 0-99999999999999999999/100") << "" << qint64(0) << qint64(9) << qint64(100) << false;
        QTest::newRow("end at the total") << QByteArray("bytes 0-100/100") << "" << qint64(0) << qint64(9) << qint64(100) << false;
        QTest::newRow("end before start") << QByteArray("bytes 9-0/100") << "" << qint64(0) << qint64(9) << qint64(100) << false;
        QTest::newRow("unknown total") << QByteArray("bytes 0-9/*") << "" << qint64(0) << qint64(9) << qint64(100) << false;
        QTest::newRow("unsatisfiable form") << QByteArray("bytes */100") << "" << qint64(0) << qint64(9) << qint64(100) << false;
        QTest::newRow("other unit") << QByteArray("items 0-9/100") << "" << qint64(0) << qint64(9) << qint64(100) << false;
        QTest::newRow("signed") << QByteArray("bytes +0-9/100") << "" << qint64(0) << qint64(9) << qint64(100) << false;
        QTest::newRow("blanks inside") << QByteArray("bytes 0 - 9/100") << "" << qint64(0) << qint64(9) << qint64(100) << false;
        QTest::newRow("trailing text") << QByteArray("bytes 0-9/100x") << "" << qint64(0) << qint64(9) << qint64(100) << false;
        QTest::newRow("two dashes") << QByteArray("bytes 0-9-1/100") << "" << qint64(0) << qint64(9) << qint64(100) << false;
        QTest::newRow("missing") << QByteArray() << "" << qint64(0) << qint64(9) << qint64(100) << false;
    }

    void contentRange()
    {
        QFETCH(QByteArray, header);
        QFETCH(QString, parsed);
        QFETCH(qint64, written);
        QFETCH(qint64, askedLast);
        QFETCH(qint64, total);
        QFETCH(bool, continues);
        const std::optional<ContentRange> range = parseContentRange(header);
        QCOMPARE(range ? QStringLiteral("%1-%2/%3").arg(range->first).arg(range->last).arg(range->total) : QString(), parsed);
        QCOMPARE(range && continuesDownload(*range, written, askedLast, total), continues);
    }

    // A package larger than two slices from a server that answers ranges, also when the
    // file changes between slices or the server names another slice than asked.
    void rangedDownloads_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");  // "" for a download that succeeds; %1 is the URL
        QTest::addColumn<int>("requests");     // how many the server received
        const QString changed = QStringLiteral("The installer package at %1 changed on the server during the download, so it was stopped.");
        QTest::newRow("slices") << "slices" << "" << 3;
        QTest::newRow("slices after a redirect") << "redirect" << "" << 4;
        QTest::newRow("server ignores Range") << "ignores" << "" << 1;
        QTest::newRow("changed, ETag") << "etag" << changed << 2;
        QTest::newRow("changed, Last-Modified") << "modified" << changed << 2;
        QTest::newRow("changed, other length") << "length" << changed << 2;
        // Each slice well within the limit, all of them not: the limit is the whole download's.
        QTest::newRow("deadline over all slices")
            << "deadline" << "Fetching the installer package from %1 took longer than its limit of 2.5 seconds, so it was stopped." << 3;
        QTest::newRow("206 with a wrong Content-Range")
            << "wrong" << "The server at %1 answered the request for bytes 0-8388607 of the installer package with Content-Range \"bytes 5-8388612/17825797\", so the download was stopped." << 1;
    }

    void rangedDownloads()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QFETCH(int, requests);
        LocalHttpServer server;
        const QByteArray body = TestFiles::pattern(2 * kDownloadSliceBytes + kDownloadReadBufferBytes + 5);
        LocalHttpServer::Route r = route(body);
        r.servesRanges = kind != QLatin1String("ignores");
        LocalHttpServer::Route replaced = route(QByteArray(body).replace(0, 1, "!"));
        replaced.servesRanges = true;
        if (kind == QLatin1String("etag")) {
            r.etag = "\"v1\"";
            replaced.etag = "\"v2\"";
        } else if (kind == QLatin1String("modified")) {
            r.lastModified = "Mon, 04 Jan 2027 10:00:00 GMT";
            replaced.lastModified = "Mon, 04 Jan 2027 10:05:00 GMT";
        } else if (kind == QLatin1String("length")) {
            replaced.body += "longer";
        } else if (kind == QLatin1String("wrong")) {
            r.contentRange = "bytes 5-8388612/17825797";
        }
        const bool changes = kind == QLatin1String("etag") || kind == QLatin1String("modified") || kind == QLatin1String("length");
        if (changes)  // after the first slice has been asked for
            r.onRequest = [&server, replaced] { server.setRoute(QStringLiteral("/real.pkg"), replaced); };
        TransferLimits limits{SetupConstants::kNoDataTimeLimitMs, SetupConstants::kPackageDeadlineMs};
        if (kind == QLatin1String("deadline")) {
            r.onRequest = [] { QThread::msleep(1000); };
            limits.deadlineMs = 2500;
        }
        server.setRoute(QStringLiteral("/real.pkg"), r);
        LocalHttpServer::Route moved;
        moved.status = 302;
        moved.redirectTo = "/real.pkg";
        server.setRoute(QStringLiteral("/p.pkg"), moved);
        const QUrl url = server.url(kind == QLatin1String("redirect") ? QStringLiteral("/p.pkg") : QStringLiteral("/real.pkg"));
        Fractions fractions;

        try {
            const DownloadedFile file = download(url, destination(), fractions.handler(), limits);
            QVERIFY2(message.isEmpty(), "the download succeeded");
            QCOMPARE(file.bytes, body.size());
            QCOMPARE(file.sha256, sha256Hex(body));
            QVERIFY(TestFiles::read(destination()) == body);
            for (qsizetype i = 1; i < fractions.seen.size(); ++i)
                QVERIFY(fractions.seen[i] > fractions.seen[i - 1]);
            QCOMPARE(fractions.seen.last(), 1.0);
        } catch (const SetupError& error) {
            QCOMPARE(error.description(), message.arg(url.toString()));
            QCOMPARE(folderEntries(), QStringList());
        }
        QCOMPARE(server.requests().size(), requests);
    }

    // Qt refuses a redirect from HTTPS to plain HTTP, so a download that began protected
    // never goes on unprotected, in slices or whole.
    void redirectFromHttpsToPlainHttpIsRefused()
    {
        const QTemporaryDir scratch;
        const TestCertificate certificate(scratch.path());
        QVERIFY2(certificate.error().isEmpty(), qPrintable(certificate.error()));
        const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = before;
        trusting.addCaCertificates(certificate.certificatePath());
        QSslConfiguration::setDefaultConfiguration(trusting);
        LocalHttpServer plain;
        LocalHttpServer::Route r = route("payload");
        r.servesRanges = true;
        plain.setRoute(QStringLiteral("/real.pkg"), r);
        LocalHttpServer secure(certificate.serverConfiguration());
        LocalHttpServer::Route moved;
        moved.status = 302;
        moved.redirectTo = plain.url(QStringLiteral("/real.pkg")).toEncoded();
        secure.setRoute(QStringLiteral("/p.pkg"), moved);
        const QUrl url = secure.url(QStringLiteral("/p.pkg"));

        QString description;
        try {
            download(url, destination(), {});
        } catch (const SetupError& error) {
            description = error.description();
        }
        QSslConfiguration::setDefaultConfiguration(before);
        QVERIFY2(description.startsWith(QStringLiteral("Fetching the installer package from %1 failed: ").arg(url.toString())),
                 qPrintable(description));
        QCOMPARE(secure.requests(), QStringList{QStringLiteral("/p.pkg")});
        QCOMPARE(plain.requests(), QStringList());
        QCOMPARE(folderEntries(), QStringList());
    }

    void faults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");  // the description, or its start when it ends in ": "; %1 is the URL
        QTest::newRow("404") << "404" << "The server answered 404 for %1.";
        QTest::newRow("500") << "500" << "The server answered 500 for %1.";
        QTest::newRow("dropped mid-body") << "drop" << "";
        // Qt reports an early close itself only at times; the length check covers the rest.
        QTest::newRow("shorter than announced") << "short" << "";
        // Qt's own text names the cause; ours what was fetched and from where.
        QTest::newRow("redirect loop") << "loop" << "Fetching the installer package from %1 failed: ";
        QTest::newRow("connection refused") << "refused" << "Fetching the installer package from %1 failed: Connection refused";
    }

    void faults()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        auto server = std::make_unique<LocalHttpServer>();
        LocalHttpServer::Route r = route(TestFiles::pattern(400000));
        if (fault == QLatin1String("404") || fault == QLatin1String("500")) {
            r.status = fault.toInt();
            r.body = "<html>error page</html>";
        } else if (fault == QLatin1String("drop")) {
            r.dropAfterHeaders = true;
        } else if (fault == QLatin1String("short")) {
            r.sendOnlyBytes = 100000;
        } else if (fault == QLatin1String("loop")) {
            r.status = 301;
            r.redirectTo = "/other.pkg";
            LocalHttpServer::Route back = r;
            back.redirectTo = "/p.pkg";
            server->setRoute(QStringLiteral("/other.pkg"), back);
        }
        server->setRoute(QStringLiteral("/p.pkg"), r);
        const QUrl url = server->url(QStringLiteral("/p.pkg"));
        if (fault == QLatin1String("refused"))
            server.reset();

        try {
            download(url, destination(), {});
            QFAIL("the download succeeded");
        } catch (const SetupError& error) {
            QVERIFY(!error.description().isEmpty());
            const QString expected = message.contains(QLatin1String("%1")) ? message.arg(url.toString()) : message;
            if (expected.endsWith(QLatin1String(": ")))
                QVERIFY2(error.description().startsWith(expected), qPrintable(error.description()));
            else if (!expected.isEmpty())
                QCOMPARE(error.description(), expected);
        }
        // Neither the package nor a part-file is left behind.
        QCOMPARE(folderEntries(), QStringList());
    }

    void destinationFolderMissing()
    {
        LocalHttpServer server;
        server.setRoute(QStringLiteral("/p.pkg"), route("x"));
        QVERIFY_THROWS_EXCEPTION(PlatformError, download(server.url(QStringLiteral("/p.pkg")), m_dir.filePath(QStringLiteral("no/such/p.pkg")), {}));
        QVERIFY(server.requests().isEmpty());  // fails before asking the server
    }

    void checksumList_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray a(64, 'a');
        const QByteArray upper = QByteArray(63, 'B') + 'c';
        QTest::newRow("found") << QByteArray("1111111111111111111111111111111111111111111111111111111111111111  other.pkg\n" + a + "  n.pkg\n") << QByteArray("n.pkg") << a;
        QTest::newRow("upper case digits") << QByteArray(upper + "  n.pkg") << QByteArray("n.pkg") << upper.toLower();
        QTest::newRow("CR LF and binary marker") << QByteArray(a + " *n.pkg\r\n") << QByteArray("n.pkg") << a;
        QTest::newRow("first line counts") << QByteArray(a + "  n.pkg\n" + QByteArray(64, 'b') + "  n.pkg\n") << QByteArray("n.pkg") << a;
        QTest::newRow("name must match whole") << QByteArray(a + "  n.pkg.asc\n" + a + "  xn.pkg\n") << QByteArray("n.pkg") << QByteArray();
        QTest::newRow("one blank") << QByteArray(a + " n.pkg\n") << QByteArray("n.pkg") << QByteArray();
        QTest::newRow("short digest") << QByteArray(QByteArray(63, 'a') + "  n.pkg\n") << QByteArray("n.pkg") << QByteArray();
        QTest::newRow("not hex") << QByteArray(QByteArray(63, 'a') + "g  n.pkg\n") << QByteArray("n.pkg") << QByteArray();
        QTest::newRow("trailing blank") << QByteArray(a + "  n.pkg \n") << QByteArray("n.pkg") << QByteArray();
        QTest::newRow("empty list") << QByteArray() << QByteArray("n.pkg") << QByteArray();
        QTest::newRow("empty name") << QByteArray(a + "  \n") << QByteArray() << QByteArray();
    }

    void checksumList()
    {
        QFETCH(QByteArray, list);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, expected);
        QCOMPARE(checksumFor(list, name).value_or(QByteArray()), expected);
    }

    void publishedChecksum_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QString>("message");  // "" when the package is trusted
        const QByteArray package = "package bytes";
        const QByteArray good = NodeMirror::checksumLine("x", "a.pkg") + NodeMirror::checksumLine(package, "node-v24.11.1.pkg");
        QTest::newRow("matches") << good << "";
        QTest::newRow("matches in upper case") << good.toUpper().replace("NODE-V24.11.1.PKG", "node-v24.11.1.pkg") << "";
        QTest::newRow("mismatch") << NodeMirror::checksumLine(package + "!", "node-v24.11.1.pkg")
                                  << "The downloaded installer node-v24.11.1.pkg does not match its published checksum.";
        QTest::newRow("not listed") << NodeMirror::checksumLine(package, "node-v24.11.0.pkg")
                                    << "The checksum list does not name node-v24.11.1.pkg, so the installer was not trusted.";
    }

    void publishedChecksum()
    {
        QFETCH(QByteArray, list);
        QFETCH(QString, message);
        try {
            requirePublishedChecksum(list, QStringLiteral("node-v24.11.1.pkg"), sha256Hex("package bytes"));
            QVERIFY(message.isEmpty());
        } catch (const RuntimeError& error) {
            QCOMPARE(error.message(), message);
        }
    }

    // The platform library's digest, fed in uneven pieces, against Qt's.
    void sha256InPieces_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("piece");
        QTest::newRow("nothing") << QByteArray() << 1;
        QTest::newRow("abc") << QByteArray("abc") << 1;
        QTest::newRow("one block and a byte") << QByteArray(65, 'q') << 64;
        QTest::newRow("3 MiB in odd pieces") << TestFiles::pattern(3 * 1024 * 1024 + 5) << 65537;
    }

    void sha256InPieces()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, piece);
        Sha256 hash;
        for (qsizetype at = 0; at < bytes.size(); at += piece)
            hash.addData(QByteArrayView(bytes).sliced(at, qMin<qsizetype>(piece, bytes.size() - at)));
        QCOMPARE(hash.hexResult(), sha256Hex(bytes));
    }

    void fixtureChecksumListNamesTheFixturePackage()
    {
        const QString root = QStringLiteral(PLM_TEST_FIXTURES "/node-mirror/dist/latest-v24.x/");
        QCOMPARE(checksumFor(TestFiles::read(root + QStringLiteral("SHASUMS256.txt")), "node-v24.11.1.pkg").value_or(""),
                 sha256Hex(TestFiles::read(root + QStringLiteral("node-v24.11.1.pkg"))));
    }
};

PLM_TEST_MAIN(SetupDownloadTest)
#include "tst_setup_download.moc"
