// What a user of the host sees on the console, through plm-host as a real host drives
// the plugin, and a fatal message from a process that ends with it.
#include "LogTestFiles.h"

#include "TestMain.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace LogTestFiles;

namespace {

const QString kNoise = QStringLiteral("console: UNRECOGNIZED FEATURE: 'CH-UA-FORM-FACTORS'. (2)");

struct Run
{
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QStringList out;
    QStringList err;
};

Run runProgram(const QString& program, const QStringList& args)
{
    Run run;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return run;
    run.exitCode = p.exitCode();
    run.status = p.exitStatus();
    run.out = lines(p.readAllStandardOutput());
    run.err = lines(p.readAllStandardError());
    return run;
}

} // namespace

class LoggingConsoleTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void messagesOnTheConsole();
    void switchLines();
    void openErrorLine();
    void badArguments_data();
    void badArguments();
    void fatalMessageReachesTheFile();

private:
    Run host(QStringList args) { return runProgram(QStringLiteral(PLM_HOST_EXE), QStringList{QStringLiteral("log")} + args); }
    QStringList logArgs() const
    {
        return {QStringLiteral("--data-dir"), m_appData, QStringLiteral("--settings"), QStringLiteral("s.ini")};
    }
    QString logsDir() const { return m_appData + QStringLiteral("/logs"); }

    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_appData;
};

void LoggingConsoleTest::init()
{
    m_tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_tmp->isValid());
    m_appData = m_tmp->filePath(QStringLiteral("Pelmora"));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir(documents + QStringLiteral("/Pelmora")).removeRecursively();
}

void LoggingConsoleTest::messagesOnTheConsole()
{
    const Run run = host(logArgs() + QStringList{
        "--emit", "info", "hello",        "--emit", "debug",    "hello",         "--emit", "warning", kNoise,
        "--emit", "debug", "",            "--emit", "critical", " LOG_CLOSE\t ", "--emit", "info",    "after",
        "--paths"});
    QCOMPARE(run.exitCode, 0);

    const QStringList files = logFiles(logsDir());
    QCOMPARE(files.size(), 1);
    const QString documentsLink =
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Pelmora/logs");

    QCOMPARE(run.out.size(), 8);
    QCOMPARE(run.out.at(0), QStringLiteral("Save Logs in: ") + files.first());
    QVERIFY2(taggedLine(QStringLiteral("D:"), QStringLiteral("hello")).match(run.out.at(1)).hasMatch(),
             qPrintable(run.out.at(1)));
    QCOMPARE(run.out.at(2), QStringLiteral("hello"));
    QCOMPARE(run.out.at(3), QString());  // the noise: an empty line, nothing in the file
    QCOMPARE(run.out.at(4), QString());  // the empty debug message
    QCOMPARE(run.out.at(5), QStringLiteral(">>> LOGGING CLOSED <<<"));
    QCOMPARE(run.out.at(6), QDir::cleanPath(documentsLink));
    QCOMPARE(run.out.at(7), QDir::cleanPath(logsDir()));

    // After closing, Qt's own handling: the bare text on standard error.
    QVERIFY(run.err.contains(QStringLiteral("after")));
    QCOMPARE(lines(files.first()), (QStringList{run.out.at(1), QStringLiteral("hello")}));
}

