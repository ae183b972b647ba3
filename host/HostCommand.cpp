/*
 * Keeps the table of plm-host's subcommands and answers lookups and usage output from it.
 * Registrars append to all() during static initialisation; find() then matches a name exactly and
 * returns a pointer into the list, which a later append may leave dangling.
 */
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

QString usageText()
{
    // Sorts a copy, as registration order across files is unspecified; the table and pointers from
    // find() stay untouched.
    auto commands = all();
    std::sort(commands.begin(), commands.end(),
              [](const HostCommand& a, const HostCommand& b) { return a.name < b.name; });
    QString text = QStringLiteral("usage:\n  plm-host --help\n  plm-host --version\n");
    for (const HostCommand& c : commands)
        text += QStringLiteral("  plm-host %1%2%3\n").arg(c.name, c.usage.isEmpty() ? QString() : QStringLiteral(" "), c.usage);
    return text;
}

int usageError(const QString& why)
{
    if (!why.isEmpty())
        std::fprintf(stderr, "plm-host: %s\n", qPrintable(why));
    std::fprintf(stderr, "%s", qPrintable(usageText()));
    return kExitUsage;
}

} // namespace HostCommands
