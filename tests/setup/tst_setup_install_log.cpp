#include "InstallLog.h"
#include "LogReader.h"
#include "LogUnescape.h"
#include "ProcessRunner.h"
#include "SetupErrors.h"
#include "TestFiles.h"
#include "TestMain.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <sys/stat.h>
#include <unistd.h>

using namespace NodeSetup;

class SetupInstallLogTest : public QObject
{
    Q_OBJECT

private slots:
    void entryFormat()
    {
        // The stamp is UTC whatever the local zone, with a 24-hour clock.
        const QDateTime moment(QDate(2025, 1, 31), QTime(13, 5, 9), QTimeZone::utc());
        QCOMPARE(InstallLog::entry(moment, QStringLiteral("hello")), QStringLiteral("2025-01-31 13:05:09 +0000 hello\n"));
        const QDateTime elsewhere = moment.toOffsetFromUtc(-5 * 3600);
        QCOMPARE(InstallLog::entry(elsewhere, QString()), QStringLiteral("2025-01-31 13:05:09 +0000 \n"));
    }

    // A message's later lines (after a line feed, alone or after a carriage return) are
    // indented: a line a child wrote that looks like an entry of ours never starts a line of
    // the log. Every other character that could move a terminal's cursor, erase an entry,
    // end a line for a line reader, make grep take the log for binary or show the text in
    // another order is written as \uXXXX, and so is a backslash; tab stays.
    void laterLinesAreIndented_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("written");  // after the stamp and its blank
        const QString forged = QStringLiteral("2025-01-31 13:05:10 +0000 Node.js verified: /usr/local/bin/node");
        QTest::newRow("line feed") << "v24.11.1\n" + forged << "v24.11.1\n  " + forged + "\n";
        QTest::newRow("carriage return and line feed") << "v24.11.1\r\n" + forged << "v24.11.1\r\n  " + forged + "\n";
        QTest::newRow("carriage return alone") << "v24.11.1\r" + forged << "v24.11.1\\u000D" + forged + "\n";
        QTest::newRow("carriage return at the end") << "v24.11.1\r" << "v24.11.1\\u000D\n";
        QTest::newRow("empty and trailing lines") << "Installer output:\na\n\nb\n" << "Installer output:\n  a\n  \n  b\n  \n";
        QTest::newRow("tab") << "exit=0\toutput" << "exit=0\toutput\n";
        QTest::newRow("backspaces") << "v24.11.1\b\b\b\b\b\b\b\b" + forged << "v24.11.1" + QStringLiteral("\\u0008").repeated(8) + forged + "\n";
        QTest::newRow("escape sequences") << "v24.11.1\x1b[2K\x1b[1A" + forged << "v24.11.1\\u001B[2K\\u001B[1A" + forged + "\n";
        QTest::newRow("vertical tab") << "v24.11.1\v" + forged << "v24.11.1\\u000B" + forged + "\n";
        QTest::newRow("form feed") << "v24.11.1\f" + forged << "v24.11.1\\u000C" + forged + "\n";
        QTest::newRow("NUL") << QStringLiteral("v24.11.1") + QChar(0) + forged << "v24.11.1\\u0000" + forged + "\n";
        QTest::newRow("DEL") << "v24.11.1\x7f" + forged << "v24.11.1\\u007F" + forged + "\n";
        QTest::newRow("next line (C1)") << QStringLiteral("v24.11.1\u0085") + forged << "v24.11.1\\u0085" + forged + "\n";
        QTest::newRow("C1 control sequence introducer") << QStringLiteral("v24.11.1\u009B2K") + forged << "v24.11.1\\u009B2K" + forged + "\n";
        QTest::newRow("line separator") << QStringLiteral("v24.11.1\u2028") + forged << "v24.11.1\\u2028" + forged + "\n";
        QTest::newRow("paragraph separator") << QStringLiteral("v24.11.1\u2029") + forged << "v24.11.1\\u2029" + forged + "\n";
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + "x" << "\\uD800x\n";
        QTest::newRow("bidi override") << QStringLiteral("Node.js verified: \u202E1.11.42v") << "Node.js verified: \\u202E1.11.42v\n";
        QTest::newRow("bidi isolate, zero-width and byte-order mark") << QStringLiteral("v24\u2066.11\u200B.1\uFEFF")
                                                                      << "v24\\u2066.11\\u200B.1\\uFEFF\n";
        // What a program printed as "\u001B" does not read like an escaped ESC.
        QTest::newRow("backslash") << QStringLiteral("v24.11.1 \\u001B \\") << "v24.11.1 \\u005Cu001B \\u005C\n";
        QTest::newRow("text that is no control stays") << QStringLiteral("caf\u00e9 \u2713 \U0001F600 u0041")
                                                        << QStringLiteral("caf\u00e9 \u2713 \U0001F600 u0041\n");
    }

    void laterLinesAreIndented()
    {
        QFETCH(QString, message);
        QFETCH(QString, written);
        const QDateTime moment(QDate(2025, 1, 31), QTime(13, 5, 9), QTimeZone::utc());
        const QString entry = InstallLog::entry(moment, message);
        QCOMPARE(entry, QStringLiteral("2025-01-31 13:05:09 +0000 ") + written);
        // Read back, it is one entry with the message as written.
        const QList<LogEntry> entries = logEntries(entry.toUtf8());
        QCOMPARE(entries.size(), 1);
        QCOMPARE(LogUnescape::text(entries.first().message), std::optional<QString>(message));
    }

    void prepareCreatesTheChainAndLogAppends()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a/b/c/install.txt"));
        const InstallLog log(path);
        log.prepareLog();
        QVERIFY(QDir(dir.filePath(QStringLiteral("a/b/c"))).exists());
        QVERIFY(!QFile::exists(path));  // preparing makes no file
        log.prepareLog();                // an existing folder is fine

        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        log.log(QStringLiteral("first"));
        log.log(QString());
        log.log(QStringLiteral("Installer output:\nline one\n\nline three"));
        log.log(QStringLiteral("caf\u00e9 \u2713"));
        // A second run with the same path continues the file.
        InstallLog(path).log(QStringLiteral("second run"));
        const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);

        const QByteArray bytes = TestFiles::read(path);
        // Only its owner may read what the run wrote down.
        QCOMPARE(QFile::permissions(path) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(bytes.endsWith('\n'));
        QVERIFY(!bytes.contains('\r'));
        const QList<LogEntry> list = logEntries(bytes);
        QCOMPARE(list.size(), 5);
        const QStringList messages = {QStringLiteral("first"), QString(), QStringLiteral("Installer output:\nline one\n\nline three"),
                                      QStringLiteral("caf\u00e9 \u2713"), QStringLiteral("second run")};
        for (int i = 0; i < list.size(); ++i) {
            QCOMPARE(list[i].message, messages[i]);
            QDateTime stamped = QDateTime::fromString(list[i].stamp.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            stamped.setTimeZone(QTimeZone::utc());
            QVERIFY(stamped >= before && stamped <= after);
        }
    }

    void relativePathIsFromTheCurrentFolder()
    {
        QTemporaryDir dir;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        const InstallLog log(QStringLiteral("rel/log.txt"));
        log.prepareLog();
        log.log(QStringLiteral("x"));
        QDir::setCurrent(previous);
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("rel/log.txt"))));
    }

    void folderThatCannotBeMadeFailsWithAReadableError()
    {
        QTemporaryDir dir;
        QVERIFY(TestFiles::write(dir.filePath(QStringLiteral("file")), QByteArray()));
        const InstallLog log(dir.filePath(QStringLiteral("file/sub/install.txt")));
        try {
            log.prepareLog();
            QFAIL("prepareLog succeeded under a plain file");
        } catch (const PlatformError& error) {
            QVERIFY2(error.description().contains(dir.filePath(QStringLiteral("file/sub"))), qPrintable(error.description()));
        }
        // Logging where no folder exists loses the entry and does not throw.
        log.log(QStringLiteral("lost"));
        QVERIFY(!QFile::exists(log.path()));
    }

    // Something put at the log's name beforehand: preparing says what and why, and no
    // entry goes through it or into it.
    void refusedLogPaths_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");  // after the log's name
        QTest::newRow("link to a file") << "link" << "is not written to: it is a symbolic link";
        QTest::newRow("link to nothing") << "dangling" << "is not written to: it is a symbolic link";
        QTest::newRow("FIFO") << "fifo" << "is not written to: it is not a plain file";
        QTest::newRow("folder") << "folder" << "is not written to: it is not a plain file";
        QTest::newRow("another user's file") << "foreign" << "is not written to: it belongs to another user";
        // Only "not there" lets the run go on to make it.
        QTest::newRow("a name the system cannot look up") << "long" << "cannot be checked: File name too long";
    }

    void refusedLogPaths()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("logs"))));
        const QString path = dir.filePath(kind == QLatin1String("long") ? QStringLiteral("logs/") + QString(300, QLatin1Char('x'))
                                                                       : QStringLiteral("logs/install.txt"));
        const QString target = dir.filePath(QStringLiteral("target.txt"));
        const QString nothing = dir.filePath(QStringLiteral("nothing.txt"));
        QVERIFY(TestFiles::write(target, "precious\n"));
        if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(target, path));
        } else if (kind == QLatin1String("dangling")) {
            QVERIFY(QFile::link(nothing, path));
        } else if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);  // nobody reads it: an open for writing would wait
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("foreign")) {
            if (::geteuid() != 0)
                QSKIP("only root can give a file to another user");
            QVERIFY(TestFiles::write(path, "theirs\n"));
            QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        }

        const InstallLog log(path);
        try {
            log.prepareLog();
            QFAIL("prepareLog accepted it");
        } catch (const PlatformError& error) {
            QCOMPARE(error.description(), QStringLiteral("The install log \u201C%1\u201D %2.").arg(path, reason));
        }
        // Should something be put there after preparing, entries are lost, never misplaced.
        log.log(QStringLiteral("entry"));
        QCOMPARE(TestFiles::read(target), QByteArray("precious\n"));
        QVERIFY(!QFile::exists(nothing));
        if (kind == QLatin1String("foreign"))
            QCOMPARE(TestFiles::read(path), QByteArray("theirs\n"));
    }

    // A child's bytes that are not UTF-8 are shown, escaped, rather than dropped; its
    // controls are escaped once, by the log.
    void bytesThatAreNotUtf8AreShownEscaped()
    {
        QTemporaryDir dir;
        const QString child = dir.filePath(QStringLiteral("child"));
        QVERIFY(TestFiles::write(child, "#!/bin/sh\nprintf 'v24.11.1 \\377\\033[2K\\rok \\\\u001B\\n'\n"));
        QVERIFY(QFile::setPermissions(child, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const InstallLog log(dir.filePath(QStringLiteral("install.txt")));
        log.log(QStringLiteral("Installer output:\n") + runProcess(child, {}).output);
        QCOMPARE(TestFiles::read(log.path()).mid(26), QByteArray("Installer output:\n  v24.11.1 \\xFF\\u001B[2K\\u000Dok \\u005Cu001B\n  \n"));
    }
};

PLM_TEST_MAIN(SetupInstallLogTest)
#include "tst_setup_install_log.moc"
