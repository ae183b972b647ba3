#include "TestCertificate.h"

#include "ProgramRun.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>

TestCertificate::TestCertificate(const QString& dir)
    : m_certificatePath(dir + QStringLiteral("/cert.pem")), m_keyPath(dir + QStringLiteral("/key.pem"))
{
    ProgramOptions options;
    options.timeoutMs = 30000;
    const ProgramRun openssl = runProgram(
        QStringLiteral("openssl"),
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
         QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
         QStringLiteral("-keyout"), m_keyPath, QStringLiteral("-out"), m_certificatePath, QStringLiteral("-days"),
         QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
         QStringLiteral("subjectAltName=IP:127.0.0.1")},
        options);
    if (openssl.code() != 0) {
        m_error = QStringLiteral("openssl could not make a test certificate (exit status %1): %2")
                      .arg(openssl.code())
                      .arg(openssl.errText().trimmed());
        return;
    }
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(m_certificatePath);
    QFile keyFile(m_keyPath);
    if (certificates.size() != 1 || !keyFile.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("the test certificate in %1 cannot be read").arg(dir);
        return;
    }
    const QSslKey key(&keyFile, QSsl::Ec);
    if (key.isNull()) {
        m_error = QStringLiteral("the test key %1 cannot be read").arg(m_keyPath);
        return;
    }
    m_server = QSslConfiguration::defaultConfiguration();
    m_server.setLocalCertificate(certificates.first());
    m_server.setPrivateKey(key);
    m_server.setPeerVerifyMode(QSslSocket::VerifyNone);
}
