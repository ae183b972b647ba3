// NodeSetup: installs the Node.js runtime that Pelmora needs, then reopens Pelmora.
#include "InstallerApp.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // The run goes on, and its report still appears, when the window is closed.
    QApplication::setQuitOnLastWindowClosed(false);
    static auto* const delegate = new NodeSetup::InstallerApp(QCoreApplication::arguments());  // lives as long as the process
    QTimer::singleShot(0, delegate, [] { delegate->applicationDidFinishLaunching(); });
    return app.exec();
}
