// Log line formatting over arbitrary input. Byte 0 picks the message type (also values
// Qt does not define); the rest is "message NUL time stamp" in UTF-8, decoded leniently.
// A line is the tag, the message unchanged, one blank and the time stamp, or the bare
// message for debug and unknown types, or nothing for known noise: whatever the message
// holds ("%1", "%2", line breaks, invalid UTF-8), nothing in it is substituted or lost.
#include "LoggingMessagesDetail.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

QString expectedLine(QtMsgType type, const QString& message, const QString& timeStamp)
{
    const auto tagged = [&](const char* tag) {
        return QString::fromLatin1(tag) + QLatin1Char(' ') + message + QLatin1Char(' ') + timeStamp;
    };
    switch (type) {
    case QtWarningMsg:
        return LoggingMessagesDetail::isBlacklistedMessage(message) ? QString() : tagged("W:");
    case QtCriticalMsg: return tagged("ERR:");
    case QtFatalMsg: return tagged("FATAL:");
    case QtInfoMsg: return tagged("D:");
    default: return message;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const auto type = static_cast<QtMsgType>(data[0] % 8);
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const qsizetype split = rest.indexOf('\0');
    const QString message = QString::fromUtf8(split < 0 ? rest : rest.left(split));
    const QString timeStamp = split < 0 ? QString() : QString::fromUtf8(rest.mid(split + 1));

    const QString line = LoggingMessagesDetail::formatMessage(type, message, timeStamp);
    if (line != expectedLine(type, message, timeStamp))
        std::abort();
    // Noise is only ever dropped from warnings.
    if (line.isEmpty() && type != QtWarningMsg && !message.isEmpty())
        std::abort();
    return 0;
}
