#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Reading install logs back. Every entry starts with a well-formed time stamp; a message
// that spans several lines comes back whole, without the indentation of its later lines.
struct LogEntry
{
    QString stamp;  // "yyyy-MM-dd HH:mm:ss +0000"
    QString message;
};

// The entries of a log's text, in order.
QList<LogEntry> logEntries(const QByteArray& text);

// The messages of the install log at path, in order, without their time stamps.
QStringList readLogMessages(const QString& path);
