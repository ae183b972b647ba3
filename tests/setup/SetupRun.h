#pragma once

#include "InstallerApp.h"
#include "LocalHttpServer.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

// An InstallerApp for in-process tests: records every status call the run makes (from
// its background thread), counts terminations instead of quitting, and answers each
// alert by pressing its OK button, remembering what the alert said.
class RecordingInstallerApp : public NodeSetup::InstallerApp
{
public:
    struct StatusCall
    {
        QString text;
        double percent = 0;
        bool indeterminate = false;
    };
    struct Alert
    {
        QString text;
        QString informativeText;
        bool critical = false;
        QStringList buttons;
    };

    RecordingInstallerApp(const QStringList& arguments, NodeSetup::RunEnvironment environment);

    void setStatus(const QString& text, double percent) override;
    void setIndeterminate(const QString& text) override;

    QList<StatusCall> statusCalls() const;
    QList<int> barValues() const { return m_barValues; }  // as the bar showed them
    QList<Alert> alerts() const { return m_alerts; }
    int terminations() const { return m_terminations; }

    // Builds the window, starts the run and waits until the report has been dismissed
    // and the helper has terminated. False on time-out.
    bool runToEnd(int timeoutMs = 60000);
    // The two halves of runToEnd.
    void startRun();
    bool waitForEnd(int timeoutMs = 60000);

private:
    void answerAlert();

    mutable QMutex m_mutex;
    QList<StatusCall> m_statusCalls;
    QList<int> m_barValues;
    QList<Alert> m_alerts;
    int m_terminations = 0;
    QTimer* m_answering = nullptr;
};
