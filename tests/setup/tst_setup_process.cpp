#include "FakeProgram.h"
#include "InstallLog.h"
#include "InstallPipeline.h"
#include "LogEscape.h"
#include "LogReader.h"
#include "NodeVerification.h"
#include "ProcessRunner.h"
#include "SetupErrors.h"
#include "TestMain.h"
#include "TrustBelow.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/stat.h>

using namespace NodeSetup;

class SetupProcessTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString program(const QString& name, const QString& body)
    {
        return FakeProgram::write(m_dir.path(), name, body);
    }

private slots:
    void outcome_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("output");

        QTest::newRow("exit code") << "echo hello; exit 3" << 3 << "hello\n";
        QTest::newRow("merged in arrival order") << "echo out1; echo err1 >&2; printf out2; printf ' err2\\n' >&2" << 0
                                                 << "out1\nerr1\nout2 err2\n";
        QTest::newRow("not trimmed") << "printf '  v24.11.1 \\n\\n'" << 0 << "  v24.11.1 \n\n";
        // As the log shows it: nothing is dropped, and nothing can steer a terminal: bytes that
        // do not decode and controls other than tab and line feeds are shown escaped.
        QTest::newRow("invalid UTF-8 shown escaped") << "printf 'ok \\377\\376 bad'; exit 4" << 4 << "ok \\xFF\\xFE bad";
        QTest::newRow("UTF-8 kept") << "printf 'caf\\303\\251'" << 0 << QStringLiteral("caf\u00e9");
        QTest::newRow("cut off inside a character at the end") << "printf 'caf\\303'" << 0 << "caf\\xC3";
        QTest::newRow("controls escaped, tab and line ends kept")
            << "printf 'a\\033[2K\\tb\\r\\n\\000c\\n'" << 0 << "a\\u001B[2K\tb\r\n\\u0000c\n";
        QTest::newRow("a carriage return alone and a backslash escaped")
            << "printf 'v24.11.1\\r2025-01-31 \\\\u001B'" << 0 << "v24.11.1\\u000D2025-01-31 \\u005Cu001B";
        // Standard input is at its end at once; an open pipe would keep it waiting.
        QTest::newRow("reads standard input") << "if read line; then echo \"read '$line'\"; else echo \"end of input\"; fi; cat"
                                              << 0 << "end of input\n";
        QTest::newRow("ended by a signal") << "kill -TERM $$" << 15 << "";
        QTest::newRow("no output") << "exit 0" << 0 << "";
    }

    void outcome()
    {
        QFETCH(QString, body);
        QFETCH(int, status);
        QFETCH(QString, output);
        // A limit far beyond any row, so a child left waiting fails here rather than hangs.
        const ProcessResult result = runProcess(program(QStringLiteral("child"), body), {}, 30000);
        QCOMPARE(result.status, status);
        QCOMPARE(LogEscape::escaped(result.output, LogEscape::LineEnds::Keep), output);
    }

    void argumentsReachTheChildUnchanged()
    {
        const QString echo = program(QStringLiteral("args"), QStringLiteral("for a in \"$@\"; do printf '[%s]' \"$a\"; done"));
        const QStringList arguments = {QStringLiteral("-e"), QStringLiteral("a \"b\" \\c $(d) 'e'\nf"), QString(),
                                       QStringLiteral("*")};
        QCOMPARE(runProcess(echo, arguments).output,
                 QStringLiteral("[-e][a \"b\" \\c $(d) 'e'\nf][][*]"));
    }

    void cannotStart_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing") << m_dir.filePath(QStringLiteral("missing"));
        QTest::newRow("folder") << m_dir.path();
        QTest::newRow("not executable") << FakeProgram::write(m_dir.path(), QStringLiteral("plain"), QStringLiteral("exit 0"), 0644);
    }

    void cannotStart()
    {
        QFETCH(QString, path);
        const ProcessResult result = runProcess(path, {QStringLiteral("--version")});
        QCOMPARE(result.status, 127);
        QVERIFY(result.output.contains(path));
        QVERIFY2(result.output.size() > path.size() + 20, qPrintable(result.output));
    }

    // Far more than a pipe holds, written before the child exits: drained while it runs.
    void largeOutputDoesNotBlock()
    {
        const QString big = program(QStringLiteral("big"), QStringLiteral("head -c 3000000 /dev/zero | tr '\\0' x; echo; echo done >&2"));
        const ProcessResult result = runProcess(big, {});
        QCOMPARE(result.status, 0);
        QCOMPARE(result.output.size(), 3000000 + 6);
        QVERIFY(result.output.endsWith(QStringLiteral("x\ndone\n")));

        // The same amount with one byte that is not UTF-8 at its very end: that byte is kept
        // and shown escaped, and the status is still the real one.
        const QString bigBad = program(QStringLiteral("bigbad"), QStringLiteral("head -c 3000000 /dev/zero | tr '\\0' x; printf '\\377'; exit 6"));
        const ProcessResult bad = runProcess(bigBad, {});
        QCOMPARE(bad.status, 6);
        QCOMPARE(bad.output.size(), 3000000 + 1);
        QCOMPARE(LogEscape::escaped(bad.output.right(2)), QStringLiteral("x\\xFF"));
        QCOMPARE(bad.bytes.size(), 3000000 + 1);
    }

    // A child that does not end in time is stopped; whatever waits on it goes on.
    void aChildPastItsTimeLimitIsStopped()
    {
        const QString hanging = program(QStringLiteral("hang"), QStringLiteral("echo started; exec sleep 60"));
        const ProcessResult result = runProcess(hanging, {}, 300);
        QCOMPARE(result.status, kStoppedStatus);
        QCOMPARE(result.output, QStringLiteral("The program \u201C%1\u201D did not end within 0.3 seconds and was stopped.").arg(hanging));
    }

    // A child that floods its output is stopped once it passes the bound, long before its
    // time limit, instead of filling memory; and whatever it may have exited with meanwhile,
    // the stop reports a failing status.
    void aFloodingChildIsStopped_data()
    {
        QTest::addColumn<QString>("body");
        QTest::newRow("never stops") << "exec yes 'a long line of text that repeats'";
        // Its pipe widened to 1 MiB, the child has mostly written its last bytes and exited
        // with 0 before its flood is seen; whichever comes first, the stop reports the same
        // failing status.
        QTest::newRow("exits with 0 after 4 MiB")
            << "exec python3 -c 'import fcntl, sys\n"
               "try:\n    fcntl.fcntl(1, fcntl.F_SETPIPE_SZ, 1 << 20)\nexcept OSError:\n    pass\n"
               "sys.stdout.buffer.write(b\"x\" * ((4 << 20) + 4096))\nsys.stdout.flush()\n'";
    }

    void aFloodingChildIsStopped()
    {
        QFETCH(QString, body);
        const QString flooding = program(QStringLiteral("flood"), body);
        const ProcessResult result = runProcess(flooding, {}, 60000);
        QCOMPARE(result.status, kStoppedStatus);
        QCOMPARE(result.output, QStringLiteral("The program \u201C%1\u201D wrote more than 4 MiB and was stopped.").arg(flooding));
    }

    // A child that closes its output and runs on is still waited for, and stopped in time.
    void aSilentChildPastItsTimeLimitIsStopped()
    {
        const QString silent = program(QStringLiteral("silent"), QStringLiteral("echo closing; exec >&- 2>&-; exec sleep 60"));
        const ProcessResult result = runProcess(silent, {}, 300);
        QCOMPARE(result.status, kStoppedStatus);
        QCOMPARE(result.output, QStringLiteral("The program \u201C%1\u201D did not end within 0.3 seconds and was stopped.").arg(silent));
    }

    // Only c1 is asked, playing /usr/local/bin/node, where the package puts Node.js, and only
    // once the trust rule accepts it; its answer of the release installed (24.11.1) proves
    // the install.
    void verification_data()
    {
        QTest::addColumn<QString>("body");       // "" means no file there
        QTest::addColumn<int>("folderMode");     // of the folder c1 lies in
        QTest::addColumn<QString>("refusal");    // "" means c1 is verified
        QTest::addColumn<QStringList>("entries");

        const QString couldNot = QStringLiteral("Node.js was installed, but Pelmora could not verify node --version.");
        QTest::newRow("installed one answers the release") << "printf 'v24.11.1\\n\\n'" << 0755 << ""
                                                           << QStringList{"Verify bin/c1: exit=0 output=v24.11.1"};
        QTest::newRow("installed one answers another release, inside the window")
            << "echo v24.10.0" << 0755 << "Node.js was installed, but bin/c1 answers \u201Cv24.10.0\u201D instead of v24.11.1, the release installed."
            << QStringList{"Verify bin/c1: exit=0 output=v24.10.0"};
        QTest::newRow("installed one answers nothing")
            << "exit 0" << 0755 << "Node.js was installed, but bin/c1 answers nothing instead of v24.11.1, the release installed."
            << QStringList{"Verify bin/c1: exit=0 output=",
                           "Not verified: bin/c1 printed no Node.js version on its first line; Pelmora needs 22.0.0 or newer."};
        QTest::newRow("a line before the version")
            << "printf '\\nv24.11.1\\n'" << 0755
            << "Node.js was installed, but bin/c1 answers \u201C\\u000Av24.11.1\u201D instead of v24.11.1, the release installed."
            << QStringList{"Verify bin/c1: exit=0 output=v24.11.1",
                           "Not verified: bin/c1 printed no Node.js version on its first line; Pelmora needs 22.0.0 or newer."};
        QTest::newRow("a second line after the version")
            << "printf 'v24.11.1\\n\\033[2Kv24.11.1\\n'" << 0755
            << "Node.js was installed, but bin/c1 answers \u201Cv24.11.1\\u000A\\u001B[2Kv24.11.1\u201D instead of v24.11.1, the "
               "release installed."
            << QStringList{"Verify bin/c1: exit=0 output=v24.11.1\n\\u001B[2Kv24.11.1"};
        QTest::newRow("inner blanks stay") << "printf ' \\t v24 .11\\n x \\r\\n'" << 0755
                                           << "Node.js was installed, but bin/c1 answers \u201C \t v24 .11\\u000A x \u201D instead of v24.11.1, the "
                                              "release installed."
                                           << QStringList{"Verify bin/c1: exit=0 output=v24 .11\n x",
                                                          "Not verified: bin/c1 printed no Node.js version on its first line; Pelmora needs 22.0.0 or newer."};
        QTest::newRow("installed one fails") << "echo v24.11.1; exit 1" << 0755 << couldNot << QStringList{"Verify bin/c1: exit=1 output=v24.11.1"};
        QTest::newRow("installed one missing: nothing is started") << "" << 0755 << couldNot << QStringList{};
        QTest::newRow("in a folder others may write: not started")
            << "echo v24.11.1" << 0777
            << "Node.js was installed, but bin/c1 was not started: bin is writable by others. Pelmora starts no program another "
               "account could replace, and will not use this one until that is corrected."
            << QStringList{};
    }

    void verification()
    {
        QFETCH(QString, body);
        QFETCH(int, folderMode);
        QFETCH(QString, refusal);
        QFETCH(QStringList, entries);

        QTemporaryDir dir;
        const QString bin = dir.filePath(QStringLiteral("bin"));
        const QString runs = dir.filePath(QStringLiteral("runs"));
        QVERIFY(QDir().mkpath(bin));
        const QString installed = body.isEmpty() ? bin + QStringLiteral("/c1")
                                                 : FakeProgram::write(bin, QStringLiteral("c1"), FakeProgram::recordingBody(runs, body));
        QVERIFY(::chmod(QFile::encodeName(bin).constData(), mode_t(folderMode)) == 0);
        const InstallLog log(dir.filePath(QStringLiteral("install.txt")));
        QString answered;
        try {
            const auto attempt = [&log](const QString& executable, const ProcessResult& result, const QString& refusal) {
                log.log(verificationEntry(executable, result));
                if (!refusal.isEmpty())
                    log.log(refusal);
            };
            answered = verifyNode(installed, QStringLiteral("24.11.1"), trustBelow(dir.path()), attempt, runProcess,
                                  SetupConstants::kProgramAnswerTimeLimitMs, QStringLiteral("22.0.0"));
            QVERIFY(refusal.isEmpty());
            QCOMPARE(answered, installed);
        } catch (const RuntimeError& error) {
            QCOMPARE(QString(error.message()).replace(dir.path() + QLatin1Char('/'), QString()), refusal);
        }

        QCOMPARE(readLogMessages(log.path()).replaceInStrings(dir.path() + QLatin1Char('/'), QString()), entries);
        QCOMPARE(FakeProgram::lineCount(runs), int(!entries.isEmpty()));  // started once, or not at all
    }

    void callableFromManyThreadsAtOnce()
    {
        const QString child = program(QStringLiteral("threads"), QStringLiteral("echo \"$1\"; exit \"$1\""));
        QList<QThread*> threads;
        QList<ProcessResult> results(8);
        for (int i = 0; i < results.size(); ++i) {
            threads.append(QThread::create([&, i] { results[i] = runProcess(child, {QString::number(i)}); }));
            threads.last()->start();
        }
        for (QThread* thread : threads) {
            QVERIFY(thread->wait(30000));
            delete thread;
        }
        for (int i = 0; i < results.size(); ++i) {
            QCOMPARE(results[i].status, i);
            QCOMPARE(results[i].output, QString::number(i) + QLatin1Char('\n'));
        }
    }
};

PLM_TEST_MAIN(SetupProcessTest)
#include "tst_setup_process.moc"
