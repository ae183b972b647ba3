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
    auto* runtime = host.find<RuntimeJSInterface>();
    if (!runtime) {
        std::fprintf(stderr, "plm-host: no runtime plugin in %s\n", qPrintable(host.pluginDir()));
        return kExitFailure;
    }
    std::printf("%s\n", qPrintable(runtime->availableRuntime()));
    return kExitOk;
}

} // namespace

PLM_HOST_COMMAND("runtime", "", printRuntime);