void LoggingConsoleTest::switchLines()
{
    // Switching on while logging: only the switch line, no second start.
    const Run alreadyOn = host(logArgs() + QStringList{"--switch", "on", "--emit", "info", "once"});
    QCOMPARE(alreadyOn.exitCode, 0);
    const QStringList files = logFiles(logsDir());
    QCOMPARE(files.size(), 1);
    QCOMPARE(alreadyOn.out.size(), 3);
    QCOMPARE(alreadyOn.out.at(0), QStringLiteral("Save Logs in: ") + files.first());
    QCOMPARE(alreadyOn.out.at(1), QStringLiteral("~ Logging: Enable"));
    QVERIFY(taggedLine(QStringLiteral("D:"), QStringLiteral("once")).match(alreadyOn.out.at(2)).hasMatch());
    QCOMPARE(lines(files.first()), QStringList{alreadyOn.out.at(2)});
    QVERIFY(QFile::remove(files.first()));  // the next run may start within the same second

    const Run off = host(logArgs() + QStringList{"--switch", "off", "--emit", "info", "while off"});
    QCOMPARE(off.exitCode, 0);
    const QStringList offFiles = logFiles(logsDir());
    QCOMPARE(offFiles.size(), 1);
    QCOMPARE(off.out, (QStringList{QStringLiteral("Save Logs in: ") + offFiles.first(), QStringLiteral("~ Logging: Disable")}));
    QVERIFY(off.err.contains(QStringLiteral("while off")));
    QVERIFY(lines(offFiles.first()).isEmpty());

    const Run stillOff = host(logArgs() + QStringList{"--emit", "info", "next start"});
    QCOMPARE(stillOff.exitCode, 0);
    QCOMPARE(stillOff.out, QStringList());
    QVERIFY(stillOff.err.contains(QStringLiteral("next start")));

    const Run on = host(logArgs() + QStringList{"--switch", "on", "--emit", "info", "back on"});
    QCOMPARE(on.exitCode, 0);
    QCOMPARE(on.out.size(), 3);
    QCOMPARE(on.out.at(0), QStringLiteral("~ Logging: Enable"));
    QVERIFY(on.out.at(1).startsWith(QStringLiteral("Save Logs in: ") + logsDir() + QStringLiteral("/log")));
    QVERIFY(taggedLine(QStringLiteral("D:"), QStringLiteral("back on")).match(on.out.at(2)).hasMatch());
    QCOMPARE(lines(on.out.at(1).mid(14)), QStringList{on.out.at(2)});
}

void LoggingConsoleTest::openErrorLine()
{
    // A file where the data directory should be: the logs folder cannot be made.
    QFile blocker(m_appData);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QFile probe(m_appData + QStringLiteral("/logs/x.txt"));
    QVERIFY(!probe.open(QIODevice::WriteOnly | QIODevice::Append));

    const Run run = host(logArgs() + QStringList{"--emit", "warning", "not logged"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QStringList());
    QVERIFY2(run.err.contains(QStringLiteral("!!! ERROR in file output: ") + probe.errorString()),
             qPrintable(run.err.join(QLatin1Char('|'))));
    QVERIFY(run.err.contains(QStringLiteral("not logged")));
}

void LoggingConsoleTest::badArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("nothing") << QStringList();
    QTest::newRow("no settings name") << QStringList{"--data-dir", "DIR"};
    QTest::newRow("switch value") << QStringList{"--data-dir", "DIR", "--settings", "s.ini", "--switch", "maybe"};
    QTest::newRow("fatal is not offered") << QStringList{"--data-dir", "DIR", "--settings", "s.ini", "--emit", "fatal", "x"};
    QTest::newRow("emit without text") << QStringList{"--data-dir", "DIR", "--settings", "s.ini", "--emit", "info"};
    QTest::newRow("unknown option") << QStringList{"--data-dir", "DIR", "--settings", "s.ini", "--verbose"};
}

void LoggingConsoleTest::badArguments()
{
    QFETCH(QStringList, args);
    args.replaceInStrings(QStringLiteral("DIR"), m_appData);
    const Run run = host(args);
    QCOMPARE(run.exitCode, 2);
    QVERIFY(!run.err.isEmpty());
    QVERIFY(!QFileInfo::exists(m_appData));  // refused before anything was done
}

void LoggingConsoleTest::fatalMessageReachesTheFile()
{
    const Run run = runProgram(QStringLiteral(LOGGING_CHILD),
                               {QStringLiteral(JOURNAL_PLUGIN_PATH), m_appData, QStringLiteral("fatal"),
                                QStringLiteral("engine lost")});
    QCOMPARE(run.status, QProcess::CrashExit);  // Qt aborts after the handler returns

    const QStringList files = logFiles(logsDir());
    QCOMPARE(files.size(), 1);
    const QStringList logged = lines(files.first());
    QCOMPARE(logged.size(), 1);
    QVERIFY2(taggedLine(QStringLiteral("FATAL:"), QStringLiteral("engine lost")).match(logged.first()).hasMatch(),
             qPrintable(logged.first()));
    QCOMPARE(run.out.last(), logged.first());
}

PLM_TEST_MAIN(LoggingConsoleTest)
#include "LoggingConsoleTest.moc"
