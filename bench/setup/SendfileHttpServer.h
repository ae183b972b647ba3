#pragma once

#include <QString>

#include <atomic>
#include <thread>

// A minimal HTTP/1.1 server on 127.0.0.1 that answers each GET with the file at that path
// below a root folder ("index.html" for a path ending in "/"), sent with sendfile(2) from
// its own thread, so that neither client under test is held back by the server or shares
// its memory. Anything else is 404.
class SendfileHttpServer
{
public:
    explicit SendfileHttpServer(QString root);
    ~SendfileHttpServer();
    int port() const { return m_port; }

private:
    void serve();
    QString m_root;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
