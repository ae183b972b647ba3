// NodeSetup: installs the Node.js runtime that Pelmora needs, then reopens Pelmora.
#include "InstallerApp.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>

int main(int argc, char* argv[])
{
    // The command line is the helper's own: Qt sees only the program's name, so that an
    // argument such as "-reverse" after "--log" reaches the option scan unchanged.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    static auto* const delegate = new NodeSetup::InstallerApp(arguments);  // lives as long as the process
    QTimer::singleShot(0, delegate, [] { delegate->applicationDidFinishLaunching(); });
    return app.exec();
}
