#pragma once

#include <QString>
#include <QTime>
#include <QtGlobal>

// The pure part of the message handler: what a message becomes on its way to the log.
// Nothing here touches a file, a clock or a lock, so every rule is tested directly.
namespace LoggingMessagesDetail {

// The line for one message, or an empty string when the message is dropped as noise.
// The message text and the time stamp are substituted in one pass, so "%1" or "%2"
// inside a message stay as they are.
QString formatMessage(QtMsgType type, const QString& message, const QString& timeStamp);

// Whether a warning is known noise (a case-insensitive substring of one of the entries).
bool isBlacklistedMessage(const QString& message);

// The time of day as "[mm:ss:zzz]": minutes, seconds and milliseconds, no hour.
QString formatTimeStamp(const QTime& time);

// Whether a message asks the handler to stop logging: a critical "LOG_CLOSE",
// white space around it allowed, case-sensitive.
bool isCloseRequest(QtMsgType type, const QString& message);

} // namespace LoggingMessagesDetail
