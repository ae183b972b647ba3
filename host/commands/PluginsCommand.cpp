// plm-host plugins: what the host finds in its PlugIns folder and whether each casts.
#include "HostCommand.h"
#include "PluginHost.h"

#include "AboutInterface.h"
#include "LoggingInterface.h"
#include "RuntimeJSInterface.h"

#include <cstdio>

namespace {

// Whether the plugin object casts to the interface the host declares for its id.
bool castsToKnownInterface(QObject* object, const QString& iid)
{
    if (!object)
        return false;
    if (iid == QLatin1String(RuntimeJSInterface_iid))
        return qobject_cast<RuntimeJSInterface*>(object) != nullptr;
    if (iid == QLatin1String(LoggingInterface_iid))
        return qobject_cast<LoggingInterface*>(object) != nullptr;
    if (iid == QLatin1String(AboutInterface_iid))
        return qobject_cast<AboutInterface*>(object) != nullptr;
    return false;
}

int listPlugins(PluginHost& host, const QStringList& args)
{
    if (!args.isEmpty())
        return HostCommands::usageError(QStringLiteral("plugins takes no arguments"));
    for (const PluginHost::Library& lib : host.libraries()) {
        const bool ok = !lib.iid.isEmpty() && castsToKnownInterface(lib.loader->instance(), lib.iid);
        std::printf("%s %s %s %s\n", qPrintable(lib.fileName),
                    qPrintable(lib.iid.isEmpty() ? QStringLiteral("-") : lib.iid),
                    qPrintable(lib.className.isEmpty() ? QStringLiteral("-") : lib.className),
                    ok ? "cast-ok" : "cast-failed");
    }
    return kExitOk;
}

} // namespace

PLM_HOST_COMMAND("plugins", "", listPlugins);
