#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Records every Qt message while it lives, on any thread, and puts back the handler it
// replaced (QtTest's own) when it goes.
class MessageCapture
{
public:
    struct Message
    {
        QtMsgType type;
        QString text;
        QString category;  // "" when the message carried none (a null category)
        bool hasCategory = false;
    };

    MessageCapture();
    ~MessageCapture();
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    QList<Message> messages() const;
    // The texts of the messages of one type, in order.
    QStringList texts(QtMsgType type) const;
    // The texts of the messages that start with prefix, in order.
    QStringList textsStartingWith(const QString& prefix) const;
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text);
    mutable QMutex m_mutex;
    QList<Message> m_messages;
    QtMessageHandler m_previous = nullptr;
};
