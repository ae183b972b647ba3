#pragma once

#include "LoggingInterface.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QMutex>
#include <QObject>
#include <QSettings>
#include <QString>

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
    void appendToFile(QByteArrayView line);
    qsizetype writeAsMuchAsPossible(QByteArrayView data);
    void makeDocumentsLink(const QString& appDataPath, const QString& logsDirectory);

    // m_file, m_unfinishedLine, m_writeFailing and m_active are touched only with m_mutex
    // held: the handler runs on any thread, while install and close come from the GUI
    // thread or a close request.
    //
    // Lines go to the file unbuffered, one write per line, so each is on disk when the call
    // returns and a failed write leaves nothing behind to block or swell later writes.
    QFile m_file;
    // The tail of a line the disk took only part of; written before the next line so the
    // file keeps whole lines. At most one line long.
    QByteArray m_unfinishedLine;
    // Writes are failing (a full disk, say); the failure has been reported once.
    bool m_writeFailing = false;
    // The line being written, as UTF-8; kept so each line needs no allocation of its own.
    // Used with m_mutex held.
    QByteArray m_lineBytes;
    std::unique_ptr<QSettings> m_settings;
    mutable QMutex m_mutex;
    bool m_active = false;
    QString m_appDataPath;
    // A switch set before install(path, name) has created the store; written to the store
    // once it exists.
    std::optional<bool> m_pendingSwitch;
};
