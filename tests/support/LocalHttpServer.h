#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QUrl>

#include <functional>
#include <memory>

class QSslConfiguration;
class QTcpServer;

// A small HTTP/1.1 server on 127.0.0.1 for tests, running on a thread of its own so that
// the test thread may block on a client. Routes are fixed answers; anything else is 404.
// Given a TLS configuration (a certificate and its key), it speaks HTTPS instead.
class LocalHttpServer
{
public:
    struct Route
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/octet-stream";
        bool sendContentLength = true;   // false: the length is unknown to the client
        int chunkDelayMs = 0;            // pause between chunks, to see progress
        qsizetype chunkBytes = 64 * 1024;  // 1 with a delay: a server that trickles
        bool dropAfterHeaders = false;   // close the connection mid-transfer
        QByteArray redirectTo;           // with a 3xx status: the Location header
        qsizetype sendOnlyBytes = -1;    // >= 0: announce the whole body, send this much, close
        qsizetype stallAfterBytes = -1;  // >= 0: send this much of the body, then nothing, never closing
        bool endless = false;            // the body over and over, no length announced, never ending
        std::function<void()> onRequest; // called on the server's thread before it answers
        // Opt-in: answers "Range: bytes=a-b" with 206 and that slice, or with the whole body
        // when an If-Range matches neither of the validators below.
        bool servesRanges = false;
        QByteArray etag;                 // sent as ETag when set
        QByteArray lastModified;         // sent as Last-Modified when set
        QByteArray contentRange;         // with servesRanges: sent instead of the true Content-Range
    };

    LocalHttpServer();
    explicit LocalHttpServer(const QSslConfiguration& tls);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    void setRoute(const QString& path, Route route);
    // http://127.0.0.1:<port><path>, or https:// with TLS
    QUrl url(const QString& path = QStringLiteral("/")) const;
    quint16 port() const { return m_port; }
    // The request paths received so far, in order.
    QStringList requests() const;

private:
    friend class LocalHttpServerWorker;
    void start(const QSslConfiguration* tls);
    Route routeFor(const QString& path) const;
    void recordRequest(const QString& path);

    QThread m_thread;
    QObject* m_context = nullptr;    // lives on m_thread; what cross-thread calls run on
    QTcpServer* m_server = nullptr;  // lives on m_thread
    quint16 m_port = 0;
    bool m_tls = false;
    mutable QMutex m_mutex;
    QHash<QString, Route> m_routes;
    QStringList m_requests;
};
