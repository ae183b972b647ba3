// plm-host log: starts logging as the application does at start-up, then optionally
// flips the switch, emits messages and prints where the logs are shown.
#include "HostCommand.h"
#include "PluginHost.h"

#include "LoggingInterface.h"

#include <QMessageLogger>

#include <cstdio>
#include <optional>

namespace {

struct Emission
{
    QtMsgType type;
    QString text;
};

bool messageType(const QString& name, QtMsgType* type)
{
    // Fatal is left out on purpose: it would end the host.
    static const QList<QPair<QString, QtMsgType>> kTypes = {
        {QStringLiteral("debug"), QtDebugMsg},
        {QStringLiteral("info"), QtInfoMsg},
        {QStringLiteral("warning"), QtWarningMsg},
        {QStringLiteral("critical"), QtCriticalMsg},
    };
    for (const auto& [typeName, value] : kTypes) {
        if (typeName == name) {
            *type = value;
            return true;
        }
    }
    return false;
}

void emitMessage(const Emission& e)
{
    const QMessageLogger logger;
    const QByteArray text = e.text.toUtf8();
    switch (e.type) {
    case QtDebugMsg: logger.debug("%s", text.constData()); break;
    case QtInfoMsg: logger.info("%s", text.constData()); break;
    case QtWarningMsg: logger.warning("%s", text.constData()); break;
    default: logger.critical("%s", text.constData()); break;
    }
}

int runLog(PluginHost& host, const QStringList& args)
{
    // Given but empty is passed on: the plugin judges the paths, as it does for a real host.
    std::optional<QString> dataDir;
    std::optional<QString> settingsName;
    QString switchTo;
    QList<Emission> emissions;
    bool printPaths = false;

    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        const auto valueCount = [&](qsizetype n) { return i + n < args.size(); };
        if (arg == QLatin1String("--data-dir") && valueCount(1)) {
            dataDir = args.at(++i);
        } else if (arg == QLatin1String("--settings") && valueCount(1)) {
            settingsName = args.at(++i);
        } else if (arg == QLatin1String("--switch") && valueCount(1)) {
            switchTo = args.at(++i);
            if (switchTo != QLatin1String("on") && switchTo != QLatin1String("off"))
                return HostCommands::usageError(QStringLiteral("--switch takes on or off"));
        } else if (arg == QLatin1String("--emit") && valueCount(2)) {
            Emission e;
            if (!messageType(args.at(i + 1), &e.type))
                return HostCommands::usageError(
                    QStringLiteral("unknown message type: %1 (debug, info, warning, critical)").arg(args.at(i + 1)));
            e.text = args.at(i + 2);
            emissions.append(e);
            i += 2;
        } else if (arg == QLatin1String("--paths")) {
            printPaths = true;
        } else {
            return HostCommands::usageError(QStringLiteral("log: bad or incomplete argument: %1").arg(arg));
        }
    }
    if (!dataDir || !settingsName)
        return HostCommands::usageError(QStringLiteral("log needs --data-dir and --settings"));

    auto* logging = host.require<LoggingInterface>("logging");
    if (!logging)
        return kExitFailure;
    logging->install(*dataDir, *settingsName);
    if (!switchTo.isEmpty())
        logging->switchLogging(switchTo == QLatin1String("on"));
    for (const Emission& e : emissions)
        emitMessage(e);
    if (printPaths) {
        const auto paths = logging->getPathForLogs();
        std::printf("%s\n%s\n", qPrintable(paths.first), qPrintable(paths.second));
    }
    std::fflush(stdout);
    return kExitOk;
}

} // namespace

PLM_HOST_COMMAND("log", "--data-dir DIR --settings NAME [--switch on|off] [--emit TYPE TEXT]... [--paths]", runLog);
