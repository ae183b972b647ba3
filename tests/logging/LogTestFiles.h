#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

// File helpers of the logging tests (reading a file's lines is TestFiles::lines).
namespace LogTestFiles {

// The log files ("log*.txt") in a logs folder, absolute paths, sorted by name.
QStringList logFiles(const QString& logsDir);

// Every file, folder and link under a folder, recursively, hidden ones too, as paths relative
// to it, sorted: compared before and after a call, it shows whether the call wrote anything.
QStringList entriesUnder(const QString& folder);

// Sets the last modification time of a file or folder to `days` days before now.
bool setAgeInDays(const QString& path, int days);

// A tagged log line: tag, message, blank, "[mm:ss:zzz]".
QRegularExpression taggedLine(const QString& tag, const QString& message);

} // namespace LogTestFiles
