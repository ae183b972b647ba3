#include "SetupRun.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QProgressBar>
#include <QTest>
#include <QThread>

using namespace NodeSetup;

namespace {

bool onMainThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

RecordingInstallerApp::RecordingInstallerApp(const QStringList& arguments, RunEnvironment environment)
    : InstallerApp(arguments, std::move(environment))
{
    setTerminate([this] { ++m_terminations; });
}

void RecordingInstallerApp::setStatus(const QString& text, double percent)
{
    {
        QMutexLocker lock(&m_mutex);
        m_statusCalls.append({text, percent, false, onMainThread()});
    }
    InstallerApp::setStatus(text, percent);
}

void RecordingInstallerApp::setIndeterminate(const QString& text)
{
    {
        QMutexLocker lock(&m_mutex);
        m_statusCalls.append({text, 0, true, onMainThread()});
    }
    InstallerApp::setIndeterminate(text);
}

QList<RecordingInstallerApp::StatusCall> RecordingInstallerApp::statusCalls() const
{
    QMutexLocker lock(&m_mutex);
    return m_statusCalls;
}

void RecordingInstallerApp::startRun()
{
    buildWindow();
    connect(progress(), &QProgressBar::valueChanged, this, [this](int value) { m_barValues.append(value); });
    start();
}

bool RecordingInstallerApp::waitForEnd(int timeoutMs)
{
    return QTest::qWaitFor([this] { return m_terminations > 0; }, timeoutMs);
}

bool RecordingInstallerApp::runToEnd(int timeoutMs)
{
    startRun();
    return waitForEnd(timeoutMs);
}
