// A host with a main window and the reusable About dialog open must still be able to end:
// a quit request (the path a quit command from the menu takes) is never refused, and closing
// the main window and then the dialog ends the application as closing any last window does.
#include "AboutPluginFixture.h"
#include "TestMain.h"

#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace {

// What the event loop returns when it had to be ended from outside: the application did
// not end by itself.
constexpr int kStuck = 77;

// Runs the application's event loop with `step` as its first task; returns the loop's exit
// code once the application ends by itself, or kStuck when it did not within the limit.
int runApplication(const std::function<void()>& step)
{
    QTimer::singleShot(0, qApp, step);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(kStuck); });
    watchdog.start(10000);
    return QCoreApplication::exec();
}

QWidget* aboutDialog()
{
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget* w : widgets)
        if (w->metaObject()->className() == QByteArray("AboutDialog"))
            return w;
    return nullptr;
}

} // namespace

class AboutQuitTest : public QObject
{
    Q_OBJECT

    AboutPluginFixture m_plugin;

private slots:
    void initTestCase() { QVERIFY2(m_plugin.about(), qPrintable(m_plugin.loader().errorString())); }
    void init() { m_plugin.freshPlugin(); }

    void quitIsNeverRefused()
    {
        // The order in which the application asks its windows to close follows the windows'
        // addresses. Each run has a main window at a new address (the earlier ones stay,
        // hidden), so twenty runs meet both orders.
        std::vector<std::unique_ptr<QMainWindow>> mainWindows;
        for (int run = 0; run < 20; ++run) {
            QMainWindow& mainWindow = *mainWindows.emplace_back(std::make_unique<QMainWindow>());
            const int code = runApplication([&] {
                mainWindow.show();
                m_plugin.about()->showWindow(QStringLiteral("C02-XYZ-42"), QStringLiteral("Licensed to Ann"));
                QVERIFY(QTest::qWaitForWindowExposed(aboutDialog()));
                QCoreApplication::quit();
            });
            QVERIFY2(code == 0, qPrintable(QStringLiteral("run %1: the quit was refused").arg(run + 1)));
            // Hidden, not destroyed: the next request shows the same dialog again.
            QPointer<QWidget> dialog = aboutDialog();
            QVERIFY(dialog);
            QVERIFY(!dialog->isVisible());
        }
    }

    void closingTheWindowsOneAfterTheOtherEndsTheApplication()
    {
        QMainWindow mainWindow;
        QPointer<QWidget> dialog;
        const int code = runApplication([&] {
            mainWindow.show();
            m_plugin.about()->showWindow(QStringLiteral("C02-XYZ-42"), QStringLiteral("Licensed to Ann"));
            dialog = aboutDialog();
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            mainWindow.close();
            dialog->close();
        });
        QCOMPARE(code, 0);
        QVERIFY(dialog);
        QVERIFY(!dialog->isVisible());
    }
};

PLM_TEST_MAIN(AboutQuitTest)
#include "tst_about_quit.moc"
