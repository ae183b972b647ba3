#pragma once

#include "StatusSink.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QString>

// Records the pipeline's status calls, from whatever thread they come.
class RecordingStatus : public NodeSetup::StatusSink
{
public:
    struct Call
    {
        QString text;
        double percent = 0;
        bool indeterminate = false;
    };

    void setStatus(const QString& text, double percent) override
    {
        QMutexLocker lock(&m_mutex);
        m_calls.append({text, percent, false});
    }
    void setIndeterminate(const QString& text) override
    {
        QMutexLocker lock(&m_mutex);
        m_calls.append({text, 0, true});
    }
    QList<Call> calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }

private:
    mutable QMutex m_mutex;
    QList<Call> m_calls;
};
