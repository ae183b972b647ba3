/*
 * Serves files over loopback TCP from a background thread, one connection at a time. The
 * constructor binds, listens and learns its port before starting that thread, so clients can
 * connect as soon as it returns. The thread then loops: wait for a connection, read the request
 * head, send the file or a 404, close. The stop flag is how the destructor ends the loop.
 */
#include "SendfileHttpServer.h"

#include <QByteArray>
#include <QFile>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

SendfileHttpServer::SendfileHttpServer(QString root) : m_root(std::move(root))
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_listener, 8) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    // The zeroed sin_port let bind pick a free port; getsockname reads back which one.
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
}

SendfileHttpServer::~SendfileHttpServer()
{
    m_stop = true;
    // Join before closing, because serve() still polls and accepts on the listener. An idle server
    // notices the flag within about 100 ms, the poll timeout.
    m_thread.join();
    ::close(m_listener);
}

void SendfileHttpServer::serve()
{
    while (!m_stop) {
        pollfd waiting{m_listener, POLLIN, 0};
        if (::poll(&waiting, 1, 100) <= 0)
            continue;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        QByteArray request;
        char buffer[4096];
        while (!request.contains("\r\n\r\n")) {
            const ssize_t n = ::read(client, buffer, sizeof buffer);
            if (n <= 0)
                break;
            request.append(buffer, n);
        }
        // "GET /small/ HTTP/1.1" gives "/small/", which becomes "/small/index.html" below.
        QByteArray target = request.left(request.indexOf("\r\n")).split(' ').value(1);
        if (target.endsWith('/'))
            target += "index.html";
        const QByteArray path = QFile::encodeName(m_root) + target;
        const int file = target.contains("..") ? -1 : ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (file < 0) {
            const QByteArray missing = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            (void)::write(client, missing.constData(), size_t(missing.size()));
            ::close(client);
            continue;
        }
        struct stat info{};
        ::fstat(file, &info);
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                              + QByteArray::number(qint64(info.st_size)) + "\r\nConnection: close\r\n\r\n";
        if (::write(client, head.constData(), size_t(head.size())) == head.size()) {
            off_t offset = 0;
            // sendfile may send less than asked and advances offset itself, so each pass resumes
            // where the last stopped.
            while (offset < info.st_size) {
                if (::sendfile(client, file, &offset, size_t(info.st_size - offset)) <= 0)
                    break;
            }
        }
        ::close(file);
        ::shutdown(client, SHUT_WR);
        ::close(client);
    }
}
