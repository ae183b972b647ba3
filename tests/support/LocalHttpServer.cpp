/*
 * Listens on a loopback port from a dedicated thread and answers requests with fixed replies that
 * can be slow, cut short, stalled or endless. A worker takes each accepted socket, gathers the
 * request head, copies the matching route and sends the body in chunks, with bytesWritten asking
 * for the next one. Tests call in from their own thread, so one mutex guards the route table and
 * the request list, while sockets and workers stay on the server thread.
 */
#include "LocalHttpServer.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QMetaObject>
#include <QMutexLocker>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <optional>
#include <stdexcept>
#include <utility>

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// The value of a request header, empty when it is missing.
QByteArray headerValue(const QByteArray& head, QByteArrayView name)
{
    // Lines are cut at the line feed, so trimmed() also takes off the carriage return; the first
    // match wins.
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && QByteArrayView(line).first(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

// The slice a "bytes=a-b" or "bytes=a-" asks of a body of size bytes, as first and last.
std::optional<std::pair<qsizetype, qsizetype>> askedRange(const QByteArray& range, qsizetype size)
{
    // Nothing means no slice is served. For a 10-byte body, "bytes=2-99" is cut to 2 and 9, while
    // "bytes=-5" has no first number and "bytes=0-1,4-5" splits into three parts, so both give
    // nothing.
    if (!range.startsWith("bytes="))
        return std::nullopt;
    const QList<QByteArray> ends = range.mid(6).split('-');
    bool firstOk = false;
    bool lastOk = true;
    const qsizetype first = ends.value(0).toLongLong(&firstOk);
    qsizetype last = size - 1;
    if (ends.size() == 2 && !ends[1].isEmpty())
        last = qMin(last, qsizetype(ends[1].toLongLong(&lastOk)));
    if (ends.size() != 2 || !firstOk || !lastOk || first > last)
        return std::nullopt;
    return std::pair{first, last};
}

} // namespace

// Serves one connection: reads the request head, answers from the route table, closes.
class LocalHttpServerWorker : public QObject
{
public:
    LocalHttpServerWorker(LocalHttpServer* owner, QTcpSocket* socket)
        : m_owner(owner), m_socket(socket)
    {
        // The socket owns the worker, so the deleteLater() on disconnection frees both.
        setParent(socket);
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this] { onReadyRead(); });
        QObject::connect(socket, &QTcpSocket::bytesWritten, this, [this] { sendMore(); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    void onReadyRead()
    {
        if (m_answered)
            return;
        m_head += m_socket->readAll();
        const int end = m_head.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        m_answered = true;
        const QList<QByteArray> requestLine = m_head.left(m_head.indexOf("\r\n")).split(' ');
        const QString path = requestLine.size() > 1 ? QString::fromUtf8(requestLine[1]) : QString();
        const bool headOnly = !requestLine.isEmpty() && requestLine[0] == "HEAD";
        m_owner->recordRequest(path);
        // "/a?x=1" is recorded whole but looked up as "/a". The route is a copy, so the changes
        // made to it below leave the table alone.
        m_route = m_owner->routeFor(QUrl(path).path());
        if (m_route.onRequest)
            m_route.onRequest();
        QByteArray extraHeaders;
        if (!m_route.etag.isEmpty())
            extraHeaders += "ETag: " + m_route.etag + "\r\n";
        if (!m_route.lastModified.isEmpty())
            extraHeaders += "Last-Modified: " + m_route.lastModified + "\r\n";
        const QByteArray ifRange = headerValue(m_head, "If-Range");
        // With an If-Range that matches neither validator, the whole body goes out under the
        // route's own status.
        const bool sameFile = ifRange.isEmpty() || ifRange == m_route.etag || ifRange == m_route.lastModified;
        const auto range = askedRange(headerValue(m_head, "Range"), m_route.body.size());
        if (m_route.servesRanges && m_route.status == 200 && range && sameFile) {
            // With a 10-byte body, "bytes=4-" gives first 4 and last 9, so m_offset is 4, m_end is
            // 10 and the Content-Length below comes to 6.
            const auto [first, last] = *range;
            m_route.status = 206;
            extraHeaders += "Content-Range: "
                            + (m_route.contentRange.isEmpty() ? "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last)
                                                                     + '/' + QByteArray::number(m_route.body.size())
                                                              : m_route.contentRange)
                            + "\r\n";
            m_offset = first;  // the body stays shared: a copy per slice would count as the client's memory
            m_end = last + 1;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(m_route.status) + ' ' + reasonPhrase(m_route.status) + "\r\n";
        head += "Content-Type: " + m_route.contentType + "\r\n" + extraHeaders;
        if (!m_route.redirectTo.isEmpty())
            head += "Location: " + m_route.redirectTo + "\r\n";
        // Worked out before the body is cleared or truncated below, so HEAD and sendOnlyBytes
        // still announce the full length.
        if (m_route.sendContentLength && !m_route.endless)
            head += "Content-Length: " + QByteArray::number(bodyEnd() - m_offset) + "\r\n";
        head += "Connection: close\r\n\r\n";
        m_socket->write(head);
        if (headOnly)
            m_route.body.clear();
        else if (m_route.sendOnlyBytes >= 0 && m_route.sendOnlyBytes < m_route.body.size())
            m_route.body.truncate(m_route.sendOnlyBytes);  // then closes as if the body were complete
        if (m_route.dropAfterHeaders) {
            // Send a little of the body, then cut the connection. flush() emits
            // bytesWritten, which must not send the rest of the body meanwhile.
            m_dropping = true;
            m_socket->write(m_route.body.left(m_route.body.size() / 4));
            // abort() throws away what is still buffered, so the fragment has to be pushed out
            // first.
            m_socket->flush();
            m_socket->abort();
            return;
        }
        sendMore();
    }

    void sendMore()
    {
        // A new chunk waits until the last one has drained and no timer is pending, so repeated
        // bytesWritten signals cannot send it twice.
        if (!m_answered || m_dropping || m_socket->bytesToWrite() > 0 || m_waiting)
            return;
        // Tested before the end of the body, so a stall at exactly the body's size keeps the
        // connection open.
        if (m_route.stallAfterBytes >= 0 && m_offset >= m_route.stallAfterBytes)
            return;  // the connection stays open, silent
        if (m_route.endless && !m_route.body.isEmpty())
            m_offset %= m_route.body.size();
        else if (m_offset >= bodyEnd()) {
            m_socket->disconnectFromHost();
            return;
        }
        const auto write = [this] {
            m_waiting = false;
            // Raised to at least 1, since a chunkBytes of 0 would never advance. With chunks of
            // 65536 and a stall at 100000 in a larger body, the writes are 65536 and then 34464.
            qsizetype size = qMin(qMax<qsizetype>(1, m_route.chunkBytes), bodyEnd() - m_offset);
            if (m_route.stallAfterBytes >= 0)
                size = qMin(size, m_route.stallAfterBytes - m_offset);
            m_socket->write(m_route.body.mid(m_offset, size));
            m_offset += size;
        };
        // A chunk at offset 0 skips the pause. The timer is bound to this worker, so it does not
        // fire once the worker is deleted.
        if (m_route.chunkDelayMs > 0 && m_offset > 0) {
            m_waiting = true;
            QTimer::singleShot(m_route.chunkDelayMs, this, write);
        } else {
            write();
        }
    }

    qsizetype bodyEnd() const { return m_end >= 0 ? m_end : m_route.body.size(); }

    LocalHttpServer* m_owner;
    QTcpSocket* m_socket;
    QByteArray m_head;
    LocalHttpServer::Route m_route;
    qsizetype m_offset = 0;
    qsizetype m_end = -1;  // where the body sent ends, when a slice of it
    bool m_answered = false;
    bool m_waiting = false;
    bool m_dropping = false;
};

LocalHttpServer::LocalHttpServer()
{
    start(nullptr);
}

LocalHttpServer::LocalHttpServer(const QSslConfiguration& tls)
{
    start(&tls);
}

void LocalHttpServer::start(const QSslConfiguration* tls)
{
    m_tls = tls != nullptr;
    // The thread must run before the blocking call below, which waits for its event loop to
    // execute the lambda.
    m_thread.start();
    bool listening = false;
    // Create and start the server on its own thread, and wait until it listens.
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    // Blocking keeps tls and the local listening valid while the lambda uses them, and means
    // m_port is set before the constructor returns, so later reads need no lock.
    QMetaObject::invokeMethod(
        m_context,
        [this, tls, &listening] {
            if (tls) {
                auto* server = new QSslServer;
                server->setSslConfiguration(*tls);
                m_server = server;
            } else {
                m_server = new QTcpServer;
            }
            // Port 0 lets the system pick a free port, so servers in parallel tests do not
            // collide.
            listening = m_server->listen(QHostAddress::LocalHost, 0);
            m_port = m_server->serverPort();
            // A TLS connection is pending only once its handshake is done.
            QObject::connect(m_server, &QTcpServer::pendingConnectionAvailable, m_server, [this] {
                while (QTcpSocket* socket = m_server->nextPendingConnection())
                    new LocalHttpServerWorker(this, socket);
            });
        },
        Qt::BlockingQueuedConnection);
    if (!listening)
        throw std::runtime_error("the test HTTP server cannot listen on 127.0.0.1");
}

// The server is deleted on its own thread while the event loop still runs, taking its child
// sockets and their workers along; only then may the loop be stopped.
LocalHttpServer::~LocalHttpServer()
{
    QMetaObject::invokeMethod(m_context, [this] { delete m_server; m_server = nullptr; },
                              Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_context;  // its thread has ended, so no event can reach it any more
}

// Replaces an earlier route for the same path; a connection already being answered keeps the copy
// it took.
void LocalHttpServer::setRoute(const QString& path, Route route)
{
    QMutexLocker lock(&m_mutex);
    m_routes.insert(path, std::move(route));
}

// The path is appended as it stands, so it needs its leading slash.
QUrl LocalHttpServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                    .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
                    .arg(m_port)
                    .arg(path));
}

QStringList LocalHttpServer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

// Returning a copy frees the mutex before onRequest runs, so that callback may call setRoute() or
// requests() without deadlock.
LocalHttpServer::Route LocalHttpServer::routeFor(const QString& path) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_routes.constFind(path);
    if (it != m_routes.constEnd())
        return *it;
    Route notFound;
    notFound.status = 404;
    notFound.body = "not found";
    notFound.contentType = "text/plain";
    return notFound;
}

// Runs before the route lookup, so requests that end in 404 are listed too, and a client holding
// its answer finds its request already recorded.
void LocalHttpServer::recordRequest(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    m_requests.append(path);
}
