#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class PluginHost;

// One subcommand of plm-host. Command files register themselves with PLM_HOST_COMMAND.
struct HostCommand
{
    QString name;
    QString usage;  // the arguments after the name, for the usage text
    int (*run)(PluginHost& host, const QStringList& args) = nullptr;
};

namespace HostCommands {
QList<HostCommand>& all();
const HostCommand* find(const QString& name);
// The usage of every command, one line each, after a "usage:" line.
QString usageText();
// Prints why and the usage to standard error; returns the exit code for bad usage.
int usageError(const QString& why);

struct Registrar
{
    explicit Registrar(HostCommand command) { all().append(std::move(command)); }
};
} // namespace HostCommands

// Exit codes of plm-host.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

#define PLM_HOST_COMMAND_CAT2(a, b) a##b
#define PLM_HOST_COMMAND_CAT(a, b) PLM_HOST_COMMAND_CAT2(a, b)
#define PLM_HOST_COMMAND(name, usage, fn) \
    static const HostCommands::Registrar PLM_HOST_COMMAND_CAT(plmHostCommand_, __LINE__)( \
        HostCommand{QStringLiteral(name), QStringLiteral(usage), fn})
