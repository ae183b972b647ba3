#pragma once

#include <QSslConfiguration>
#include <QString>

// A self-signed certificate for 127.0.0.1 and its key, made by the openssl program into a
// folder of the test's, for a local HTTPS server (LocalHttpServer) and the clients that
// are to trust it.
class TestCertificate
{
public:
    // Writes cert.pem and key.pem into dir.
    explicit TestCertificate(const QString& dir);

    // Empty when the certificate is ready; otherwise why it is not.
    QString error() const { return m_error; }
    // What a client trusts (curl: CURL_CA_BUNDLE).
    QString certificatePath() const { return m_certificatePath; }
    // Its key, for a server program that reads it from a file.
    QString keyPath() const { return m_keyPath; }
    // What the server shows.
    QSslConfiguration serverConfiguration() const { return m_server; }

private:
    QString m_certificatePath;
    QString m_keyPath;
    QString m_error;
    QSslConfiguration m_server;
};
