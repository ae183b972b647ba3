#include "LoggingMessagesDetail.h"

#include "LogEscape.h"

#include <QLatin1StringView>
#include <QStringEncoder>

#include <array>
#include <cstring>

namespace LoggingMessagesDetail {

namespace {

// Known warnings that web content produces over and over. A constant table rather than a
// built list: messages may still arrive while the process tears down its statics.
constexpr std::array<QLatin1StringView, 2> blacklist = {
    QLatin1StringView("Unrecognized feature: 'ch-ua-form-factors'."),
    QLatin1StringView("was preloaded using link preload but not used within a few seconds from "
                      "the window's load event."),
};

// What a message's line is made of: the message alone, tag + message + time stamp, or
// nothing (noise). The one place that decides, for the text and for the bytes alike.
struct LineShape
{
    enum Kind { Bare, Tagged, Dropped } kind;
    QLatin1StringView tag;
};

LineShape shapeOf(QtMsgType type, const QString& message)
{
    switch (type) {
    case QtDebugMsg:
        return {LineShape::Bare, {}};
    case QtWarningMsg:
        if (isBlacklistedMessage(message))
            return {LineShape::Dropped, {}};
        return {LineShape::Tagged, QLatin1StringView("W:")};
    case QtCriticalMsg:
        return {LineShape::Tagged, QLatin1StringView("ERR:")};
    case QtFatalMsg:
        return {LineShape::Tagged, QLatin1StringView("FATAL:")};
    case QtInfoMsg:
        return {LineShape::Tagged, QLatin1StringView("D:")};
    }
    return {LineShape::Bare, {}};
}

// The message as its line holds it. A host's messages carry titles, addresses and web
// content's own words: one with a control character is escaped and its later lines are
// indented by two blanks, so no line of it can pass for an entry, move a terminal's cursor
// or show in another order. Any other message is written as it came: the message itself is
// returned, not a copy, and `escapedMessage` holds an escaped one.
const QString& shownMessage(const QString& message, QString& escapedMessage)
{
    if (!LogEscape::holdsControl(message))
        return message;
    escapedMessage = LogEscape::escaped(message, LogEscape::LineEnds::Indent);
    return escapedMessage;
}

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

char* writeTwoDigits(char* out, int value)
{
    *out++ = char('0' + value / 10);
    *out++ = char('0' + value % 10);
    return out;
}

constexpr qsizetype kTimeStampSize = 11;  // "[mm:ss:zzz]"

// The time stamp's characters into out (room for kTimeStampSize); returns the end, which is
// out itself for an invalid time.
char* writeTimeStamp(char* out, const QTime& time)
{
    if (!time.isValid())
        return out;
    *out++ = '[';
    out = writeTwoDigits(out, time.minute());
    *out++ = ':';
    out = writeTwoDigits(out, time.second());
    *out++ = ':';
    const int ms = time.msec();
    *out++ = char('0' + ms / 100);
    out = writeTwoDigits(out, ms % 100);
    *out++ = ']';
    return out;
}

} // namespace

QString formatMessage(QtMsgType type, const QString& message, const QString& timeStamp)
{
    // Noise is recognised in the message as it came.
    const LineShape shape = shapeOf(type, message);
    QString escapedMessage;
    switch (shape.kind) {
    case LineShape::Bare:
        return shownMessage(message, escapedMessage);
    case LineShape::Tagged:
        return tagged(shape.tag, shownMessage(message, escapedMessage), timeStamp);
    case LineShape::Dropped:
        break;
    }
    return QString();
}

QByteArrayView encodeLine(QByteArray& buffer, QtMsgType type, const QString& message, const QTime& time)
{
    const LineShape shape = shapeOf(type, message);
    QString escapedMessage;
    const QString& shown = shape.kind == LineShape::Dropped ? escapedMessage : shownMessage(message, escapedMessage);
    QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    // Room for the longest form; resizing down keeps the buffer's capacity.
    buffer.resize(shape.tag.size() + 1 + utf8.requiredSpace(shown.size()) + 1 + kTimeStampSize + 1);
    char* const start = buffer.data();
    char* out = start;
    switch (shape.kind) {
    case LineShape::Bare:
        out = utf8.appendToBuffer(out, shown);
        break;
    case LineShape::Tagged:
        std::memcpy(out, shape.tag.data(), size_t(shape.tag.size()));
        out += shape.tag.size();
        *out++ = ' ';
        out = utf8.appendToBuffer(out, shown);
        *out++ = ' ';
        out = writeTimeStamp(out, time);
        break;
    case LineShape::Dropped:
        break;
    }
    *out++ = '\n';
    return QByteArrayView(start, out - start);
}

QString shownOnConsole(const QString& text)
{
    return LogEscape::holdsControl(text) ? LogEscape::escaped(text) : text;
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
    char stamp[kTimeStampSize];
    return QString::fromLatin1(stamp, writeTimeStamp(stamp, time) - stamp);
}

bool isCloseRequest(QtMsgType type, const QString& message)
{
    return type == QtCriticalMsg && message.trimmed() == QLatin1StringView("LOG_CLOSE");
}

} // namespace LoggingMessagesDetail
