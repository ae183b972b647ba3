#include "MessageFormat.h"

#include <QLatin1StringView>

#include <array>

namespace LoggingMessagesDetail {

namespace {

// Known warnings that web content produces over and over. A constant table rather than a
// built list: messages may still arrive while the process tears down its statics.
constexpr std::array<QLatin1StringView, 2> blacklist = {
    QLatin1StringView("Unrecognized feature: 'ch-ua-form-factors'."),
    QLatin1StringView("was preloaded using link preload but not used within a few seconds from "
                      "the window's load event."),
};

QString tagged(QLatin1StringView tag, const QString& message, const QString& timeStamp)
{
    // Built piece by piece rather than with arg(), so nothing in the message is ever taken
    // for a place marker.
    QString line;
    line.reserve(tag.size() + message.size() + timeStamp.size() + 2);
    line += tag;
    line += QLatin1Char(' ');
    line += message;
    line += QLatin1Char(' ');
    line += timeStamp;
    return line;
}

void appendTwoDigits(QString& out, int value)
{
    out += QLatin1Char(char('0' + value / 10));
    out += QLatin1Char(char('0' + value % 10));
}

} // namespace

QString formatMessage(QtMsgType type, const QString& message, const QString& timeStamp)
{
    switch (type) {
    case QtDebugMsg:
        return message;
    case QtWarningMsg:
        if (isBlacklistedMessage(message))
            return QString();
        return tagged(QLatin1StringView("W:"), message, timeStamp);
    case QtCriticalMsg:
        return tagged(QLatin1StringView("ERR:"), message, timeStamp);
    case QtFatalMsg:
        return tagged(QLatin1StringView("FATAL:"), message, timeStamp);
    case QtInfoMsg:
        return tagged(QLatin1StringView("D:"), message, timeStamp);
    }
    return message;
}

bool isBlacklistedMessage(const QString& message)
{
    for (QLatin1StringView entry : blacklist) {
        if (message.contains(entry, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString formatTimeStamp(const QTime& time)
{
    // Hand-made rather than QTime::toString: this runs once per message under the lock.
    if (!time.isValid())
        return QString();
    QString out;
    out.reserve(11);
    out += QLatin1Char('[');
    appendTwoDigits(out, time.minute());
    out += QLatin1Char(':');
    appendTwoDigits(out, time.second());
    out += QLatin1Char(':');
    const int ms = time.msec();
    out += QLatin1Char(char('0' + ms / 100));
    appendTwoDigits(out, ms % 100);
    out += QLatin1Char(']');
    return out;
}

bool isCloseRequest(QtMsgType type, const QString& message)
{
    return type == QtCriticalMsg && message.trimmed() == QLatin1StringView("LOG_CLOSE");
}

} // namespace LoggingMessagesDetail
