/*
 * Shows a status window while a background thread runs the installation, then reports the outcome,
 * reopens Pelmora if that was asked for and ends the process. Control passes from
 * applicationDidFinishLaunching through buildWindow to start, whose thread calls runInstall and
 * then finish. Progress comes back through setStatus and setIndeterminate; like finish, they queue
 * their changes with post, so the final report follows the statuses sent before it. The window has
 * to be built before a queued change runs, because the changes use its labels and bar without a
 * null check.
 */
#include "InstallerApp.h"

#include "ProcessRunner.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include <cmath>

namespace NodeSetup {

namespace {

constexpr int kWindowWidth = 520;
constexpr int kWindowHeight = 220;

// The layout is given with the origin at the bottom left of the content area, as the
// macOS frames are; Qt counts from the top.
QRect frameFromBottomLeft(int x, int y, int width, int height)
{
    // The title's y of 164 and height of 28 give 220 - 164 - 28 = 28 pixels from the top.
    return QRect(x, kWindowHeight - y - height, width, height);
}

QLabel* makeLabel(QWidget* parent, const QString& text, qreal pointSize, QFont::Weight weight, const QRect& frame)
{
    auto* label = new QLabel(text, parent);
    QFont font = QApplication::font();
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(frame);
    return label;
}

// A progress bar shows integers within its range and ignores values outside it; the
// value asked for is kept unclamped in the bar's "requestedPercent" property.
void showPercent(QProgressBar* bar, double percent)
{
    // Also ends the moving bar: setIndeterminate leaves the range at 0 to 0, where a percentage
    // could not be shown.
    bar->setRange(0, 100);
    bar->setProperty("requestedPercent", percent);
    // 140 is shown as 100 and -5 as 0; NaN and infinities become 0 here, because lround has no
    // defined result for them.
    const double shown = std::isfinite(percent) ? qBound(0.0, percent, 100.0) : 0.0;
    bar->setValue(int(std::lround(shown)));
}

} // namespace

// The log takes its path from the parsed options, so options must stay declared before m_log:
// members are initialized in declaration order, whatever this list says.
InstallerApp::InstallerApp(const QStringList& arguments, RunEnvironment environment)
    : options(parseOptions(arguments)),
      m_log(options.logPath),
      m_environment(std::move(environment)),
      m_terminate([] { QCoreApplication::quit(); })
{
}

InstallerApp::~InstallerApp()
{
    // The window has no parent to delete it; its labels and bar are its children and go with it.
    // The QPointer is null if the window was never built or is already gone, and deleting null
    // does nothing.
    delete m_window.data();
}

Options InstallerApp::parseOptions(const QStringList& arguments)
{
    return NodeSetup::parseOptions(arguments);
}

void InstallerApp::applicationDidFinishLaunching()
{
    buildWindow();
    m_window->raise();
    m_window->activateWindow();
    start();
}

void InstallerApp::buildWindow()
{
    // The run goes on, and its report still appears, when the window is closed.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    m_window = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    m_window->setObjectName(QStringLiteral("NodeSetupWindow"));
    m_window->setWindowTitle(QStringLiteral("Pelmora - Node.js Setup"));
    m_window->setFixedSize(kWindowWidth, kWindowHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), m_window->size());
        frame.moveCenter(screen->availableGeometry().center());
        m_window->move(frame.topLeft());
    }

    m_titleLabel = makeLabel(m_window, options.dryRun ? QStringLiteral("Preparing Node.js installation dry run")
                                                      : QStringLiteral("Preparing Node.js installation"),
                             17, QFont::DemiBold, frameFromBottomLeft(24, 164, 472, 28));
    m_detailLabel = makeLabel(m_window, QStringLiteral("This helper installs the JavaScript runtime required by Pelmora."), 13,
                              QFont::Normal, frameFromBottomLeft(24, 126, 472, 36));
    m_progress = new QProgressBar(m_window);
    m_progress->setGeometry(frameFromBottomLeft(24, 92, 472, 20));
    m_progress->setTextVisible(false);
    showPercent(m_progress, 0);

    const QString logText = QStringLiteral("Log: ") + options.logPath;
    m_logLabel = makeLabel(m_window, logText, 11, QFont::Normal, frameFromBottomLeft(24, 42, 472, 34));
    // makeLabel turns wrapping on, but the elided text below is measured for a single line.
    m_logLabel->setWordWrap(false);
    // A long path keeps its beginning and its file name; the whole text is the tool tip.
    m_logLabel->setText(QFontMetrics(m_logLabel->font()).elidedText(logText, Qt::ElideMiddle, m_logLabel->width()));
    m_logLabel->setToolTip(logText);
    m_logLabel->setProperty("fullText", logText);
    QPalette secondary = m_logLabel->palette();
    secondary.setColor(QPalette::WindowText, secondary.color(QPalette::PlaceholderText));
    m_logLabel->setPalette(secondary);

    m_window->show();
}

