#include "RuntimeJS.h"

#include "AppleScriptLaunch.h"
#include "Provisioning.h"
#include "RuntimeConstants.h"
#include "RuntimeSearch.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QStandardPaths>

namespace {

// The last search result, kept for the life of the loaded library.
QString g_jsRuntimeCache;
bool g_jsRuntimeCached = false;

const QStringList& macNodeFallbacks()
{
    // Built once, on first use, from the product's fixed paths.
    static const QStringList kMacNodeFallbacks = [] {
        QStringList paths;
        for (const char* path : RuntimeConstants::kMacNodeFallbackPaths)
            paths.append(QString::fromLatin1(path));
        return paths;
    }();
    return kMacNodeFallbacks;
}

// The real surroundings of the provisioning flow: the boxes, the clock, the cache above.
Provisioning::Environment provisioningEnvironment()
{
    Provisioning::Environment env;
    env.executableDir = QCoreApplication::applicationDirPath();
    env.appLocalDataDir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    env.openProgram = RuntimeConstants::kOpenProgram;
    env.baseUrl = RuntimeConstants::kNodeDistBaseUrl;
    env.now = [] { return QDateTime::currentDateTime(); };
    env.askYes = [](const Provisioning::Question& question) {
        // No parent and no explicit default button: the toolkit's own choice applies.
        return QMessageBox::question(nullptr, question.title, question.text) == QMessageBox::Yes;
    };
    env.invalidateRuntimeCache = [] { g_jsRuntimeCached = false; };
    env.clearRuntimeCache = [] {
        g_jsRuntimeCache.clear();
        g_jsRuntimeCached = false;
    };
    env.quitApplication = [] { QCoreApplication::quit(); };
    return env;
}

} // namespace

QString RuntimeJS::availableRuntime()
{
    if (g_jsRuntimeCached)
        return g_jsRuntimeCache;
    RuntimeSearch::Setup setup;
    setup.nodeFallbacks = macNodeFallbacks();
    setup.managers = VersionManagers::Places::fromEnvironment(RuntimeConstants::kHomebrewOptDirs,
                                                               RuntimeConstants::kMiseSharedInstallDirs);
    setup.managers.miseSystemConfigDir = RuntimeConstants::kMiseSystemConfigDir;
    g_jsRuntimeCache = RuntimeSearch::findRuntime(setup);
    g_jsRuntimeCached = true;
    return g_jsRuntimeCache;
}

bool RuntimeJS::ensureAvailable()
{
    return Provisioning::ensureAvailable(provisioningEnvironment());
}

bool RuntimeJS::startNodeInstallerHelper(bool quitAfterStart)
{
    return Provisioning::startNodeInstallerHelper(provisioningEnvironment(), quitAfterStart);
}

bool RuntimeJS::updateQuarn()
{
    return runAppleScriptResource(RuntimeConstants::kQuarnUpdateResource,
                                  RuntimeConstants::kQuarnUpdateFileName, {});
}

bool RuntimeJS::runAppleScriptResource(const QString& resourcePath, const QString& fileName,
                                       const QList<QString>& extraArguments)
{
    return AppleScriptLaunch::runAppleScriptResource(
        resourcePath, fileName, extraArguments,
        QStandardPaths::writableLocation(QStandardPaths::TempLocation),
        RuntimeConstants::kOsascriptProgram);
}
