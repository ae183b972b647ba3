#include "Options.h"

#include "SetupConstants.h"

#include <QDir>

namespace NodeSetup {

QString defaultLogPath(const QDateTime& now, const QString& homePath)
{
    return homePath + QStringLiteral("/Library/Application Support/Corvane Software/Pelmora/logs/nodejs-install-")
         + now.toString(QStringLiteral("yyMMdd-HHmmss")) + QStringLiteral(".txt");
}

Options parseOptions(const QStringList& arguments, const QDateTime& now, const QString& homePath)
{
    Options options;
    options.baseURL = SetupConstants::defaultBaseURL();
    options.appPath = QString::fromLatin1(SetupConstants::kDefaultAppPath);

    for (qsizetype i = 1; i < arguments.size();) {
        const QString& argument = arguments.at(i);
        QString* valueField = nullptr;
        if (argument == QLatin1String("--base-url"))
            valueField = &options.baseURL;
        else if (argument == QLatin1String("--log"))
            valueField = &options.logPath;
        else if (argument == QLatin1String("--app"))
            valueField = &options.appPath;

        if (valueField) {
            if (i + 1 >= arguments.size())
                break;  // a value option without its value ends the scan
            *valueField = arguments.at(i + 1);  // taken as it is, even if it reads like an option
            i += 2;
            continue;
        }
        if (argument == QLatin1String("--no-reopen"))
            options.reopen = false;
        else if (argument == QLatin1String("--dry-run"))
            options.dryRun = true;
        ++i;
    }

    if (options.logPath.isEmpty())
        options.logPath = defaultLogPath(now, homePath);
    return options;
}

Options parseOptions(const QStringList& arguments)
{
    return parseOptions(arguments, QDateTime::currentDateTime(), QDir::homePath());
}

} // namespace NodeSetup
