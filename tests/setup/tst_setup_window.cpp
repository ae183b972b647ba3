#include "InstallerApp.h"
#include "RunOutcome.h"
#include "SetupErrors.h"
#include "TestMain.h"

#include <QAbstractButton>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPoint>
#include <QProgressBar>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QTest>
#include <QThread>
#include <QWidget>

using namespace NodeSetup;

namespace {

RunEnvironment noPrograms()
{
    RunEnvironment environment;
    environment.temporaryDirectory = QDir::tempPath();
    return environment;
}

} // namespace

class SetupWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void layout_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("title");
        QTest::newRow("install") << QStringList{"NodeSetup", "--log", "/tmp/logs/install.txt"} << "Preparing Node.js installation";
        QTest::newRow("dry run") << QStringList{"NodeSetup", "--dry-run", "--log", "/tmp/logs/install.txt"}
                                 << "Preparing Node.js installation dry run";
    }

    void layout()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, title);
        InstallerApp app(arguments, noPrograms());
        QVERIFY(!app.window());  // nothing is shown before launching
        app.buildWindow();
        QWidget* window = app.window();
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Pelmora - Node.js Setup"));
        QCOMPARE(window->size(), QSize(520, 220));
        QCOMPARE(window->minimumSize(), QSize(520, 220));
        QCOMPARE(window->maximumSize(), QSize(520, 220));
        QVERIFY(window->windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(window->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
        // Centred, give or take the frame's few pixels.
        QVERIFY((window->frameGeometry().center() - screenCentre).manhattanLength() <= 8);

        // Frames measured from the top: 220 - y - height of the bottom-left frames.
        QCOMPARE(app.titleLabel()->geometry(), QRect(24, 28, 472, 28));
        QCOMPARE(app.detailLabel()->geometry(), QRect(24, 58, 472, 36));
        QCOMPARE(app.progress()->geometry(), QRect(24, 108, 472, 20));
        QCOMPARE(app.logLabel()->geometry(), QRect(24, 144, 472, 34));

        QCOMPARE(app.titleLabel()->text(), title);
        QCOMPARE(app.titleLabel()->font().pointSizeF(), 17.0);
        QCOMPARE(app.titleLabel()->font().weight(), QFont::DemiBold);
        QCOMPARE(app.detailLabel()->text(), QStringLiteral("This helper installs the JavaScript runtime required by Pelmora."));
        QCOMPARE(app.detailLabel()->font().pointSizeF(), 13.0);
        QCOMPARE(app.logLabel()->text(), QStringLiteral("Log: /tmp/logs/install.txt"));
        QCOMPARE(app.logLabel()->font().pointSizeF(), 11.0);
        QVERIFY(app.titleLabel()->wordWrap() && app.detailLabel()->wordWrap());
        QCOMPARE(app.progress()->minimum(), 0);
        QCOMPARE(app.progress()->maximum(), 100);
        QCOMPARE(app.progress()->value(), 0);
        for (QLabel* label : {app.titleLabel(), app.detailLabel(), app.logLabel()})
            QCOMPARE(label->textInteractionFlags(), Qt::NoTextInteraction);
        // The children in the order they were added.
        const QList<QWidget*> children = window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        QCOMPARE(children, (QList<QWidget*>{app.titleLabel(), app.detailLabel(), app.progress(), app.logLabel()}));
    }

    void longLogPathIsElidedInTheMiddle()
    {
        const QString path = QStringLiteral("/Users/someone/Library/Application Support/Corvane Software/Pelmora/logs/")
                           + QString(80, QLatin1Char('d')) + QStringLiteral("/nodejs-install-250131-140509.txt");
        InstallerApp app({QStringLiteral("NodeSetup"), QStringLiteral("--log"), path}, noPrograms());
        app.buildWindow();
        const QString shown = app.logLabel()->text();
        QVERIFY(shown.startsWith(QStringLiteral("Log: /Users/")));
        QVERIFY(shown.endsWith(QStringLiteral("250131-140509.txt")));
        QVERIFY(shown.contains(QChar(0x2026)));
        QCOMPARE(app.logLabel()->toolTip(), QStringLiteral("Log: ") + path);
    }

    void defaultLogPathIsShown()
    {
        InstallerApp app({QStringLiteral("NodeSetup")}, noPrograms());
        app.buildWindow();
        QCOMPARE(app.logLabel()->toolTip(), QStringLiteral("Log: ") + app.options.logPath);
        QVERIFY(app.options.logPath.startsWith(QDir::homePath() + QStringLiteral("/Library/Application Support/")));
    }

    // Status changes come from the run's thread and show in call order; none is applied
    // on the calling thread.
    void statusFromAnotherThread()
    {
        InstallerApp app({QStringLiteral("NodeSetup"), QStringLiteral("--log"), QStringLiteral("/tmp/x.txt")}, noPrograms());
        app.buildWindow();
        QThread* worker = QThread::create([&app] {
            app.setIndeterminate(QStringLiteral("Waiting for administrator approval..."));
            app.setStatus(QStringLiteral("Downloading Node.js installer... 42%"), 39.4);
            for (int i = 0; i <= 100; ++i)
                app.setStatus(QStringLiteral("step %1").arg(i), i * 0.5);
            app.setIndeterminate(QStringLiteral("first"));
            app.setIndeterminate(QStringLiteral("second"));
            app.setStatus(QStringLiteral("Downloading Node.js installer... 50%"), 45);
        });
        worker->start();
        QVERIFY(worker->wait(10000));
        delete worker;
        // Nothing has reached the window yet: the changes wait for the main thread.
        QCOMPARE(app.detailLabel()->text(), QStringLiteral("This helper installs the JavaScript runtime required by Pelmora."));
        QTRY_COMPARE(app.detailLabel()->text(), QStringLiteral("Downloading Node.js installer... 50%"));
        QCOMPARE(app.progress()->maximum(), 100);  // still again after the moving bar
        QCOMPARE(app.progress()->value(), 45);
    }

    void statusOperations_data()
    {
        QTest::addColumn<bool>("indeterminateFirst");
        QTest::addColumn<double>("percent");
        QTest::addColumn<int>("shown");
        QTest::newRow("after the moving bar") << true << 40.0 << 40;
        QTest::newRow("above the range") << false << 115.0 << 100;
        QTest::newRow("below the range") << false << -3.0 << 0;
        QTest::newRow("fraction") << false << 79.93 << 80;
    }

    void statusOperations()
    {
        QFETCH(bool, indeterminateFirst);
        QFETCH(double, percent);
        QFETCH(int, shown);
        InstallerApp app({QStringLiteral("NodeSetup"), QStringLiteral("--log"), QStringLiteral("/tmp/x.txt")}, noPrograms());
        app.buildWindow();
        if (indeterminateFirst) {
            app.setIndeterminate(QStringLiteral("moving"));
            QTRY_COMPARE(app.progress()->maximum(), 0);
            QCOMPARE(app.detailLabel()->text(), QStringLiteral("moving"));
        }
        app.setStatus(QStringLiteral("still"), percent);
        QTRY_COMPARE(app.detailLabel()->text(), QStringLiteral("still"));
        QCOMPARE(app.progress()->maximum(), 100);
        QCOMPARE(app.progress()->value(), shown);
        QCOMPARE(app.progress()->property("requestedPercent").toDouble(), percent);
    }

    void reports_data()
    {
        QTest::addColumn<bool>("success");
        QTest::addColumn<bool>("dryRun");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("bar");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("alertText");
        QTest::addColumn<QString>("informative");
        QTest::addColumn<bool>("critical");

        QTest::newRow("installed") << true << false << "Node.js installation completed." << 100 << "Node.js is ready"
                                   << "Node.js installation completed." << "You may begin using Pelmora." << false;
        QTest::newRow("dry run") << true << true << "Node.js installer dry run completed. Nothing was installed." << 100
                                 << "Dry run completed" << "Node.js installer dry run completed."
                                 << "The installer package was downloaded and removed. Node.js was not installed." << false;
        const QString failed = QStringLiteral("Node.js installation failed.\n\nDownload did not produce an installer file.");
        for (bool dryRun : {false, true}) {
            QTest::newRow(dryRun ? "failed dry run" : "failed") << false << dryRun << failed << 0 << "Node.js setup failed"
                                                                << "Node.js installation failed."
                                                                << failed + QStringLiteral("\n\nLog: /tmp/l/install.txt") << true;
        }
    }

    void reports()
    {
        QFETCH(bool, success);
        QFETCH(bool, dryRun);
        QFETCH(QString, message);
        QFETCH(int, bar);
        QFETCH(QString, title);
        QFETCH(QString, alertText);
        QFETCH(QString, informative);
        QFETCH(bool, critical);

        const FinishReport report = finishReport(success, dryRun, message, QStringLiteral("/tmp/l/install.txt"));
        InstallerApp app({QStringLiteral("NodeSetup"), QStringLiteral("--log"), QStringLiteral("/tmp/l/install.txt")}, noPrograms());
        app.buildWindow();
        app.setIndeterminate(QStringLiteral("moving"));
        QTRY_COMPARE(app.progress()->maximum(), 0);
        app.showReport(report);
        QCOMPARE(app.progress()->maximum(), 100);
        QCOMPARE(app.progress()->value(), bar);
        QCOMPARE(app.titleLabel()->text(), title);
        QCOMPARE(app.detailLabel()->text(), message);
        std::unique_ptr<QMessageBox> alert(app.createAlert(report));
        QCOMPARE(alert->text(), alertText);
        QCOMPARE(alert->informativeText(), informative);
        QCOMPARE(alert->icon(), critical ? QMessageBox::Critical : QMessageBox::Information);
        QCOMPARE(alert->buttons().size(), 1);
        QCOMPARE(alert->buttons().first()->text(), QStringLiteral("OK"));
    }

    void outcomes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("dryRun");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        QTest::newRow("installed") << 0 << false << true << "Node.js installation completed.";
        QTest::newRow("dry run") << 0 << true << true << "Node.js installer dry run completed. Nothing was installed.";
        QTest::newRow("own error") << 1 << false << false
                                   << "Node.js installation failed.\n\nUnable to locate a Node.js macOS installer package.";
        QTest::newRow("platform error") << 2 << true << false << "Node.js installation failed.\n\nConnection refused";
        QTest::newRow("anything else") << 3 << false << false << "Node.js installation failed.\n\nstd::bad_alloc";
    }

    void outcomes()
    {
        QFETCH(int, kind);
        QFETCH(bool, dryRun);
        QFETCH(bool, success);
        QFETCH(QString, message);
        const RunOutcome outcome = runToOutcome(
            [kind] {
                if (kind == 1)
                    throw RuntimeError(QStringLiteral("Unable to locate a Node.js macOS installer package."));
                if (kind == 2)
                    throw PlatformError(QStringLiteral("Connection refused"));
                if (kind == 3)
                    throw std::bad_alloc();
            },
            dryRun);
        QCOMPARE(outcome.success, success);
        QCOMPARE(outcome.message, message);
    }
};

PLM_TEST_MAIN(SetupWindowTest)
#include "tst_setup_window.moc"
