#pragma once

#include "InstallLog.h"
#include "InstallPipeline.h"
#include "Options.h"
#include "RunOutcome.h"
#include "StatusSink.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QStringList>

#include <functional>

class QLabel;
class QMessageBox;
class QProgressBar;
class QWidget;

namespace NodeSetup {

// The setup helper's application object: owns the options and the status window, and
// carries every step of the one run. Controls are touched on the main thread only; the
// status operations and finish may be called from any thread and post their changes to
// the main thread in call order.
class InstallerApp : public QObject, public StatusSink
{
    Q_OBJECT

public:
    explicit InstallerApp(const QStringList& arguments, RunEnvironment environment = RunEnvironment::system());
    ~InstallerApp() override;

    static Options parseOptions(const QStringList& arguments);

    const Options options;

    // After the event loop has started: builds the window, brings it to the front, starts the run.
    void applicationDidFinishLaunching();
    // Builds and shows the window; closing it leaves the application running.
    void buildWindow();
    // Submits the run to a background thread and returns at once.
    void start();

    void runInstall();
    void finish(const RunOutcome& outcome);

    void setStatus(const QString& text, double percent) override;
    void setIndeterminate(const QString& text) override;

    void prepareLog() const { m_log.prepareLog(); }
    void log(const QString& message) const { m_log.log(message); }

    // Applies an outcome to the window (bar, title, detail) and builds its alert.
    void showReport(const FinishReport& report);
    QMessageBox* createAlert(const FinishReport& report, QWidget* parent = nullptr) const;

    // What ends the process once the report is done (the application's quit by default).
    void setTerminate(std::function<void()> terminate) { m_terminate = std::move(terminate); }

    QWidget* window() const { return m_window; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* detailLabel() const { return m_detailLabel; }
    QProgressBar* progress() const { return m_progress; }
    QLabel* logLabel() const { return m_logLabel; }

private:
    void post(std::function<void()> change);

    InstallLog m_log;
    RunEnvironment m_environment;
    std::function<void()> m_terminate;
    QPointer<QWidget> m_window;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_detailLabel = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_logLabel = nullptr;
};

} // namespace NodeSetup
