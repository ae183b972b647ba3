#include "Http2Proxy.h"

#include "TestCertificate.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#if defined(Q_OS_LINUX)
#include <csignal>
#include <sys/prctl.h>
#endif

namespace {

// A port nothing listens on now; nghttpx cannot be asked to choose one and say which.
quint16 freePort()
{
    QTcpServer probe;
    // The probe closes on return, which frees the port without reserving it; the constructor's
    // attempts cover that gap. 0 means that the probe itself could not listen.
    return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
}

bool takesConnections(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(200);
}

} // namespace

Http2Proxy::Http2Proxy(quint16 backendPort, const TestCertificate& certificate)
{
    // Given a list of folders, findExecutable looks only there and not in PATH, so a test that
    // changes PATH does not affect this search.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("nghttpx"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    if (program.isEmpty()) {
        m_error = QStringLiteral("nghttpx (Debian's nghttp2-proxy) is not installed");
        return;
    }
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardOutputFile(QProcess::nullDevice());
#if defined(Q_OS_LINUX)
    // Ends with the test, also when the test crashes.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
    // Another program may take the free port before nghttpx does; then nghttpx ends at once.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        m_port = freePort();
        m_process.start(program, {QStringLiteral("--single-process"), QStringLiteral("--conf=/dev/null"), QStringLiteral("--no-ocsp"),
                                  QStringLiteral("--log-level=ERROR"), QStringLiteral("--workers=1"),
                                  QStringLiteral("--frontend=127.0.0.1,%1").arg(m_port),
                                  QStringLiteral("--backend=127.0.0.1,%1").arg(backendPort), certificate.keyPath(),
                                  certificate.certificatePath()});
        if (!m_process.waitForStarted(10000)) {
            m_error = QStringLiteral("nghttpx did not start: %1").arg(m_process.errorString());
            return;
        }
        // A failed try costs up to 200 ms for the connection plus 50 ms of sleep, so one attempt
        // makes many tries within its 10 seconds.
        const QDeadlineTimer deadline(10000);
        while (m_process.state() == QProcess::Running && !takesConnections(m_port) && !deadline.hasExpired())
            QThread::msleep(50);
        // Connections taken while nghttpx still runs are its own.
        if (m_process.state() == QProcess::Running && takesConnections(m_port)) {
            // An earlier attempt may have left its message here, and an empty error is what tells
            // callers that the proxy is ready.
            m_error.clear();
            return;
        }
        m_error = m_process.state() == QProcess::Running
                      ? QStringLiteral("nghttpx took no connection on port %1 within 10 seconds").arg(m_port)
                      : QStringLiteral("nghttpx ended at once (exit status %1)").arg(m_process.exitCode());
        m_process.kill();
        // The next attempt starts the same QProcess again, which works only once the old process
        // has ended.
        m_process.waitForFinished();
    }
}

Http2Proxy::~Http2Proxy()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks nghttpx to end first and kills it only when it is still running after 5 seconds.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

QUrl Http2Proxy::url(const QString& path) const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_port).arg(path));
}
