#include "Provisioning.h"

#include "LogEscape.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace Provisioning {

namespace {

// Warning lines in the default category and without a source location (the bare logger
// would leave the category null). A path in them is escaped: the host's folder names are
// anyone's choice.
QDebug warningLine()
{
    return QMessageLogger(nullptr, 0, nullptr).warning().noquote();
}

} // namespace

const Question& missingComponentQuestion()
{
    static const Question question{
        QStringLiteral("Missing Component"),
        QStringLiteral("One of the files required by PLM is missing from your machine. "
                       "Do we have permission to download this file?\n")};
    return question;
}

const Question& closeAppQuestion()
{
    static const Question question{
        QStringLiteral("Close app"),
        QStringLiteral("To install this component, PMR needs to close. Close it now?")};
    return question;
}

BundlePaths bundlePathsFor(const QString& executableDir)
{
    const QDir macOS(executableDir);
    return {
        QDir::cleanPath(macOS.filePath(QStringLiteral("../Helpers/NodeSetup.app"))),
        QDir::cleanPath(QDir(macOS.filePath(QStringLiteral("../.."))).absolutePath()),
    };
}

QString installLogPath(const QString& logsDir, const QDateTime& localTime)
{
    // No AM/PM marker in the format, so "hh" is the 24-hour clock.
    const QString stamp = localTime.toString(QStringLiteral("yyMMdd-hhmmss"));
    return QDir(logsDir).filePath(QStringLiteral("nodejs-install-%1.txt").arg(stamp));
}

QStringList helperArguments(const QString& helperBundle, const QString& installLog,
                            const QString& hostBundle, const QString& baseUrl)
{
    return {
        QStringLiteral("-n"), helperBundle, QStringLiteral("--args"),
        QStringLiteral("--log"), installLog,
        QStringLiteral("--app"), hostBundle,
        QStringLiteral("--base-url"), baseUrl,
    };
}

bool ensureAvailable(const Environment& env)
{
    if (!env.askYes(missingComponentQuestion()))
        return false;
    if (env.askYes(closeAppQuestion()))
        return startNodeInstallerHelper(env, true);
    env.invalidateRuntimeCache();
    return true;
}

bool startNodeInstallerHelper(const Environment& env, bool quitAfterStart)
{
    const BundlePaths paths = bundlePathsFor(env.executableDir);
    if (!QFileInfo(paths.helperBundle).isDir()) {
        warningLine() << "[RuntimeJS] installer helper missing:" << LogEscape::escaped(paths.helperBundle);
        return false;
    }

    const QString logsDir = env.appLocalDataDir + QStringLiteral("/logs");
    // Not checked: the helper gets the path all the same and deals with its log itself.
    QDir().mkpath(logsDir);
    const QString installLog = installLogPath(logsDir, env.now());
    env.clearRuntimeCache();

    // Detached, working folder inherited: the helper outlives the host.
    const QStringList arguments = helperArguments(paths.helperBundle, installLog, paths.hostBundle, env.baseUrl);
    if (!QProcess::startDetached(env.openProgram, arguments)) {
        warningLine() << "[RuntimeJS] unable to start installer helper:" << LogEscape::escaped(paths.helperBundle);
        return false;
    }
    if (quitAfterStart)
        env.quitApplication();
    return true;
}

} // namespace Provisioning
