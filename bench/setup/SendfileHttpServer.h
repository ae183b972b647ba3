#pragma once

#include <QString>

#include <atomic>
#include <thread>

// A minimal HTTP/1.1 server on 127.0.0.1 that answers every GET with one file, sent with
// sendfile(2) from its own thread, so that neither client under test is held back by the
// server or shares its memory.
class SendfileHttpServer
{
public:
    explicit SendfileHttpServer(QString file);
    ~SendfileHttpServer();
    int port() const { return m_port; }

private:
    void serve();
    QString m_file;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
