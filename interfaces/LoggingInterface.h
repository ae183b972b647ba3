#pragma once

#include <QtPlugin>
#include <QPair>
#include <QString>

// Shared with the host; the declaration order is the vtable slot order.
// Called on the GUI thread; the message handler it installs runs on any thread that emits a
// message. Failures print "!!! ERROR in file output: <reason>" on standard error.
class LoggingInterface
{
public:
    // Stops capturing and restores Qt's default message handler, not one the host had: a
    // host with its own handler installs it again. The critical message "LOG_CLOSE" does
    // the same from any thread.
    virtual void close() = 0;
    // Starts capturing into the log file named by install(path, name), replacing the
    // current message handler.
    virtual void install() = 0;
    // Call early: prepares <appDataPath>/logs (the Documents link, 14-day retention), reads
    // the switch from <appDataPath>/<settingsFileName> and, when it is on, starts capturing.
    // An empty or relative appDataPath, or a settings name that is empty, ".", ".." or has a
    // "/", is refused with the error line before anything is made.
    virtual void install(const QString& appDataPath, const QString& settingsFileName) = 0;
    // Stores the switch and starts or stops capturing.
    virtual void switchLogging(bool enable) = 0;
    // True unless the switch is off.
    virtual bool isEnabled() const = 0;
    // After install(path, name). First: the Documents link; second: the logs folder. Without
    // the link: the logs folder and "". Before an accepted install(path, name): the relative
    // "logs" and "", which name no folder.
    virtual QPair<QString, QString> getPathForLogs() = 0;
};

#define LoggingInterface_iid "com.corvane.pelmora.LoggingInterface"
Q_DECLARE_INTERFACE(LoggingInterface, LoggingInterface_iid)
