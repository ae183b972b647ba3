// Where the log files go, the Documents link to them, and how long they are kept.
#include "LoggingMessages.h"

#include "LogPaths.h"
#include "LoggingMessagesDetail.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStandardPaths>

#include <cstdio>

void LoggingMessages::install(const QString& appDataPath, const QString& settingsFileName)
{
    // Refused before anything is made, so bad paths leave no folder, link or settings file.
    const QString refusal = LogPaths::installRefusal(appDataPath, settingsFileName);
    if (!refusal.isEmpty()) {
        std::fprintf(stderr, "!!! ERROR in file output: %s\n", LoggingMessagesDetail::shownOnConsole(refusal).toLocal8Bit().constData());
        std::fflush(stderr);
        return;
    }
    if (isActive())
        return;

    const QString logsDirectory = LogPaths::logsDirectory(appDataPath);
    if (QDir().mkpath(logsDirectory))
        makeDocumentsLink(appDataPath, logsDirectory);
    removeOldLogFiles(logsDirectory);

    {
        const QMutexLocker lock(&m_mutex);
        m_file.setFileName(LogPaths::logFilePath(appDataPath, QDateTime::currentDateTime()));
    }
    m_appDataPath = appDataPath;
    initSettings(appDataPath, settingsFileName);
    if (isEnabled())
        install();
}

void LoggingMessages::makeDocumentsLink(const QString& appDataPath, const QString& logsDirectory)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString link = LogPaths::documentsLinkPath(documents, appDataPath);
    if (link.isEmpty() || !QDir().mkpath(QFileInfo(link).path()))
        return;
    // Whatever already stands there is left alone: a link of ours or the user's choice, or
    // a real folder or file that may hold the user's own things.
    const QFileInfo existing(link);
    if (existing.isSymLink() || existing.exists())
        return;
    QFile::link(QFileInfo(logsDirectory).absoluteFilePath(), link);
}

void LoggingMessages::removeOldLogFiles(const QString& logsDirectory)
{
    if (logsDirectory.isEmpty())
        return;  // QDir would read an empty path as the working directory
    const QDateTime now = QDateTime::currentDateTime();
    // Without QDir::CaseSensitive the pattern also takes "notes.TXT"; hidden files and
    // folders are not listed.
    const QFileInfoList files =
        QDir(logsDirectory).entryInfoList({QStringLiteral("*.txt")}, QDir::Files, QDir::Unsorted);
    for (const QFileInfo& file : files) {
        if (LogPaths::isExpired(file.lastModified(), now))
            QFile::remove(file.absoluteFilePath());
    }
}

QPair<QString, QString> LoggingMessages::getPathForLogs()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString link = LogPaths::documentsLinkPath(documents, m_appDataPath);
    // Only a symbolic link leads to the logs; a real folder or file left at that path is
    // not ours and holds no logs.
    const bool linkPresent = !link.isEmpty() && QFileInfo(link).isSymLink();
    return LogPaths::pathsForLogs(LogPaths::logsDirectory(m_appDataPath), link, linkPresent);
}
