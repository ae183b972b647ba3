// plm-host: a stand-in for the Pelmora application. It loads the plugins of its bundle
// exactly as the application does and drives them from the command line.
#include "HostCommand.h"
#include "PluginHost.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
#if !defined(Q_OS_DARWIN)
    // A command-line host also runs where no display server is: fall back to offscreen
    // windows. A Mac always has its window server, and no DISPLAY to say so.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif

    // Every argument belongs to the command: Qt would otherwise take options such as --style
    // for itself. Qt settings come from the environment (QT_QPA_PLATFORM and friends).
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Corvane Software"));
    QCoreApplication::setApplicationName(QStringLiteral("Pelmora"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PLM_HOST_VERSION));

    if (args.isEmpty())
        return HostCommands::usageError(QStringLiteral("no command given"));
    const HostCommand* command = HostCommands::find(args.first());
    if (!command)
        return HostCommands::usageError(QStringLiteral("unknown command: %1").arg(args.first()));

    PluginHost host(PluginHost::bundlePluginDir());
    return command->run(host, args.mid(1));
}
