#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace NodeSetup {

// The helper's command line, read once at start-up and only read afterwards.
struct Options
{
    QString baseURL;
    QString logPath;
    QString appPath;
    bool reopen = true;
    bool dryRun = false;
};

// Scans the argument list (element 0 is the program's path and is never looked at).
// Never fails: unknown arguments are skipped, a value option at the end has no effect.
// An empty log path becomes homePath + the product's logs folder + a name stamped with now.
Options parseOptions(const QStringList& arguments, const QDateTime& now, const QString& homePath);

// The same with the current local time and the user's home folder.
Options parseOptions(const QStringList& arguments);

// homePath + "/Library/Application Support/Corvane Software/Pelmora/logs/nodejs-install-"
// + now as "yyMMdd-HHmmss" + ".txt"
QString defaultLogPath(const QDateTime& now, const QString& homePath);

} // namespace NodeSetup
