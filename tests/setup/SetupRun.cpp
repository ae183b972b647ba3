#include "SetupRun.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QMutexLocker>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

using namespace NodeSetup;

RecordingInstallerApp::RecordingInstallerApp(const QStringList& arguments, RunEnvironment environment)
    : InstallerApp(arguments, std::move(environment))
{
    setTerminate([this] { ++m_terminations; });
}

void RecordingInstallerApp::setStatus(const QString& text, double percent)
{
    {
        QMutexLocker lock(&m_mutex);
        m_statusCalls.append({text, percent, false});
    }
    InstallerApp::setStatus(text, percent);
}

void RecordingInstallerApp::setIndeterminate(const QString& text)
{
    {
        QMutexLocker lock(&m_mutex);
        m_statusCalls.append({text, 0, true});
    }
    InstallerApp::setIndeterminate(text);
}

QList<RecordingInstallerApp::StatusCall> RecordingInstallerApp::statusCalls() const
{
    QMutexLocker lock(&m_mutex);
    return m_statusCalls;
}

void RecordingInstallerApp::answerAlert()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box)
        return;
    Alert alert{box->text(), box->informativeText(), box->icon() == QMessageBox::Critical, {}};
    QAbstractButton* ok = nullptr;
    for (QAbstractButton* button : box->buttons()) {
        alert.buttons.append(button->text());
        if (button->text() == QLatin1String("OK"))
            ok = button;
    }
    m_alerts.append(alert);
    if (ok)
        ok->click();
    else
        box->reject();
}

void RecordingInstallerApp::startRun()
{
    buildWindow();
    connect(progress(), &QProgressBar::valueChanged, this, [this](int value) { m_barValues.append(value); });
    // The alert runs its own event loop inside the report; a timer reaches into it.
    m_answering = new QTimer(this);
    connect(m_answering, &QTimer::timeout, this, [this] { answerAlert(); });
    m_answering->start(20);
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
