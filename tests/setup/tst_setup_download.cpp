#include "HttpTransfer.h"
#include "InstallLog.h"
#include "LocalHttpServer.h"
#include "LogReader.h"
#include "NodeMirror.h"
#include "PackageChecksum.h"
#include "RecordingStatus.h"
#include "SetupErrors.h"
#include "TestMain.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace NodeSetup;

namespace {

QByteArray patternBody(qsizetype size)
{
    QByteArray body(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        body[i] = char((i * 7 + i / 251) & 0xff);
    return body;
}

LocalHttpServer::Route route(const QByteArray& body)
{
    return NodeMirror::fileRoute(body);
}

} // namespace

class TestSetupDownload : public QObject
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
        const QByteArray body = patternBody(3 * 1024 * 1024 + 17);
        LocalHttpServer::Route r = route(body);
        r.chunkDelayMs = 1;  // many progress reports
        server.setRoute(QStringLiteral("/dist/node-v24.11.1.pkg"), r);
        const InstallLog log(m_dir.filePath(QStringLiteral("logs/install.txt")));
        log.prepareLog();
        RecordingStatus status;
        const QUrl url = server.url(QStringLiteral("/dist/node-v24.11.1.pkg"));

        download(url, destination(), log, status);

        QCOMPARE(NodeMirror::readFile(destination()), body);
        QCOMPARE(readLogMessages(log.path()), (QStringList{QStringLiteral("Downloading installer: ") + url.toString(),
                                                           QStringLiteral("Downloaded installer to: ") + destination()}));
        const auto calls = status.calls();
        QVERIFY(calls.size() >= 3);
        double previous = 10;
        for (const auto& call : calls) {
            QVERIFY(!call.indeterminate);
            QVERIFY(call.percent >= previous && call.percent <= 80);
            previous = call.percent;
            const int whole = int((call.percent - 10) / 70 * 100 + 1e-9);
            QCOMPARE(call.text, QStringLiteral("Downloading Node.js installer... %1%").arg(whole));
        }
        QCOMPARE(calls.last().text, QStringLiteral("Downloading Node.js installer... 100%"));
        QCOMPARE(calls.last().percent, 80.0);
        QCOMPARE(folderEntries(), QStringList{QStringLiteral("node-v24.11.1.pkg")});
        QCOMPARE(QFile::permissions(destination()) & (QFile::ReadOther | QFile::WriteOther | QFile::WriteGroup),
                 QFile::Permissions());
    }

    void unknownLengthGivesNoProgressAndSucceeds()
    {
        LocalHttpServer server;
        const QByteArray body = patternBody(300 * 1024);
        LocalHttpServer::Route r = route(body);
        r.sendContentLength = false;
        server.setRoute(QStringLiteral("/p.pkg"), r);
        const InstallLog log(m_dir.filePath(QStringLiteral("install.txt")));
        RecordingStatus status;
        download(server.url(QStringLiteral("/p.pkg")), destination(), log, status);
        QCOMPARE(NodeMirror::readFile(destination()), body);
        QVERIFY(status.calls().isEmpty());
        QCOMPARE(readLogMessages(log.path()).size(), 2);
    }

    void existingFileIsReplaced()
    {
        QFile old(destination());
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(5000, 'o'));
        old.close();
        LocalHttpServer server;
        server.setRoute(QStringLiteral("/p.pkg"), route("new"));
        RecordingStatus status;
        download(server.url(QStringLiteral("/p.pkg")), destination(), InstallLog(m_dir.filePath(QStringLiteral("l.txt"))), status);
        QCOMPARE(NodeMirror::readFile(destination()), QByteArray("new"));
    }

    void followsAnOrdinaryRedirect()
    {
        LocalHttpServer server;
        LocalHttpServer::Route moved;
        moved.status = 302;
        moved.redirectTo = "/real.pkg";
        server.setRoute(QStringLiteral("/p.pkg"), moved);
        server.setRoute(QStringLiteral("/real.pkg"), route("payload"));
        RecordingStatus status;
        download(server.url(QStringLiteral("/p.pkg")), destination(), InstallLog(m_dir.filePath(QStringLiteral("l.txt"))), status);
        QCOMPARE(NodeMirror::readFile(destination()), QByteArray("payload"));
    }

    void faults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");  // a start of the description; %1 is the URL
        QTest::newRow("404") << "404" << "The server answered 404 for %1.";
        QTest::newRow("500") << "500" << "The server answered 500 for %1.";
        QTest::newRow("dropped mid-body") << "drop" << "";
        // Qt reports an early close itself only at times; the length check covers the rest.
        QTest::newRow("shorter than announced") << "short" << "";
        QTest::newRow("redirect loop") << "loop" << "";
        QTest::newRow("connection refused") << "refused" << "";
    }

    void faults()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        auto server = std::make_unique<LocalHttpServer>();
        LocalHttpServer::Route r = route(patternBody(400000));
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

        const InstallLog log(m_dir.filePath(QStringLiteral("install.txt")));
        RecordingStatus status;
        try {
            download(url, destination(), log, status);
            QFAIL("the download succeeded");
        } catch (const SetupError& error) {
            QVERIFY(!error.description().isEmpty());
            if (!message.isEmpty())
                QCOMPARE(error.description(), message.contains(QLatin1String("%1")) ? message.arg(url.toString()) : message);
        }
        QCOMPARE(readLogMessages(log.path()), QStringList{QStringLiteral("Downloading installer: ") + url.toString()});
        // Neither the package nor a part-file is left behind.
        QCOMPARE(folderEntries(), QStringList{QStringLiteral("install.txt")});
    }

    void destinationFolderMissing()
    {
        LocalHttpServer server;
        server.setRoute(QStringLiteral("/p.pkg"), route("x"));
        RecordingStatus status;
        const InstallLog log(m_dir.filePath(QStringLiteral("install.txt")));
        QVERIFY_THROWS_EXCEPTION(PlatformError, download(server.url(QStringLiteral("/p.pkg")), m_dir.filePath(QStringLiteral("no/such/p.pkg")), log, status));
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

    void packageChecksum_data()
    {
        QTest::addColumn<QString>("listKind");
        QTest::addColumn<QString>("message");  // "" for success
        QTest::newRow("matches") << "good" << "";
        QTest::newRow("mismatch") << "wrong" << "The downloaded installer node-v24.11.1.pkg does not match its published checksum.";
        QTest::newRow("not listed") << "other" << "The checksum list does not name node-v24.11.1.pkg, so the installer was not trusted.";
        QTest::newRow("no list") << "missing"
                                 << "The checksum list for the installer could not be read, so the installer was not trusted. The server answered 404 for %1.";
    }

    void packageChecksum()
    {
        QFETCH(QString, listKind);
        QFETCH(QString, message);
        const QByteArray package = NodeMirror::readFile(QStringLiteral(PLM_TEST_FIXTURES "/node-mirror/dist/latest-v24.x/node-v24.11.1.pkg"));
        QFile file(destination());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(package);
        file.close();

        LocalHttpServer server;
        if (listKind == QLatin1String("good"))
            server.setRoute(QStringLiteral("/d/SHASUMS256.txt"), route(NodeMirror::checksumLine("x", "a.pkg") + NodeMirror::checksumLine(package, "node-v24.11.1.pkg")));
        else if (listKind == QLatin1String("wrong"))
            server.setRoute(QStringLiteral("/d/SHASUMS256.txt"), route(NodeMirror::checksumLine(package + "!", "node-v24.11.1.pkg")));
        else if (listKind == QLatin1String("other"))
            server.setRoute(QStringLiteral("/d/SHASUMS256.txt"), route(NodeMirror::checksumLine(package, "node-v24.11.0.pkg")));
        const InstallLog log(m_dir.filePath(QStringLiteral("install.txt")));
        const QUrl directory = server.url(QStringLiteral("/d/"));
        try {
            verifyPackageChecksum(directory, QStringLiteral("node-v24.11.1.pkg"), destination(), log);
            QVERIFY(message.isEmpty());
            QCOMPARE(readLogMessages(log.path()),
                     QStringList{QStringLiteral("Verified SHA-256 of node-v24.11.1.pkg: ") + QString::fromLatin1(NodeMirror::checksumLine(package, "").left(64))});
            QVERIFY(QFile::exists(destination()));
        } catch (const RuntimeError& error) {
            const QString listUrl = server.url(QStringLiteral("/d/SHASUMS256.txt")).toString();
            QCOMPARE(error.message(), message.contains(QLatin1String("%1")) ? message.arg(listUrl) : message);
            QVERIFY(!QFile::exists(destination()));
            QVERIFY(!QFile::exists(log.path()));
        }
        QCOMPARE(server.requests(), QStringList{QStringLiteral("/d/SHASUMS256.txt")});
    }

    void fixtureChecksumListNamesTheFixturePackage()
    {
        const QString root = QStringLiteral(PLM_TEST_FIXTURES "/node-mirror/dist/latest-v24.x/");
        QCOMPARE(checksumFor(NodeMirror::readFile(root + QStringLiteral("SHASUMS256.txt")), "node-v24.11.1.pkg").value_or(""),
                 sha256OfFile(root + QStringLiteral("node-v24.11.1.pkg")));
    }
};

PLM_TEST_MAIN(TestSetupDownload)
#include "tst_setup_download.moc"
