#include "RuntimeJS.h"

#include "RuntimeSearch.h"

namespace {

// The last search result, kept for the life of the loaded library.
QString g_jsRuntimeCache;
bool g_jsRuntimeCached = false;

const QStringList& macNodeFallbacks()
{
    // Where the usual macOS installers put Node.js, when the host's search path misses it.
    static const QStringList kMacNodeFallbacks = {
        QStringLiteral("/opt/homebrew/bin/node"),
        QStringLiteral("/usr/local/bin/node"),
        QStringLiteral("/opt/local/bin/node"),
    };
    return kMacNodeFallbacks;
}

} // namespace

QString RuntimeJS::availableRuntime()
{
    if (g_jsRuntimeCached)
        return g_jsRuntimeCache;
    g_jsRuntimeCache = RuntimeSearch::findRuntime(macNodeFallbacks());
    g_jsRuntimeCached = true;
    return g_jsRuntimeCache;
}

bool RuntimeJS::ensureAvailable()
{
    return false;  // provisioning through the setup helper is not built yet
}

bool RuntimeJS::updateQuarn()
{
    return false;  // the engine update script is not built yet
}
