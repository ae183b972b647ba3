// plm-host runtime: the JavaScript runtime the runtime plugin reports.
#include "HostCommand.h"
#include "PluginHost.h"

#include "RuntimeJSInterface.h"

#include <cstdio>

namespace {

int printRuntime(PluginHost& host, const QStringList& args)
{
    if (!args.isEmpty())
        return HostCommands::usageError(QStringLiteral("runtime takes no arguments"));
    auto* runtime = host.require<RuntimeJSInterface>("runtime");
    if (!runtime)
        return kExitFailure;
    std::printf("%s\n", qPrintable(runtime->availableRuntime()));
    return kExitOk;
}

} // namespace

PLM_HOST_COMMAND("runtime", "", printRuntime);
