// The rules of the log line, the noise filter, the close request and the log paths,
// driven directly with their inputs.
#include "LogPaths.h"
#include "LoggingMessagesDetail.h"

#include "TestMain.h"

#include <QDateTime>
#include <QTest>
#include <QTimeZone>

using namespace LoggingMessagesDetail;

class LoggingFormatTest : public QObject
{
    Q_OBJECT

private slots:
    void formatMessage_data();
    void formatMessage();
    void noiseFilter_data();
    void noiseFilter();
    void timeStamp_data();
    void timeStamp();
    void closeRequest_data();
    void closeRequest();
    void logFilePath_data();
    void logFilePath();
    void documentsLinkPath_data();
    void documentsLinkPath();
    void pathsForLogs_data();
    void pathsForLogs();
    void retentionCutOff_data();
    void retentionCutOff();
};

namespace {
const QString kStamp = QStringLiteral("[12:05:042]");
const QTime kStampTime(9, 12, 5, 42);
const QString kNoise1 = QStringLiteral("Unrecognized feature: 'ch-ua-form-factors'.");
const QString kNoise2 = QStringLiteral(
    "was preloaded using link preload but not used within a few seconds from the window's load event.");
} // namespace

void LoggingFormatTest::formatMessage_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("line");

    QTest::newRow("debug is bare") << int(QtDebugMsg) << "hello" << "hello";
    QTest::newRow("info is D:") << int(QtInfoMsg) << "hello" << "D: hello [12:05:042]";
    QTest::newRow("warning") << int(QtWarningMsg) << "disk full" << "W: disk full [12:05:042]";
    QTest::newRow("critical") << int(QtCriticalMsg) << "disk full" << "ERR: disk full [12:05:042]";
    QTest::newRow("fatal") << int(QtFatalMsg) << "disk full" << "FATAL: disk full [12:05:042]";
    QTest::newRow("unknown type is bare") << 42 << "odd" << "odd";
    QTest::newRow("empty debug") << int(QtDebugMsg) << "" << "";
    QTest::newRow("empty info keeps its tag") << int(QtInfoMsg) << "" << "D:  [12:05:042]";
    QTest::newRow("place markers stay literal") << int(QtInfoMsg) << "100%2 of %1 done"
                                                << "D: 100%2 of %1 done [12:05:042]";
    QTest::newRow("percent signs in a debug") << int(QtDebugMsg) << "%1%2%3" << "%1%2%3";
    QTest::newRow("noise warning dropped") << int(QtWarningMsg)
                                           << "page: UNRECOGNIZED FEATURE: 'CH-UA-FORM-FACTORS'. (x)" << "";
    QTest::newRow("noise as critical is kept") << int(QtCriticalMsg) << kNoise1
                                               << "ERR: " + kNoise1 + " [12:05:042]";
    QTest::newRow("noise as info is kept") << int(QtInfoMsg) << kNoise2 << "D: " + kNoise2 + " [12:05:042]";
    // A message is one entry: its later lines start with two blanks, and what could steer
    // a terminal or reorder the text is escaped (LogEscape), in messages with a control only.
    const QString forged = QStringLiteral("D: [RuntimeJS] probe /opt/x/node exit 0 ok true [00:00:000]");
    QTest::newRow("a line feed starts a continuation line") << int(QtWarningMsg) << "a\nb" << "W: a\n  b [12:05:042]";
    QTest::newRow("a forged entry after a line feed and ESC") << int(QtDebugMsg) << "title\n\x1b[2K" + forged
                                                              << "title\n  \\u001B[2K" + forged;
    QTest::newRow("carriage return and line feed") << int(QtInfoMsg) << "a\r\nb\r\n" << "D: a\r\n  b\r\n   [12:05:042]";
    QTest::newRow("a carriage return alone") << int(QtCriticalMsg) << "a\r" + forged << "ERR: a\\u000D" + forged + " [12:05:042]";
    QTest::newRow("a trailing line feed in a debug") << int(QtDebugMsg) << "hello\n" << "hello\n  ";
    QTest::newRow("bidi override") << int(QtInfoMsg) << QStringLiteral("node \u202E1.11.42v") << "D: node \\u202E1.11.42v [12:05:042]";
    QTest::newRow("zero-width and byte-order mark") << int(QtDebugMsg) << QStringLiteral("\uFEFFv24\u200B.11") << "\\uFEFFv24\\u200B.11";
    QTest::newRow("C1 and a lone surrogate") << int(QtFatalMsg) << QStringLiteral("a\u009B2J") + QChar(0xD800)
                                             << "FATAL: a\\u009B2J\\uD800 [12:05:042]";
    QTest::newRow("a backslash without a control stays") << int(QtInfoMsg) << "C:\\u001B \\x41" << "D: C:\\u001B \\x41 [12:05:042]";
    QTest::newRow("a backslash beside a control is escaped") << int(QtInfoMsg) << "\\u001B\x1b" << "D: \\u005Cu001B\\u001B [12:05:042]";
    QTest::newRow("tab is no control") << int(QtInfoMsg) << "a\tb" << "D: a\tb [12:05:042]";
    QTest::newRow("noise with a control is still noise") << int(QtWarningMsg) << kNoise1 + "\n\x1b[2K" + forged << "";
    QTest::newRow("non-ASCII text") << int(QtInfoMsg) << QStringLiteral("Größe ✓") << QStringLiteral("D: Größe ✓ [12:05:042]");
}

