#pragma once

#include <QDateTime>
#include <QPair>
#include <QString>

// Where the logs go and how long they stay, decided from plain inputs (the application
// data directory, the Documents directory, the clock), so the rules are tested directly.
namespace LogPaths {

// The folder under the application data directory that holds the log files.
inline constexpr char logSubdir[] = "logs";

// How long a log file is kept after its last change.
inline constexpr int kRetentionDays = 14;

// Why install(appDataPath, settingsFileName) must not use these, or "" when it may. The data
// directory must be absolute: a relative one lands wherever the process was started ("/" for
// an application opened from the Finder). The settings file must lie in it: a name with a
// folder part could write anywhere.
QString installRefusal(const QString& appDataPath, const QString& settingsFileName);

// The application data directory joined with "logs".
QString logsDirectory(const QString& appDataPath);

// The last component of the application data directory, with or without a trailing "/".
QString folderName(const QString& appDataPath);

// Documents/<folder name>/logs, or empty when there is no Documents directory.
QString documentsLinkPath(const QString& documentsDir, const QString& appDataPath);

// The log file of a run started at `now`: <appData>/logs/log<yyMMdd-hhmmss>.txt.
QString logFilePath(const QString& appDataPath, const QDateTime& now);

// What getPathForLogs() answers: the link (and the logs folder) when our link stands at
// linkPath, else the logs folder alone; both cleaned.
QPair<QString, QString> pathsForLogs(const QString& logsDir, const QString& linkPath, bool linkPresent);

// Whether a file last modified at `modified` is past retention at `now`; a file modified
// exactly at the cut-off stays.
bool isExpired(const QDateTime& modified, const QDateTime& now);

} // namespace LogPaths
