#include "LocalHttpServer.h"
#include "TestMain.h"

#include <QAbstractSocket>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>

namespace {

struct RawAnswer
{
    QByteArray head;
    QByteArray body;
    bool closedCleanly = false;
};

// Sends one request by hand and reads until the server closes, so the test sees exactly
// what went over the wire.
RawAnswer exchange(const LocalHttpServer& server, const QByteArray& request)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    if (!socket.waitForConnected(5000))
        return {};
    socket.write(request);
    socket.waitForBytesWritten(5000);
    QByteArray all;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(10000))
        all += socket.readAll();
    all += socket.readAll();
    RawAnswer answer;
    answer.closedCleanly = socket.error() == QAbstractSocket::RemoteHostClosedError;
    const qsizetype end = all.indexOf("\r\n\r\n");
    answer.head = all.left(end + 2);
    answer.body = end < 0 ? QByteArray() : all.mid(end + 4);
    return answer;
}

QByteArray get(const QByteArray& path)
{
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

} // namespace

class LocalHttpServerTest : public QObject
{
    Q_OBJECT

private slots:
    void answers_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("statusLine");
        QTest::addColumn<QByteArray>("header");  // one header line expected in the head ("" none)
        QTest::addColumn<QByteArray>("absent");  // a header that must not be there ("" none)
        QTest::addColumn<QByteArray>("body");

        const QByteArray big(200 * 1024 + 3, 'b');
        QTest::newRow("route") << get("/file") << QByteArray("HTTP/1.1 200 OK") << QByteArray("Content-Length: 5") << QByteArray() << QByteArray("hello");
        QTest::newRow("query ignored") << get("/file?x=1") << QByteArray("HTTP/1.1 200 OK") << QByteArray() << QByteArray() << QByteArray("hello");
        QTest::newRow("unknown is 404") << get("/nope") << QByteArray("HTTP/1.1 404 Not Found") << QByteArray() << QByteArray() << QByteArray("not found");
        QTest::newRow("HEAD has no body") << QByteArray("HEAD /file HTTP/1.1\r\n\r\n") << QByteArray("HTTP/1.1 200 OK") << QByteArray("Content-Length: 5") << QByteArray() << QByteArray();
        QTest::newRow("big body in chunks") << get("/big") << QByteArray("HTTP/1.1 200 OK") << QByteArray("Content-Length: 204803") << QByteArray() << big;
        QTest::newRow("no length") << get("/nolength") << QByteArray("HTTP/1.1 200 OK") << QByteArray() << QByteArray("Content-Length") << QByteArray("abc");
        QTest::newRow("redirect") << get("/moved") << QByteArray("HTTP/1.1 302 Found") << QByteArray("Location: /file") << QByteArray() << QByteArray();
        QTest::newRow("error status") << get("/broken") << QByteArray("HTTP/1.1 500 Internal Server Error") << QByteArray() << QByteArray() << QByteArray("oops");
        QTest::newRow("shortened") << get("/short") << QByteArray("HTTP/1.1 200 OK") << QByteArray("Content-Length: 10") << QByteArray() << QByteArray("0123");
        QTest::newRow("head split over packets") << QByteArray("GET /fi") << QByteArray("HTTP/1.1 200 OK") << QByteArray() << QByteArray() << QByteArray("hello");
    }

    void answers()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, statusLine);
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, absent);
        QFETCH(QByteArray, body);

        LocalHttpServer server;
        LocalHttpServer::Route file;
        file.body = "hello";
        server.setRoute(QStringLiteral("/file"), file);
        LocalHttpServer::Route big;
        big.body = QByteArray(200 * 1024 + 3, 'b');
        big.chunkDelayMs = 2;
        server.setRoute(QStringLiteral("/big"), big);
        LocalHttpServer::Route noLength;
        noLength.body = "abc";
        noLength.sendContentLength = false;
        server.setRoute(QStringLiteral("/nolength"), noLength);
        LocalHttpServer::Route moved;
        moved.status = 302;
        moved.redirectTo = "/file";
        server.setRoute(QStringLiteral("/moved"), moved);
        LocalHttpServer::Route broken;
        broken.status = 500;
        broken.body = "oops";
        server.setRoute(QStringLiteral("/broken"), broken);
        LocalHttpServer::Route shortened;
        shortened.body = "0123456789";
        shortened.sendOnlyBytes = 4;
        server.setRoute(QStringLiteral("/short"), shortened);

        RawAnswer answer;
        if (request == "GET /fi") {
            // The request head arrives in two pieces.
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, server.port());
            QVERIFY(socket.waitForConnected(5000));
            socket.write("GET /fi");
            socket.waitForBytesWritten(5000);
            QTest::qWait(50);
            socket.write("le HTTP/1.1\r\nHost: x\r\n\r\n");
            QByteArray all;
            while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(10000))
                all += socket.readAll();
            all += socket.readAll();
            answer.head = all.left(all.indexOf("\r\n\r\n") + 2);
            answer.body = all.mid(all.indexOf("\r\n\r\n") + 4);
        } else {
            answer = exchange(server, request);
        }
        QVERIFY2(answer.head.startsWith(statusLine + "\r\n"), answer.head.constData());
        if (!header.isEmpty())
            QVERIFY2(answer.head.contains("\r\n" + header + "\r\n"), answer.head.constData());
        if (!absent.isEmpty())
            QVERIFY(!answer.head.contains(absent));
        QCOMPARE(answer.body.size(), body.size());
        QCOMPARE(answer.body, body);
        QVERIFY(!server.requests().isEmpty());
    }

    void dropCutsTheBody()
    {
        LocalHttpServer server;
        LocalHttpServer::Route dropped;
        dropped.body = QByteArray(100000, 'd');
        dropped.dropAfterHeaders = true;
        server.setRoute(QStringLiteral("/drop"), dropped);
        const RawAnswer answer = exchange(server, get("/drop"));
        QVERIFY(answer.head.contains("Content-Length: 100000"));
        QVERIFY(answer.body.size() < 100000);
    }

    void recordsRequestsInOrderAndServesManyClients()
    {
        LocalHttpServer server;
        LocalHttpServer::Route file;
        file.body = "x";
        server.setRoute(QStringLiteral("/a"), file);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(exchange(server, get(i % 2 ? "/a" : "/b?q")).body, QByteArray(i % 2 ? "x" : "not found"));
        QCOMPARE(server.requests(), (QStringList{"/b?q", "/a", "/b?q", "/a", "/b?q"}));
        QCOMPARE(server.url(QStringLiteral("/a")).toString(), QStringLiteral("http://127.0.0.1:%1/a").arg(server.port()));
    }

    // A server may go while a slow answer is still being sent.
    void destroyedWhileSending()
    {
        auto server = std::make_unique<LocalHttpServer>();
        LocalHttpServer::Route slow;
        slow.body = QByteArray(1024 * 1024, 's');
        slow.chunkDelayMs = 50;
        server->setRoute(QStringLiteral("/slow"), slow);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server->port());
        QVERIFY(socket.waitForConnected(5000));
        socket.write(get("/slow"));
        QVERIFY(socket.waitForReadyRead(5000));
        server.reset();
        QElapsedTimer timer;
        timer.start();
        while (socket.state() == QAbstractSocket::ConnectedState && timer.elapsed() < 10000)
            socket.waitForReadyRead(1000);
        QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
    }
};

PLM_TEST_MAIN(LocalHttpServerTest)
#include "tst_local_http_server.moc"
