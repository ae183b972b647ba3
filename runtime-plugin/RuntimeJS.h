#pragma once

#include "RuntimeJSInterface.h"

#include <QList>
#include <QObject>
#include <QString>

// The plugin object of libnodeprobe. It holds no state: the runtime cache is process-wide,
// so a plugin object created after another one was destroyed sees the same answer.
class RuntimeJS : public QObject, public RuntimeJSInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID RuntimeJSInterface_iid)
    Q_INTERFACES(RuntimeJSInterface)

public:
    RuntimeJS() = default;

    QString availableRuntime() override;
    bool ensureAvailable() override;
    bool updateQuarn() override;

    // Starts the Node.js setup helper through "open"; true when it was started.
    bool startNodeInstallerHelper(bool quitAfterStart);
    // Copies a script resource to the temporary folder as fileName and starts osascript on it.
    bool runAppleScriptResource(const QString& resourcePath, const QString& fileName,
                                const QList<QString>& extraArguments);
};
