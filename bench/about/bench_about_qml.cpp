// How much a later showWindowQML() costs against the first one. The first creates the QML
// engine, loads the document and its style modules and renders the first frame; a later one
// shows the already loaded window again (closed in between, as a person would) with new texts.
// Both are timed from the call to the first frame on screen. Runs offscreen with an empty
// cache folder, so the first request is measured cold and nothing lands in the real home.
#include "AboutInterface.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPluginLoader>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kLaterRuns = 25;

QQuickWindow* visibleQuickWindow()
{
    const auto windows = QGuiApplication::topLevelWindows();
    for (QWindow* w : windows)
        if (auto* quick = qobject_cast<QQuickWindow*>(w); quick && quick->isVisible())
            return quick;
    return nullptr;
}

// Lets the event loop run until the window has put a frame on screen; false on a timeout.
bool waitForFrame(QQuickWindow* window)
{
    QEventLoop loop;
    bool swapped = false;
    const auto connection = QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
        swapped = true;
        loop.quit();
    }, Qt::DirectConnection);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
    return swapped;
}

double milliseconds(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

// One request, timed from the call to its first frame; a negative result when nothing showed.
double timedShow(AboutInterface* about, const QString& uid, const QString& desc)
{
    QElapsedTimer timer;
    timer.start();
    about->showWindowQML(uid, desc);
    QQuickWindow* window = visibleQuickWindow();
    if (!window || !waitForFrame(window))
        return -1.0;
    return milliseconds(timer.nsecsElapsed());
}

} // namespace

int main(int argc, char* argv[])
{
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    for (const char* name : {"HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
        qputenv(name, QFile::encodeName(scratch.path()));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Corvane Software"));
    QCoreApplication::setApplicationName(QStringLiteral("Pelmora"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));

    QPluginLoader loader(QStringLiteral(INFOPANEL_PATH));
    auto* about = qobject_cast<AboutInterface*>(loader.instance());
    if (!about) {
        std::fprintf(stderr, "cannot load %s: %s\n", INFOPANEL_PATH, qPrintable(loader.errorString()));
        return 1;
    }

    const double first = timedShow(about, QStringLiteral("BENCH-0"), QStringLiteral("first request"));
    if (first < 0) {
        std::fprintf(stderr, "the first request showed no frame\n");
        return 1;
    }

    std::vector<double> later;
    for (int i = 1; i <= kLaterRuns; ++i) {
        visibleQuickWindow()->close();
        QCoreApplication::processEvents();
        const double ms = timedShow(about, QStringLiteral("BENCH-%1").arg(i), QStringLiteral("request %1").arg(i));
        if (ms < 0) {
            std::fprintf(stderr, "request %d showed no frame\n", i);
            return 1;
        }
        later.push_back(ms);
    }
    std::sort(later.begin(), later.end());
    const double median = later[later.size() / 2];

    std::printf("QML About window, platform %s\n", qPrintable(QGuiApplication::platformName()));
    std::printf("  first showWindowQML (engine, document, first frame): %9.3f ms  (baseline)\n", first);
    std::printf("  later showWindowQML (median of %d, to the frame):    %9.3f ms  (min %.3f, max %.3f)\n",
                kLaterRuns, median, later.front(), later.back());
    std::printf("  ratio later/first: %.2f %%  (goal: at most 5 %%)\n", 100.0 * median / first);

    // Quit through the event loop so the engine is disposed of as in the application.
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return QCoreApplication::exec();
}
