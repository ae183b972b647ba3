// plm-host update-engine: starts the engine check-and-repair script through the runtime
// plugin and prints whether it was started.
#include "HostCommand.h"
#include "PluginHost.h"

#include "RuntimeJSInterface.h"

#include <cstdio>

namespace {

int updateEngine(PluginHost& host, const QStringList& args)
{
    if (!args.isEmpty())
        return HostCommands::usageError(QStringLiteral("update-engine takes no arguments"));
    auto* runtime = host.require<RuntimeJSInterface>("runtime");
    if (!runtime)
        return kExitFailure;
    std::printf("%s\n", runtime->updateQuarn() ? "true" : "false");
    return kExitOk;
}

} // namespace

PLM_HOST_COMMAND("update-engine", "", updateEngine);
