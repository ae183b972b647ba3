#include "HostCommand.h"

#include <algorithm>
#include <cstdio>

namespace HostCommands {

QList<HostCommand>& all()
{
    // Function-local so that registrars in other files may run first.
    static QList<HostCommand> commands;
    return commands;
}

const HostCommand* find(const QString& name)
{
    const auto& commands = all();
    const auto it = std::find_if(commands.begin(), commands.end(),
                                 [&](const HostCommand& c) { return c.name == name; });
    return it == commands.end() ? nullptr : &*it;
}

int usageError(const QString& why)
{
    if (!why.isEmpty())
        std::fprintf(stderr, "plm-host: %s\n", qPrintable(why));
    auto commands = all();
    std::sort(commands.begin(), commands.end(),
              [](const HostCommand& a, const HostCommand& b) { return a.name < b.name; });
    std::fprintf(stderr, "usage:\n");
    for (const HostCommand& c : commands)
        std::fprintf(stderr, "  plm-host %s%s%s\n", qPrintable(c.name), c.usage.isEmpty() ? "" : " ",
                     qPrintable(c.usage));
    return kExitUsage;
}

} // namespace HostCommands