void LoggingFormatTest::formatMessage()
{
    QFETCH(int, type);
    QFETCH(QString, message);
    QFETCH(QString, line);
    QCOMPARE(LoggingMessagesDetail::formatMessage(QtMsgType(type), message, kStamp), line);
    // The handler's bytes are that line in UTF-8 with its line feed, in a buffer reused from
    // a longer line before.
    QByteArray buffer(300, 'x');
    QCOMPARE(encodeLine(buffer, QtMsgType(type), message, kStampTime).toByteArray(), line.toUtf8() + '\n');
}

void LoggingFormatTest::noiseFilter_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("noise");

    QTest::newRow("first entry") << kNoise1 << true;
    QTest::newRow("second entry") << kNoise2 << true;
    QTest::newRow("first entry in capitals inside a text") << "js: " + kNoise1.toUpper() + " at line 3" << true;
    QTest::newRow("second entry inside a resource notice")
        << "The resource https://127.0.0.1/a.css " + kNoise2 << true;
    QTest::newRow("part of an entry") << "Unrecognized feature: 'ch-ua-form" << false;
    QTest::newRow("entry without its full stop") << kNoise1.chopped(1) << false;
    QTest::newRow("ordinary warning") << "disk full" << false;
    QTest::newRow("empty") << "" << false;
}

void LoggingFormatTest::noiseFilter()
{
    QFETCH(QString, message);
    QFETCH(bool, noise);
    QCOMPARE(isBlacklistedMessage(message), noise);
}

void LoggingFormatTest::timeStamp_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("stamp");

    QTest::newRow("no hour in it") << QTime(13, 7, 42, 125) << "[07:42:125]";
    QTest::newRow("padded") << QTime(0, 0, 0, 5) << "[00:00:005]";
    QTest::newRow("tens of milliseconds") << QTime(23, 59, 59, 90) << "[59:59:090]";
    QTest::newRow("largest") << QTime(23, 59, 59, 999) << "[59:59:999]";
    QTest::newRow("invalid time") << QTime() << "";
}

void LoggingFormatTest::timeStamp()
{
    QFETCH(QTime, time);
    QFETCH(QString, stamp);
    QCOMPARE(formatTimeStamp(time), stamp);
}

void LoggingFormatTest::closeRequest_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("closes");

    QTest::newRow("critical") << int(QtCriticalMsg) << "LOG_CLOSE" << true;
    QTest::newRow("critical with blanks around") << int(QtCriticalMsg) << "  LOG_CLOSE \t\n" << true;
    QTest::newRow("small letters") << int(QtCriticalMsg) << "log_close" << false;
    QTest::newRow("with more text") << int(QtCriticalMsg) << "LOG_CLOSE now" << false;
    QTest::newRow("debug") << int(QtDebugMsg) << "LOG_CLOSE" << false;
    QTest::newRow("warning") << int(QtWarningMsg) << "LOG_CLOSE" << false;
    QTest::newRow("fatal") << int(QtFatalMsg) << "LOG_CLOSE" << false;
}

void LoggingFormatTest::closeRequest()
{
    QFETCH(int, type);
    QFETCH(QString, message);
    QFETCH(bool, closes);
    QCOMPARE(isCloseRequest(QtMsgType(type), message), closes);
}

