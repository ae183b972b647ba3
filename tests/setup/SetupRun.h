#pragma once

#include "InstallerApp.h"
#include "ModalAnswerer.h"

#include <QList>
#include <QMutex>
#include <QString>

// An InstallerApp for in-process tests: records every status call the run makes (from
// its background thread), counts terminations instead of quitting, and answers the
// report's alert by pressing its OK button, remembering what the alert showed (a second
// alert would be closed unanswered).
class RecordingInstallerApp : public NodeSetup::InstallerApp
{
public:
    struct StatusCall
    {
        QString text;
        double percent = 0;
        bool indeterminate = false;
        bool onMainThread = false;  // the run must make its calls from its own thread
    };

    RecordingInstallerApp(const QStringList& arguments, NodeSetup::RunEnvironment environment);

    void setStatus(const QString& text, double percent) override;
    void setIndeterminate(const QString& text) override;

    QList<StatusCall> statusCalls() const;
    QList<int> barValues() const { return m_barValues; }  // as the bar showed them
    const QList<ModalAnswerer::Shown>& alerts() const { return m_answerer.shown(); }
    int terminations() const { return m_terminations; }

    // Builds the window, starts the run and waits until the report has been dismissed
    // and the helper has terminated. False on time-out.
    bool runToEnd(int timeoutMs = 60000);
    // The two halves of runToEnd.
    void startRun();
    bool waitForEnd(int timeoutMs = 60000);

private:
    mutable QMutex m_mutex;
    QList<StatusCall> m_statusCalls;
    QList<int> m_barValues;
    ModalAnswerer m_answerer{{ModalAnswerer::clickText(QStringLiteral("OK"))}};
    int m_terminations = 0;
};
