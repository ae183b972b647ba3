#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

// Small file helpers shared by the logging tests.
namespace LogTestFiles {

// The log files ("log*.txt") in a logs folder, absolute paths, sorted by name.
QStringList logFiles(const QString& logsDir);

// The lines of a text file, without their line feeds ("" when it does not exist).
QStringList lines(const QString& path);
QStringList lines(const QByteArray& text);

// Sets the last modification time of a file or folder to `days` days before now.
bool setAgeInDays(const QString& path, int days);

// A tagged log line: tag, message, blank, "[mm:ss:zzz]".
QRegularExpression taggedLine(const QString& tag, const QString& message);

} // namespace LogTestFiles
