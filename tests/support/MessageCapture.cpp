/*
 * Stores the Qt messages of the whole process in a list while a MessageCapture lives, without
 * passing them on to the earlier handler. Qt takes a plain function as handler, so it finds its
 * object through g_capture, which allows for one capture at a time.
 */
#include "MessageCapture.h"

#include <QMutexLocker>

namespace {
MessageCapture* g_capture = nullptr;
}

MessageCapture::MessageCapture()
{
    // Set before the handler is installed, so that its first message already has a target; the
    // destructor undoes the two in reverse order.
    g_capture = this;
    m_previous = qInstallMessageHandler(&MessageCapture::handler);
}

MessageCapture::~MessageCapture()
{
    qInstallMessageHandler(m_previous);
    g_capture = nullptr;
}

void MessageCapture::handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (!g_capture)
        return;
    QMutexLocker lock(&g_capture->m_mutex);
    // A null category and an empty one both give an empty string, and the flag tells them apart.
    g_capture->m_messages.append({type, text, QString::fromLatin1(context.category), context.category != nullptr});
}

QList<MessageCapture::Message> MessageCapture::messages() const
{
    QMutexLocker lock(&m_mutex);
    return m_messages;
}

QStringList MessageCapture::texts(QtMsgType type) const
{
    QStringList out;
    // messages() returns a copy, so logging threads are not held up while the list is searched.
    for (const Message& m : messages())
        if (m.type == type)
            out << m.text;
    return out;
}

QStringList MessageCapture::textsStartingWith(const QString& prefix) const
{
    QStringList out;
    for (const Message& m : messages())
        if (m.text.startsWith(prefix))
            out << m.text;
    return out;
}

void MessageCapture::clear()
{
    QMutexLocker lock(&m_mutex);
    m_messages.clear();
}
