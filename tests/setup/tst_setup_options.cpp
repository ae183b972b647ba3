#include "Options.h"
#include "SetupConstants.h"
#include "SetupErrors.h"
#include "TestMain.h"

#include <QDateTime>
#include <QDir>
#include <QTest>
#include <QUrl>

using namespace NodeSetup;

class SetupOptionsTest : public QObject
{
    Q_OBJECT

private:
    const QDateTime m_now{QDate(2025, 1, 31), QTime(14, 5, 9)};
    const QString m_home = QStringLiteral("/Users/tester");
    QString defaultLog() const
    {
        return m_home + QStringLiteral("/Library/Application Support/Corvane Software/Pelmora/logs/nodejs-install-250131-140509.txt");
    }

private slots:
    void scan_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("baseURL");  // "" stands for the default in these columns
        QTest::addColumn<QString>("logPath");
        QTest::addColumn<QString>("appPath");
        QTest::addColumn<bool>("reopen");
        QTest::addColumn<bool>("dryRun");

        QTest::newRow("nothing") << QStringList{} << "" << "" << "" << true << false;
        QTest::newRow("program only") << QStringList{"NodeSetup"} << "" << "" << "" << true << false;
        QTest::newRow("all options") << QStringList{"p", "--base-url", "http://h/d/", "--log", "/l.txt", "--app", "/A.app", "--no-reopen", "--dry-run"}
                                     << "http://h/d/" << "/l.txt" << "/A.app" << false << true;
        QTest::newRow("log empty value") << QStringList{"p", "--log", ""} << "" << "" << "" << true << false;
        QTest::newRow("log last") << QStringList{"p", "--dry-run", "--log"} << "" << "" << "" << true << true;
        QTest::newRow("value read like an option") << QStringList{"p", "--log", "--dry-run"} << "" << "--dry-run" << "" << true << false;
        QTest::newRow("base url twice") << QStringList{"p", "--base-url", "X", "--base-url", "Y"} << "Y" << "" << "" << true << false;
        QTest::newRow("app last") << QStringList{"p", "--app"} << "" << "" << "" << true << false;
        QTest::newRow("other letters") << QStringList{"p", "--LOG", "/tmp/a.txt"} << "" << "" << "" << true << false;
        QTest::newRow("joined with equals") << QStringList{"p", "--log=/tmp/a.txt"} << "" << "" << "" << true << false;
        QTest::newRow("flags reversed") << QStringList{"p", "--dry-run", "--no-reopen"} << "" << "" << "" << false << true;
        QTest::newRow("junk between") << QStringList{"p", "--log", "a", "junk", "--app", "b"} << "" << "a" << "b" << true << false;
        QTest::newRow("element 0 is not an option") << QStringList{"--dry-run", "--no-reopen"} << "" << "" << "" << false << false;
        QTest::newRow("element 0 value option") << QStringList{"--log", "/x.txt"} << "" << "" << "" << true << false;
        QTest::newRow("values unchanged") << QStringList{"p", "--app", " ~/My App.app ", "--base-url", "not a url"}
                                          << "not a url" << "" << " ~/My App.app " << true << false;
    }

    void scan()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, baseURL);
        QFETCH(QString, logPath);
        QFETCH(QString, appPath);
        QFETCH(bool, reopen);
        QFETCH(bool, dryRun);

        const Options options = parseOptions(arguments, m_now, m_home);
        QCOMPARE(options.baseURL, baseURL.isEmpty() ? SetupConstants::defaultBaseURL() : baseURL);
        QCOMPARE(options.logPath, logPath.isEmpty() ? defaultLog() : logPath);
        QCOMPARE(options.appPath, appPath.isEmpty() ? QStringLiteral("/Applications/PLM.app") : appPath);
        QCOMPARE(options.reopen, reopen);
        QCOMPARE(options.dryRun, dryRun);
    }

    void defaultBaseUrlIsTheDistributionDirectory()
    {
        const QUrl url(SetupConstants::defaultBaseURL());
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        QVERIFY(!url.host().isEmpty());
        QCOMPARE(url.path(), QStringLiteral("/dist/latest-v24.x/"));
    }

    // The default path uses the real clock and home folder when none are given.
    void defaultLogPathUsesNowAndHome()
    {
        const QDateTime before = QDateTime::currentDateTime();
        const Options options = parseOptions({QStringLiteral("p")});
        const QDateTime after = QDateTime::currentDateTime();
        const QString prefix = QDir::homePath() + QStringLiteral("/Library/Application Support/Corvane Software/Pelmora/logs/nodejs-install-");
        QVERIFY2(options.logPath.startsWith(prefix), qPrintable(options.logPath));
        QVERIFY(options.logPath.endsWith(QStringLiteral(".txt")));
        const QString stamp = options.logPath.mid(prefix.size(), 13);
        const QDateTime stamped = QDateTime::fromString(stamp, QStringLiteral("yyMMdd-HHmmss")).addYears(100);
        QVERIFY2(stamped.isValid(), qPrintable(stamp));
        QVERIFY(stamped >= before.addSecs(-1) && stamped <= after.addSecs(1));
    }

    void hourIsTwentyFourHour()
    {
        const Options options = parseOptions({}, QDateTime(QDate(2025, 12, 1), QTime(23, 0, 0)), m_home);
        QVERIFY(options.logPath.endsWith(QStringLiteral("nodejs-install-251201-230000.txt")));
    }

    void errorsAreDescribedByTheirMessage()
    {
        const QString sentence = QStringLiteral("Unable to locate a Node.js macOS installer package.");
        try {
            throw RuntimeError(sentence);
        } catch (const SetupError& error) {
            QCOMPARE(error.description(), sentence);
            QCOMPARE(QString::fromUtf8(error.what()), sentence);
        }
        const PlatformError platform(QStringLiteral("Connection refused \u2014 caf\u00e9"));
        QCOMPARE(QString::fromUtf8(platform.what()), QStringLiteral("Connection refused \u2014 caf\u00e9"));
    }
};

PLM_TEST_MAIN(SetupOptionsTest)
#include "tst_setup_options.moc"
