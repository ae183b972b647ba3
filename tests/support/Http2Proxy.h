#pragma once

#include <QProcess>
#include <QString>
#include <QUrl>

class TestCertificate;

// HTTPS on 127.0.0.1 that offers its clients HTTP/2 as well as HTTP/1.1, in front of a
// local HTTP/1.1 server (LocalHttpServer): nghttpx, from Debian's nghttp2-proxy, run for
// the test and stopped with it.
class Http2Proxy
{
public:
    Http2Proxy(quint16 backendPort, const TestCertificate& certificate);
    ~Http2Proxy();
    Http2Proxy(const Http2Proxy&) = delete;
    Http2Proxy& operator=(const Http2Proxy&) = delete;

    // Empty once the proxy takes connections; otherwise why it does not.
    QString error() const { return m_error; }
    QUrl url(const QString& path) const;

private:
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};
