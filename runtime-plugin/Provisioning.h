#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

// Getting Node.js installed: two questions to the user, then the setup helper started
// through "open" with its command line, then the host asked to quit. Everything the flow
// touches comes in through Environment, so tests drive it with their own answers, folders,
// clock and program; the plugin fills it with the real boxes and the product's constants.
namespace Provisioning {

struct Question
{
    QString title;
    QString text;
};

const Question& missingComponentQuestion();
const Question& closeAppQuestion();

struct BundlePaths
{
    QString helperBundle;  // <bundle>/Contents/Helpers/NodeSetup.app
    QString hostBundle;    // <bundle>, absolute
};

// Both derived from the host's executable folder (<bundle>/Contents/MacOS).
BundlePaths bundlePathsFor(const QString& executableDir);

// logsDir/nodejs-install-yyMMdd-hhmmss.txt, the hour from 00 to 23.
QString installLogPath(const QString& logsDir, const QDateTime& localTime);

// The nine arguments to "open": a new instance of the helper, then the helper's options.
QStringList helperArguments(const QString& helperBundle, const QString& installLog,
                            const QString& hostBundle, const QString& baseUrl);

struct Environment
{
    QString executableDir;
    QString appLocalDataDir;   // the logs folder is "logs" in it
    QString openProgram;
    QString baseUrl;
    std::function<QDateTime()> now;
    // Shows the question; true only when the user answered Yes.
    std::function<bool(const Question&)> askYes;
    // Flag only: the stored value stays, but the next search runs again.
    std::function<void()> invalidateRuntimeCache;
    // Flag and value.
    std::function<void()> clearRuntimeCache;
    std::function<void()> quitApplication;
};

// false: first question refused; true: only the second refused (cache invalidated);
// otherwise whether the helper was started.
bool ensureAvailable(const Environment& env);

// true when "open" was started; quits the application afterwards when asked to.
bool startNodeInstallerHelper(const Environment& env, bool quitAfterStart);

} // namespace Provisioning
