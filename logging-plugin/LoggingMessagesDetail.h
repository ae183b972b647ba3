#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QTime>
#include <QtGlobal>

// The pure part of the message handler: what a message becomes on its way to the log.
// Nothing here touches a file, a clock or a lock, so every rule is tested directly.
namespace LoggingMessagesDetail {

// The line for one message, or an empty string when the message is dropped as noise.
// The message text and the time stamp are substituted in one pass, so "%1" or "%2"
// inside a message stay as they are. A message that holds a control character (LogEscape's
// holdsControl: line ends, ESC, bidi controls...) is escaped by LogEscape, a line feed kept
// and each later line indented by two blanks, so the line stays one entry; any other is
// written as it came. Noise is recognised in the message as it came.
QString formatMessage(QtMsgType type, const QString& message, const QString& timeStamp);

// The same line as formatMessage(type, message, formatTimeStamp(time)), as UTF-8 followed
// by a line feed, written into `buffer`, which is kept from line to line so the handler
// needs no allocation of its own per message. Returns the part of `buffer` that holds it;
// a dropped or empty line is the line feed alone.
QByteArrayView encodeLine(QByteArray& buffer, QtMsgType type, const QString& message, const QTime& time);

// A console line of ours that names a path or quotes a name (the data folder, the settings
// file, the log file): escaped when it holds a control character, as a message is, since a
// folder name is anyone's choice.
QString shownOnConsole(const QString& text);

// Whether a warning is known noise (a case-insensitive substring of one of the entries).
bool isBlacklistedMessage(const QString& message);

// The time of day as "[mm:ss:zzz]": minutes, seconds and milliseconds, no hour.
QString formatTimeStamp(const QTime& time);

// Whether a message asks the handler to stop logging: a critical "LOG_CLOSE",
// white space around it allowed, case-sensitive.
bool isCloseRequest(QtMsgType type, const QString& message);

} // namespace LoggingMessagesDetail
