// Log line formatting over arbitrary input. Byte 0 picks the message type (also values
// Qt does not define) and, with its bit 3, whether the rest is read as UTF-16 (lone
// surrogates too) or as "message NUL time stamp" in UTF-8, decoded leniently. A line is the
// tag, the message, one blank and the time stamp, or the bare message for debug and unknown
// types, or nothing for known noise, recognised in the message as it came. Whatever the
// message holds ("%1", "%2", line breaks, controls), nothing in it is substituted or lost:
// a message without a control is written as it came; one with a control is escaped, every
// later line starts with two blanks, nothing in it could steer a terminal or reorder the
// text, and it reads back to the message.
#include "LoggingMessagesDetail.h"
#include "LogUnescape.h"

#include <QByteArray>
#include <QString>
#include <QTime>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The tag a type's line starts with, or "" for a bare line.
QString tagOf(QtMsgType type)
{
    switch (type) {
    case QtWarningMsg: return QStringLiteral("W: ");
    case QtCriticalMsg: return QStringLiteral("ERR: ");
    case QtFatalMsg: return QStringLiteral("FATAL: ");
    case QtInfoMsg: return QStringLiteral("D: ");
    default: return QString();
    }
}

bool holdsControl(const QString& message)
{
    for (qsizetype i = 0; i < message.size(); ++i) {
        const QChar c = message[i];
        if (c.isHighSurrogate() && i + 1 < message.size() && message[i + 1].isLowSurrogate())
            ++i;
        else if (LogUnescape::actsOnDisplay(c.unicode()) || c.isSurrogate())
            return true;
    }
    return false;
}

// The message as the line holds it must show as one entry and read back to the message.
void requireOneEntry(const QString& written, const QString& message)
{
    if (!holdsControl(message)) {
        if (written != message)
            std::abort();
        return;
    }
    for (qsizetype i = 0; i < written.size(); ++i) {
        const char16_t c = written[i].unicode();
        if (c == u'\n') {
            if (QStringView(written).sliced(i + 1).left(2) != u"  ")
                std::abort();
        } else if (c == u'\r') {
            if (i + 1 == written.size() || written[i + 1] != u'\n')
                std::abort();
        } else if (LogUnescape::actsOnDisplay(c)) {
            std::abort();
        } else if (QChar::isHighSurrogate(c) ? !(i + 1 < written.size() && written[++i].isLowSurrogate())
                                             : QChar::isLowSurrogate(c)) {
            std::abort();
        }
    }
    if (LogUnescape::text(QString(written).replace(QStringLiteral("\n  "), QStringLiteral("\n"))) != message)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const auto type = static_cast<QtMsgType>(data[0] % 8);
    QString message;
    QString timeStamp;
    if (data[0] & 8) {
        message.resize(qsizetype((size - 1) / 2));
        std::memcpy(message.data(), data + 1, size_t(message.size()) * sizeof(QChar));
        timeStamp = QStringLiteral("[12:05:042]");
    } else {
        const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
        const qsizetype split = rest.indexOf('\0');
        message = QString::fromUtf8(split < 0 ? rest : rest.left(split));
        timeStamp = split < 0 ? QString() : QString::fromUtf8(rest.mid(split + 1));
    }

    const QString line = LoggingMessagesDetail::formatMessage(type, message, timeStamp);
    if (type == QtWarningMsg && LoggingMessagesDetail::isBlacklistedMessage(message)) {
        if (!line.isEmpty())
            std::abort();
        return 0;
    }
    // Noise is only ever dropped from warnings.
    if (line.isEmpty() && !message.isEmpty())
        std::abort();
    const QString tag = tagOf(type);
    const QString end = tag.isEmpty() ? QString() : QLatin1Char(' ') + timeStamp;
    if (!line.startsWith(tag) || !line.endsWith(end) || line.size() < tag.size() + end.size())
        std::abort();
    requireOneEntry(line.sliced(tag.size(), line.size() - tag.size() - end.size()), message);

    // The handler's bytes are the same line in UTF-8 with its line feed.
    QByteArray buffer;
    const QTime time(9, 12, 5, 42);
    const QString stamped = LoggingMessagesDetail::formatMessage(type, message, LoggingMessagesDetail::formatTimeStamp(time));
    if (LoggingMessagesDetail::encodeLine(buffer, type, message, time).toByteArray() != stamped.toUtf8() + '\n')
        std::abort();
    return 0;
}
