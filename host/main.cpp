// plm-host: a stand-in for the Pelmora application. It loads the plugins of its bundle
// exactly as the application does and drives them from the command line.
#include "HostCommand.h"
#include "PluginHost.h"

#include <QApplication>
#include <QCommandLineParser>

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

    // Options before the command are the host's own; everything from the command on is the
    // command's, which parses it itself.
    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Prints the commands."));
    parser.addOption(help);
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Prints the version of the components."));
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("What to do."));
    if (!parser.parse(QStringList{QStringLiteral("plm-host")} + args))
        return HostCommands::usageError(parser.errorText());
    if (parser.isSet(help)) {
        std::printf("%s", qPrintable(HostCommands::usageText()));
        return kExitOk;
    }
    if (parser.isSet(version)) {
        std::printf("plm-host %s\n", PLM_HOST_VERSION);
        return kExitOk;
    }
    const QStringList words = parser.positionalArguments();
    if (words.isEmpty())
        return HostCommands::usageError(QStringLiteral("no command given"));
    const HostCommand* command = HostCommands::find(words.first());
    if (!command)
        return HostCommands::usageError(QStringLiteral("unknown command: %1").arg(words.first()));

    PluginHost host(PluginHost::bundlePluginDir());
    return command->run(host, words.mid(1));
}
