// Renders the NodeSetup window at five moments of a run, and the two alerts, into PNG
// files: nodesetup-snapshots OUTPUT_FOLDER. Runs offscreen unless told otherwise.
#include "InstallerApp.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPixmap>
#include <QWidget>

#include <cstdio>

using namespace NodeSetup;

namespace {

// Runs the event loop for at least the given time, so that layout, painting and posted status
// changes are done before a picture is taken. The loop body runs once even for 0 ms.
void settle(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    do
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    while (timer.elapsed() < milliseconds);
}

// grab() paints the widget itself into a pixmap, so this works without a real screen. A failure is
// printed and returned, not thrown.
bool save(QWidget* widget, const QString& path)
{
    const bool ok = widget->grab().save(path, "PNG");
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char* argv[])
{
    // Must come before QApplication, whose constructor picks the platform plugin. A value already
    // set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: nodesetup-snapshots OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir out(arguments.at(1));
    // mkpath() also succeeds for a folder that exists, so a second run writes over the earlier
    // pictures.
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(out.path()));
        return 1;
    }

    const QString logPath = QStringLiteral("/Users/you/Library/Application Support/Corvane Software/Pelmora/logs/nodejs-install-251216-143005.txt");
    InstallerApp installer({QStringLiteral("NodeSetup"), QStringLiteral("--log"), logPath});
    installer.buildWindow();
    QWidget* window = installer.window();
    // Collected with &=, which still evaluates save() after a failure: the remaining pictures are
    // written and the exit code is 1.
    bool ok = true;
    settle(100);
    ok &= save(window, out.filePath(QStringLiteral("1-preparing.png")));

    // The download at 45 %, with the text and bar value a real download shows then.
    const DownloadProgressStatus downloading = downloadProgressStatus(0.45);
    installer.setStatus(downloading.text, downloading.percent);
    settle(50);
    ok &= save(window, out.filePath(QStringLiteral("2-downloading.png")));

    installer.setIndeterminate(QStringLiteral("Verifying Node.js installation..."));
    settle(400);  // let the moving bar move
    ok &= save(window, out.filePath(QStringLiteral("3-verifying.png")));

    // One report feeds both the window and the alert, so the two pictures show the same outcome.
    const FinishReport success = finishReport(true, false, QStringLiteral("Node.js installation completed."), logPath);
    installer.showReport(success);
    settle(50);
    ok &= save(window, out.filePath(QStringLiteral("4-success.png")));
    QMessageBox* alert = installer.createAlert(success, window);
    // show() instead of exec(), which would block here with nobody to close the alert.
    alert->show();
    settle(100);
    ok &= save(alert, out.filePath(QStringLiteral("alert-success.png")));
    // Deleted by hand; as a child of the window it would otherwise stay open through the failure
    // scene.
    delete alert;

    const FinishReport failure = finishReport(
        false, false,
        QStringLiteral("Node.js installation failed.\n\nThe server answered 404 for https://nodejs.org/dist/latest-v24.x/node-v24.11.1.pkg."),
        logPath);
    installer.showReport(failure);
    settle(50);
    ok &= save(window, out.filePath(QStringLiteral("5-failure.png")));
    alert = installer.createAlert(failure, window);
    alert->show();
    settle(100);
    ok &= save(alert, out.filePath(QStringLiteral("alert-failure.png")));
    delete alert;
    return ok ? 0 : 1;
}
