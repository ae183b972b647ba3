#pragma once

#include <QtPlugin>
#include <QPair>
#include <QString>

// Shared with the host; the declaration order is the vtable slot order.
class LoggingInterface
{
public:
    virtual void close() = 0;
    virtual void install() = 0;
    virtual void install(const QString& appDataPath, const QString& settingsFileName) = 0;
    virtual void switchLogging(bool enable) = 0;
    virtual bool isEnabled() const = 0;
    // First: the Documents link (or the logs folder when there is none); second: the logs folder.
    virtual QPair<QString, QString> getPathForLogs() = 0;
};

#define LoggingInterface_iid "com.corvane.pelmora.LoggingInterface"
Q_DECLARE_INTERFACE(LoggingInterface, LoggingInterface_iid)
