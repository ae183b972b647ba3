#pragma once

#include "LoggingInterface.h"

#include <QFile>
#include <QMutex>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QTextStream>

#include <memory>
#include <optional>

// The plugin object of libjournal. Once installed it is the process's Qt message handler:
// every message, on any thread, becomes one line on standard output and in the log file.
class LoggingMessages : public QObject, public LoggingInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID LoggingInterface_iid)
    Q_INTERFACES(LoggingInterface)

public:
    LoggingMessages();
    ~LoggingMessages() override;

    void close() override;
    void install() override;
    void install(const QString& appDataPath, const QString& settingsFileName) override;
    void switchLogging(bool enable) override;
    bool isEnabled() const override;
    QPair<QString, QString> getPathForLogs() override;

    // The body of the message handler; runs on whichever thread emits the message.
    void processor(QtMsgType type, const QMessageLogContext& context, const QString& message);

    void removeOldLogFiles(const QString& logsDirectory);
    void initSettings(const QString& appDataPath, const QString& settingsFileName);
    void saveSettings(bool enable) const;

private:
    void closeImpl();
    bool isActive() const;
    void makeDocumentsLink(const QString& appDataPath, const QString& logsDirectory);

    // m_file, m_stream and m_active are touched only with m_mutex held: the handler runs
    // on any thread, while install and close come from the GUI thread or a close request.
    QFile m_file;
    QTextStream m_stream;
    std::unique_ptr<QSettings> m_settings;
    mutable QMutex m_mutex;
    bool m_active = false;
    QString m_appDataPath;
    // A switch set before install(path, name) has created the store; written to the store
    // once it exists.
    std::optional<bool> m_pendingSwitch;
};