void LoggingFormatTest::logFilePath_data()
{
    QTest::addColumn<QString>("appData");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("path");

    QTest::newRow("afternoon, 24-hour clock")
        << "/data/Pelmora" << QDateTime(QDate(2025, 3, 7), QTime(14, 22, 33))
        << "/data/Pelmora/logs/log250307-142233.txt";
    QTest::newRow("just after midnight")
        << "/data/Pelmora" << QDateTime(QDate(2031, 12, 1), QTime(0, 5, 9))
        << "/data/Pelmora/logs/log311201-000509.txt";
    QTest::newRow("trailing separator") << "/data/Pelmora/" << QDateTime(QDate(2025, 3, 7), QTime(9, 0, 0))
                                        << "/data/Pelmora/logs/log250307-090000.txt";
}

void LoggingFormatTest::logFilePath()
{
    QFETCH(QString, appData);
    QFETCH(QDateTime, now);
    QFETCH(QString, path);
    QCOMPARE(LogPaths::logFilePath(appData, now), path);
}

void LoggingFormatTest::documentsLinkPath_data()
{
    QTest::addColumn<QString>("documents");
    QTest::addColumn<QString>("appData");
    QTest::addColumn<QString>("link");

    QTest::newRow("plain") << "/home/u/Documents" << "/home/u/Library/Pelmora" << "/home/u/Documents/Pelmora/logs";
    QTest::newRow("trailing separator gives the same folder")
        << "/home/u/Documents" << "/home/u/Library/Pelmora/" << "/home/u/Documents/Pelmora/logs";
    QTest::newRow("name with blanks") << "/home/u/Documents" << "/srv/Corvane Software/Pelmora Beta"
                                      << "/home/u/Documents/Pelmora Beta/logs";
    QTest::newRow("no Documents directory") << "" << "/home/u/Library/Pelmora" << "";
}

void LoggingFormatTest::documentsLinkPath()
{
    QFETCH(QString, documents);
    QFETCH(QString, appData);
    QFETCH(QString, link);
    QCOMPARE(LogPaths::documentsLinkPath(documents, appData), link);
}

void LoggingFormatTest::pathsForLogs_data()
{
    QTest::addColumn<QString>("logsDir");
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("linkPresent");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");

    QTest::newRow("link present") << "/data/Pelmora/logs" << "/docs/Pelmora/logs" << true
                                  << "/docs/Pelmora/logs" << "/data/Pelmora/logs";
    QTest::newRow("no link") << "/data/Pelmora/logs" << "/docs/Pelmora/logs" << false << "/data/Pelmora/logs" << "";
    QTest::newRow("no Documents") << "/data/Pelmora/logs" << "" << true << "/data/Pelmora/logs" << "";
    QTest::newRow("cleaned") << "/data/./x/../Pelmora//logs/" << "/docs//Pelmora/./logs" << true
                             << "/docs/Pelmora/logs" << "/data/Pelmora/logs";
}

void LoggingFormatTest::pathsForLogs()
{
    QFETCH(QString, logsDir);
    QFETCH(QString, link);
    QFETCH(bool, linkPresent);
    QFETCH(QString, first);
    QFETCH(QString, second);
    const auto paths = LogPaths::pathsForLogs(logsDir, link, linkPresent);
    QCOMPARE(paths.first, first);
    QCOMPARE(paths.second, second);
}

void LoggingFormatTest::retentionCutOff_data()
{
    QTest::addColumn<qint64>("ageMs");
    QTest::addColumn<bool>("expired");

    const qint64 day = 24LL * 3600 * 1000;
    QTest::newRow("13 days") << 13 * day << false;
    QTest::newRow("exactly 14 days") << 14 * day << false;
    QTest::newRow("14 days and a millisecond") << 14 * day + 1 << true;
    QTest::newRow("15 days") << 15 * day << true;
    QTest::newRow("in the future") << -day << false;
}

void LoggingFormatTest::retentionCutOff()
{
    QFETCH(qint64, ageMs);
    QFETCH(bool, expired);
    const QDateTime now(QDate(2025, 6, 20), QTime(10, 0, 0), QTimeZone::utc());
    QCOMPARE(LogPaths::isExpired(now.addMSecs(-ageMs), now), expired);
}

PLM_TEST_MAIN(LoggingFormatTest)
#include "tst_logging_format.moc"
