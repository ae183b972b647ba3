#include "LogPaths.h"

#include <QDir>
#include <QFileInfo>

namespace LogPaths {

QString installRefusal(const QString& appDataPath, const QString& settingsFileName)
{
    if (appDataPath.isEmpty())
        return QStringLiteral("the application data directory is empty");
    if (QDir::isRelativePath(appDataPath))
        return QStringLiteral("the application data directory \"%1\" is not an absolute path").arg(appDataPath);
    if (settingsFileName.isEmpty())
        return QStringLiteral("the settings file name is empty");
    if (settingsFileName.contains(QLatin1Char('/')) || settingsFileName == QLatin1String(".")
        || settingsFileName == QLatin1String(".."))
        return QStringLiteral("the settings file name \"%1\" is not a plain file name in the application data directory")
            .arg(settingsFileName);
    return QString();
}

QString logsDirectory(const QString& appDataPath)
{
    return QDir(appDataPath).filePath(QLatin1StringView(logSubdir));
}

QString folderName(const QString& appDataPath)
{
    const QString name = QFileInfo(appDataPath).fileName();
    return name.isEmpty() ? QDir(appDataPath).dirName() : name;
}

QString documentsLinkPath(const QString& documentsDir, const QString& appDataPath)
{
    if (documentsDir.isEmpty())
        return QString();
    return QDir(QDir(documentsDir).filePath(folderName(appDataPath))).filePath(QLatin1StringView(logSubdir));
}

QString logFilePath(const QString& appDataPath, const QDateTime& now)
{
    return QDir(appDataPath).filePath(QStringLiteral("%1/log%2.txt")
                                          .arg(QLatin1StringView(logSubdir),
                                               now.toString(QStringLiteral("yyMMdd-hhmmss"))));
}

QPair<QString, QString> pathsForLogs(const QString& logsDir, const QString& linkPath, bool linkPresent)
{
    if (linkPresent && !linkPath.isEmpty())
        return {QDir::cleanPath(linkPath), QDir::cleanPath(logsDir)};
    return {QDir::cleanPath(logsDir), QString()};
}

bool isExpired(const QDateTime& modified, const QDateTime& now)
{
    return modified < now.addDays(-kRetentionDays);
}

} // namespace LogPaths