void InstallerApp::post(std::function<void()> change)
{
    // Queued even when the caller is already on the main thread, so a change never overtakes one
    // posted earlier. Nothing happens until the event loop runs, and changes still pending when
    // this object is destroyed are dropped.
    QMetaObject::invokeMethod(this, std::move(change), Qt::QueuedConnection);
}

void InstallerApp::setStatus(const QString& text, double percent)
{
    post([this, text, percent] {
        showPercent(m_progress, percent);
        m_detailLabel->setText(text);
    });
}

void InstallerApp::setIndeterminate(const QString& text)
{
    post([this, text] {
        m_detailLabel->setText(text);
        m_progress->setRange(0, 0);  // the moving bar
    });
}

void InstallerApp::runInstall()
{
    // Runs on the thread made in start; the pipeline gets this object as its status sink, so its
    // progress calls arrive on that thread too.
    InstallPipeline(options, m_log, *this, m_environment).runInstall();
}

void InstallerApp::start()
{
    QThread* work = QThread::create([this] {
        const RunOutcome outcome = runToOutcome([this] { runInstall(); }, options.dryRun);
        // Still on the background thread: finish only logs and queues the report, so the thread
        // ends without waiting for the alert.
        finish(outcome);
    });
    work->setObjectName(QStringLiteral("NodeSetup run"));
    // The thread object has no parent and frees itself once it has finished.
    connect(work, &QThread::finished, work, &QObject::deleteLater);
    work->start();
}

void InstallerApp::showReport(const FinishReport& report)
{
    // Sets the range again as well, so a run that ended while the bar was moving still shows a
    // fixed value.
    showPercent(m_progress, report.barValue);
    m_titleLabel->setText(report.title);
    m_detailLabel->setText(report.detail);
}

QMessageBox* InstallerApp::createAlert(const FinishReport& report, QWidget* parent) const
{
    // With the default null parent the caller owns the alert, as finish does.
    auto* alert = new QMessageBox(parent);
    alert->setObjectName(QStringLiteral("NodeSetupAlert"));
    alert->setWindowTitle(QStringLiteral("Pelmora - Node.js Setup"));
    alert->setIcon(report.critical ? QMessageBox::Critical : QMessageBox::Information);
    alert->setText(report.alertText);
    alert->setInformativeText(report.alertInformativeText);
    alert->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    alert->setWindowModality(Qt::ApplicationModal);
    return alert;
}

void InstallerApp::finish(const RunOutcome& outcome)
{
    m_log.log(outcome.logged);
    // The outcome is a local of the background thread and may be gone when this runs, so its parts
    // are copied.
    post([this, success = outcome.success, message = outcome.message] {
        const FinishReport report = finishReport(success, options.dryRun, message, options.logPath);
        showReport(report);
        {
            QMessageBox* alert = createAlert(report);
            // Blocks in an event loop of its own until the alert is dismissed, so reopening and
            // quitting wait for the user.
            alert->exec();  // how it was dismissed does not matter
            delete alert;
        }
        if (success && options.reopen) {
            m_log.log(QStringLiteral("Reopening Pelmora: ") + options.appPath);
            m_environment.run(m_environment.programs.open, {options.appPath}, SetupConstants::kProgramAnswerTimeLimitMs);
        }
        m_terminate();
    });
}

} // namespace NodeSetup
