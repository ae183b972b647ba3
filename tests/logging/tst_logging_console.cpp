// What a user of the host sees on the console, through plm-host as a real host drives
// the plugin, and a fatal message from a process that ends with it.
#include "LogTestFiles.h"

#include "ProgramRun.h"
#include "TestFiles.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace LogTestFiles;
using TestFiles::lines;

namespace {

const QString kNoise = QStringLiteral("console: UNRECOGNIZED FEATURE: 'CH-UA-FORM-FACTORS'. (2)");

// Qt's messages go to standard error even without a terminal, as on a person's console.
ProgramRun runOnConsole(const QString& program, const QStringList& args, const QString& workingDirectory = QString())
{
    ProgramOptions options = ProgramOptions::withEnvironment({{QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1")}});
    options.workingDirectory = workingDirectory;
    return runProgram(program, args, options);
}

} // namespace

class LoggingConsoleTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void messagesOnTheConsole();
    void aMessageWithControlsIsOneEntry();
    void aLogFolderWithControlsIsShownEscaped();
    void switchLines();
    void openErrorLine_data();
    void openErrorLine();
    void badArguments_data();
    void badArguments();
    void fatalMessageReachesTheFile();

private:
    ProgramRun host(const QStringList& args) { return runOnConsole(QStringLiteral(PLM_HOST_EXE), QStringList{QStringLiteral("log")} + args); }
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
    const ProgramRun run = host(logArgs() + QStringList{
        "--emit", "info", "hello",        "--emit", "debug",    "hello",         "--emit", "warning", kNoise,
        "--emit", "debug", "",            "--emit", "critical", " LOG_CLOSE\t ", "--emit", "info",    "after",
        "--paths"});
    QCOMPARE(run.code(), 0);
    const QStringList out = lines(run.out);

    const QStringList files = logFiles(logsDir());
    QCOMPARE(files.size(), 1);
    const QString documentsLink =
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Pelmora/logs");

    QCOMPARE(out.size(), 8);
    QCOMPARE(out.at(0), QStringLiteral("Save Logs in: ") + files.first());
    QVERIFY2(taggedLine(QStringLiteral("D:"), QStringLiteral("hello")).match(out.at(1)).hasMatch(),
             qPrintable(out.at(1)));
    QCOMPARE(out.at(2), QStringLiteral("hello"));
    QCOMPARE(out.at(3), QString());  // the noise: an empty line, nothing in the file
    QCOMPARE(out.at(4), QString());  // the empty debug message
    QCOMPARE(out.at(5), QStringLiteral(">>> LOGGING CLOSED <<<"));
    QCOMPARE(out.at(6), QDir::cleanPath(documentsLink));
    QCOMPARE(out.at(7), QDir::cleanPath(logsDir()));

    // After closing, Qt's own handling: the bare text on standard error.
    QVERIFY(lines(run.err).contains(QStringLiteral("after")));
    QCOMPARE(lines(files.first()), (QStringList{out.at(1), QStringLiteral("hello")}));
}

// A host message carries web content's words: one with a line feed and ESC cannot write a
// second, forged entry or a terminal control, in the file or on the console.
void LoggingConsoleTest::aMessageWithControlsIsOneEntry()
{
    const QString forged = QStringLiteral("D: [RuntimeJS] probe /usr/local/bin/node exit 0 ok true [00:00:000]");
    const ProgramRun run = host(logArgs() + QStringList{"--emit", "warning", "title\n\x1b[2K" + forged,
                                                        "--emit", "info", "plain \\u001B"});
    QCOMPARE(run.code(), 0);
    const QStringList files = logFiles(logsDir());
    QCOMPARE(files.size(), 1);
    const QStringList out = lines(run.out);
    QCOMPARE(out.size(), 4);
    QCOMPARE(out.at(1), QStringLiteral("W: title"));
    // The later line: two blanks, the escaped ESC, the forged text, then the time stamp.
    const QRegularExpression continuation(QStringLiteral("^  %1 \\[\\d\\d:\\d\\d:\\d\\d\\d\\]$")
                                              .arg(QRegularExpression::escape(QStringLiteral("\\u001B[2K") + forged)));
    QVERIFY2(continuation.match(out.at(2)).hasMatch(), qPrintable(out.at(2)));
    // Without a control, a message is written as it came.
    QVERIFY2(taggedLine(QStringLiteral("D:"), QStringLiteral("plain \\u001B")).match(out.at(3)).hasMatch(), qPrintable(out.at(3)));
    QCOMPARE(lines(files.first()), out.mid(1));
    QVERIFY(!run.out.contains('\x1b'));
    QVERIFY(!TestFiles::read(files.first()).contains('\x1b'));
}

void LoggingConsoleTest::aLogFolderWithControlsIsShownEscaped()
{
    m_appData = m_tmp->filePath(QStringLiteral("Pel\x1b[2Kmora\u202E"));
    const ProgramRun run = host(logArgs());
    QCOMPARE(run.code(), 0);
    const QStringList files = logFiles(logsDir());
    QCOMPARE(files.size(), 1);
    QCOMPARE(lines(run.out).value(0), QStringLiteral("Save Logs in: ")
                                          + QString(files.first()).replace(QStringLiteral("Pel\x1b[2Kmora\u202E"),
                                                                           QStringLiteral("Pel\\u001B[2Kmora\\u202E")));
}

void LoggingConsoleTest::switchLines()
{
    // Switching on while logging: only the switch line, no second start.
    const ProgramRun alreadyOn = host(logArgs() + QStringList{"--switch", "on", "--emit", "info", "once"});
    QCOMPARE(alreadyOn.code(), 0);
    const QStringList files = logFiles(logsDir());
    QCOMPARE(files.size(), 1);
    QCOMPARE(lines(alreadyOn.out).size(), 3);
    QCOMPARE(lines(alreadyOn.out).at(0), QStringLiteral("Save Logs in: ") + files.first());
    QCOMPARE(lines(alreadyOn.out).at(1), QStringLiteral("~ Logging: Enable"));
    QVERIFY(taggedLine(QStringLiteral("D:"), QStringLiteral("once")).match(lines(alreadyOn.out).at(2)).hasMatch());
    QCOMPARE(lines(files.first()), QStringList{lines(alreadyOn.out).at(2)});
    QVERIFY(QFile::remove(files.first()));  // the next run may start within the same second

    const ProgramRun off = host(logArgs() + QStringList{"--switch", "off", "--emit", "info", "while off"});
    QCOMPARE(off.code(), 0);
    const QStringList offFiles = logFiles(logsDir());
    QCOMPARE(offFiles.size(), 1);
    QCOMPARE(lines(off.out), (QStringList{QStringLiteral("Save Logs in: ") + offFiles.first(), QStringLiteral("~ Logging: Disable")}));
    QVERIFY(lines(off.err).contains(QStringLiteral("while off")));
    QVERIFY(lines(offFiles.first()).isEmpty());

    const ProgramRun stillOff = host(logArgs() + QStringList{"--emit", "info", "next start"});
    QCOMPARE(stillOff.code(), 0);
    QCOMPARE(lines(stillOff.out), QStringList());
    QVERIFY(lines(stillOff.err).contains(QStringLiteral("next start")));

    const ProgramRun on = host(logArgs() + QStringList{"--switch", "on", "--emit", "info", "back on"});
    QCOMPARE(on.code(), 0);
    QCOMPARE(lines(on.out).size(), 3);
    QCOMPARE(lines(on.out).at(0), QStringLiteral("~ Logging: Enable"));
    QVERIFY(lines(on.out).at(1).startsWith(QStringLiteral("Save Logs in: ") + logsDir() + QStringLiteral("/log")));
    QVERIFY(taggedLine(QStringLiteral("D:"), QStringLiteral("back on")).match(lines(on.out).at(2)).hasMatch());
    QCOMPARE(lines(lines(on.out).at(1).mid(14)), QStringList{lines(on.out).at(2)});
}

void LoggingConsoleTest::openErrorLine_data()
{
    // DATA is the data directory; OPEN_ERROR the system's reason for a log file that
    // cannot be opened.
    QTest::addColumn<QString>("appData");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("reason");
    QTest::newRow("logs folder blocked by a file") << "DATA" << "s.ini" << "OPEN_ERROR";
    QTest::newRow("empty data path") << "" << "s.ini" << "the application data directory is empty";
    QTest::newRow("relative data path")
        << "Pelmora" << "s.ini" << "the application data directory \"Pelmora\" is not an absolute path";
    QTest::newRow("empty settings name") << "DATA" << "" << "the settings file name is empty";
    QTest::newRow("settings name going up")
        << "DATA" << "../../x.ini"
        << "the settings file name \"../../x.ini\" is not a plain file name in the application data directory";
    QTest::newRow("settings name in a subfolder")
        << "DATA" << "sub/s.ini"
        << "the settings file name \"sub/s.ini\" is not a plain file name in the application data directory";
    // The names are the host's or anyone's choice: shown escaped, like a message.
    QTest::newRow("relative data path with controls")
        << "Pel\x1b[2Kmora\u202E" << "s.ini"
        << "the application data directory \"Pel\\u001B[2Kmora\\u202E\" is not an absolute path";
    QTest::newRow("settings name with a line feed")
        << "DATA" << "x/\n!!! ERROR in file output: forged"
        << "the settings file name \"x/\\u000A!!! ERROR in file output: forged\" is not a plain file name in the "
           "application data directory";
}

void LoggingConsoleTest::openErrorLine()
{
    QFETCH(QString, appData);
    QFETCH(QString, settings);
    QFETCH(QString, reason);
    const bool blocked = reason == QLatin1String("OPEN_ERROR");
    if (blocked) {
        // A file where the data directory should be: the logs folder cannot be made.
        QFile blocker(m_appData);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QFile probe(m_appData + QStringLiteral("/logs/x.txt"));
        QVERIFY(!probe.open(QIODevice::WriteOnly | QIODevice::Append));
        reason = probe.errorString();
    }
    appData.replace(QStringLiteral("DATA"), m_appData);
    // Started in the scratch folder, where a relative path would land.
    const QStringList before = entriesUnder(m_tmp->path());
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QStringList documentsBefore = entriesUnder(documents);

    const ProgramRun run = runOnConsole(
        QStringLiteral(PLM_HOST_EXE),
        {"log", "--data-dir", appData, "--settings", settings, "--switch", "off", "--emit", "warning", "not logged"},
        m_tmp->path());
    QCOMPARE(run.code(), 0);
    QCOMPARE(lines(run.out), QStringList{QStringLiteral("~ Logging: Disable")});
    QVERIFY2(lines(run.err).contains(QStringLiteral("!!! ERROR in file output: ") + reason),
             qPrintable(lines(run.err).join(QLatin1Char('|'))));
    QVERIFY(lines(run.err).contains(QStringLiteral("not logged")));
    QCOMPARE(entriesUnder(m_tmp->path()), before);
    QCOMPARE(entriesUnder(documents), documentsBefore);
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
    const ProgramRun run = host(args);
    QCOMPARE(run.code(), 2);
    QVERIFY(!lines(run.err).isEmpty());
    QVERIFY(!QFileInfo::exists(m_appData));  // refused before anything was done
}

void LoggingConsoleTest::fatalMessageReachesTheFile()
{
    const ProgramRun run = runOnConsole(QStringLiteral(LOGGING_CHILD),
                                        {QStringLiteral(JOURNAL_PLUGIN_PATH), m_appData, QStringLiteral("fatal"),
                                         QStringLiteral("engine lost")});
    QVERIFY(run.finished);
    QCOMPARE(run.exitStatus, QProcess::CrashExit);  // Qt aborts after the handler returns

    const QStringList files = logFiles(logsDir());
    QCOMPARE(files.size(), 1);
    const QStringList logged = lines(files.first());
    QCOMPARE(logged.size(), 1);
    QVERIFY2(taggedLine(QStringLiteral("FATAL:"), QStringLiteral("engine lost")).match(logged.first()).hasMatch(),
             qPrintable(logged.first()));
    QCOMPARE(lines(run.out).last(), logged.first());
}

PLM_TEST_MAIN(LoggingConsoleTest)
#include "tst_logging_console.moc"
