// plm-host about: shows one form of the About window as the application would. With
// --screenshot the window is rendered (offscreen where no display is) into a PNG file and the
// host exits instead of waiting for a person to close it.
#include "HostCommand.h"
#include "PluginHost.h"

#include "AboutInterface.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QQuickWindow>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <algorithm>
#include <optional>
#include <variant>

namespace {

struct AboutRequest
{
    QString form;  // modeless, once, qml or qml-payload
    QString uid;
    QString desc;
    AboutWindowQMLStyle style;
    bool hasStyle = false;
    QString screenshot;  // empty: wait for the person to close the window
};

std::optional<AboutWindowQMLStyle> parseStyle(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 5)
        return std::nullopt;
    bool ok = false;
    const double size = parts[4].trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return AboutWindowQMLStyle{parts[0].trimmed(), parts[1].trimmed(), parts[2].trimmed(),
                               parts[3].trimmed(), size};
}

// Returns the request, or the reason the arguments are wrong.
std::variant<AboutRequest, QString> parseArguments(const QStringList& args)
{
    AboutRequest request;
    bool haveUid = false;
    bool haveDesc = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& option = args[i];
        if (i + 1 >= args.size())
            return QStringLiteral("%1 needs a value").arg(option);
        const QString& value = args[++i];
        if (option == QLatin1String("--form")) {
            static const QStringList kForms = {QStringLiteral("modeless"), QStringLiteral("once"),
                                               QStringLiteral("qml"), QStringLiteral("qml-payload")};
            if (!kForms.contains(value))
                return QStringLiteral("unknown form: %1").arg(value);
            request.form = value;
        } else if (option == QLatin1String("--uid")) {
            request.uid = value;
            haveUid = true;
        } else if (option == QLatin1String("--desc")) {
            request.desc = value;
            haveDesc = true;
        } else if (option == QLatin1String("--style")) {
            const auto style = parseStyle(value);
            if (!style)
                return QStringLiteral("--style needs BG,BUTTON,TEXT,LINK,SIZE with a numeric size");
            request.style = *style;
            request.hasStyle = true;
        } else if (option == QLatin1String("--screenshot")) {
            if (value.isEmpty())
                return QStringLiteral("--screenshot needs a file name");
            request.screenshot = value;
        } else {
            return QStringLiteral("unknown option: %1").arg(option);
        }
    }
    if (request.form.isEmpty())
        return QStringLiteral("about needs --form");
    if (!haveUid || !haveDesc)
        return QStringLiteral("about needs --uid and --desc (either may be empty)");
    if (request.hasStyle && request.form != QLatin1String("qml-payload"))
        return QStringLiteral("--style applies to --form qml-payload only");
    return request;
}

bool anyWindowVisible()
{
    const auto windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.begin(), windows.end(), [](QWindow* w) { return w->isVisible(); });
}

// Lets the event loop run until the window is on screen (offscreen: has a surface to draw to).
bool waitForExposed(QWindow* window)
{
    const QDeadlineTimer deadline(5000);
    while (window && !window->isExposed() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return window && window->isExposed();
}

QWidget* visibleTopLevelWidget()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget* w : widgets)
        if (w->isVisible())
            return w;
    return nullptr;
}

QQuickWindow* visibleQuickWindow()
{
    const auto windows = QGuiApplication::topLevelWindows();
    for (QWindow* w : windows)
        if (auto* quick = qobject_cast<QQuickWindow*>(w); quick && quick->isVisible())
            return quick;
    return nullptr;
}

bool saveImage(const QImage& image, const QString& file)
{
    if (image.isNull()) {
        std::fprintf(stderr, "plm-host: the About window rendered nothing\n");
        return false;
    }
    if (!image.save(file, "PNG")) {
        std::fprintf(stderr, "plm-host: cannot write %s\n", qPrintable(file));
        return false;
    }
    return true;
}

bool grabWidget(QWidget* widget, const QString& file)
{
    if (!widget) {
        std::fprintf(stderr, "plm-host: no About window was shown\n");
        return false;
    }
    waitForExposed(widget->windowHandle());
    return saveImage(widget->grab().toImage(), file);
}

// Grabs the QML window once it has rendered a frame of its own.
int screenshotQuickWindow(const QString& file)
{
    QQuickWindow* window = visibleQuickWindow();
    if (!window) {
        std::fprintf(stderr, "plm-host: no About window was shown\n");
        return kExitFailure;
    }
    int result = kExitFailure;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [window, file, &result] {
        if (result == kExitOk)
            return;
        result = saveImage(window->grabWindow(), file) ? kExitOk : kExitFailure;
        QCoreApplication::quit();
    }, Qt::QueuedConnection);
    window->update();
    QTimer::singleShot(10000, qApp, [] {
        std::fprintf(stderr, "plm-host: the About window rendered no frame\n");
        QCoreApplication::quit();
    });
    // Leaving through the event loop lets the application's quit clean-up run.
    QCoreApplication::exec();
    return result;
}

void quitWhenAllWindowsClosed()
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, qApp, [] {
        if (!anyWindowVisible())
            QCoreApplication::quit();
    });
    poll->start(200);
}

int showAbout(PluginHost& host, const QStringList& args)
{
    const auto parsed = parseArguments(args);
    if (const QString* why = std::get_if<QString>(&parsed))
        return HostCommands::usageError(*why);
    const AboutRequest& request = std::get<AboutRequest>(parsed);

    auto* about = host.require<AboutInterface>("About");
    if (!about)
        return kExitFailure;

    if (request.form == QLatin1String("once")) {
        int result = kExitOk;
        if (!request.screenshot.isEmpty()) {
            // Runs inside the dialog's own event loop; closing the dialog ends the call.
            QTimer::singleShot(0, qApp, [&] {
                QWidget* dialog = QApplication::activeModalWidget();
                result = grabWidget(dialog, request.screenshot) ? kExitOk : kExitFailure;
                if (dialog)
                    dialog->close();
            });
        }
        about->showWindowOnce(request.uid, request.desc);
        return result;
    }

    if (request.form == QLatin1String("modeless")) {
        about->showWindow(request.uid, request.desc);
        if (!request.screenshot.isEmpty())
            return grabWidget(visibleTopLevelWidget(), request.screenshot) ? kExitOk : kExitFailure;
    } else {
        if (request.form == QLatin1String("qml")) {
            about->showWindowQML(request.uid, request.desc);
        } else {
            about->setWindowQMLPayload(AboutWindowQMLIdentity{request.uid, request.desc},
                                       request.style);
            about->showWindowQML();
        }
        if (!request.screenshot.isEmpty())
            return screenshotQuickWindow(request.screenshot);
    }

    if (!anyWindowVisible()) {
        std::fprintf(stderr, "plm-host: no About window was shown\n");
        return kExitFailure;
    }
    quitWhenAllWindowsClosed();
    return QCoreApplication::exec() == 0 ? kExitOk : kExitFailure;
}

} // namespace

PLM_HOST_COMMAND("about",
                 "--form modeless|once|qml|qml-payload --uid ID --desc TEXT "
                 "[--style BG,BUTTON,TEXT,LINK,SIZE] [--screenshot FILE]",
                 showAbout);
