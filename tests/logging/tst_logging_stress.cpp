// Many threads logging at once, in a child process of its own (its console output would
// flood this one): lines stay whole, none is lost, and switching logging off and on
// under load neither crashes nor loses a message.
#include "LogTestFiles.h"

#include "ProgramRun.h"
#include "TestFiles.h"
#include "TestMain.h"

#include <QProcess>
#include <QRegularExpression>

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <vector>

using namespace LogTestFiles;
using TestFiles::lines;

namespace {

constexpr int kThreads = 8;
constexpr int kPerThread = 20000;
constexpr int kSwitchCycles = 500;
const QString kPayload = QStringLiteral("abcdefghijklmnopqrstuvwxyz-0123456789-ABCDEFGHIJKLMNOPQRSTUVWXYZ");

struct ChildRun
{
    ProgramRun process;
    QStringList out;
    QStringList err;
    QStringList logLines;
};

// Which messages were seen, and whether each thread's arrived in order.
struct Tally
{
    std::vector<std::vector<int>> seen = std::vector<std::vector<int>>(kThreads, std::vector<int>(kPerThread, 0));
    std::vector<int> last = std::vector<int>(kThreads, -1);
    bool inOrder = true;

    bool add(const QRegularExpressionMatch& m)
    {
        const int t = m.captured(1).toInt();
        const int n = m.captured(2).toInt();
        if (t >= kThreads || n >= kPerThread)
            return false;
        ++seen[t][n];
        return true;
    }
    // The first message not seen exactly once, or an empty string.
    QString firstMiscount() const
    {
        for (int t = 0; t < kThreads; ++t) {
            for (int n = 0; n < kPerThread; ++n) {
                if (seen[t][n] != 1)
                    return QStringLiteral("t%1 m%2 seen %3 times").arg(t).arg(n).arg(seen[t][n]);
            }
        }
        return QString();
    }
    void addOrdered(const QRegularExpressionMatch& m)
    {
        const int t = m.captured(1).toInt();
        if (add(m)) {
            inOrder = inOrder && m.captured(2).toInt() > last[t];
            last[t] = m.captured(2).toInt();
        }
    }
};

const QRegularExpression& fileLine()
{
    static const QRegularExpression re(QStringLiteral("^D: t(\\d) m(\\d{6}) %1 \\[\\d\\d:\\d\\d:\\d\\d\\d\\]$")
                                           .arg(QRegularExpression::escape(kPayload)));
    return re;
}

const QRegularExpression& rawLine()
{
    // What Qt's default handler prints once logging is off.
    static const QRegularExpression re(
        QStringLiteral("^t(\\d) m(\\d{6}) %1$").arg(QRegularExpression::escape(kPayload)));
    return re;
}

// Adds the log file's lines to the tally, checking each thread's order; false at the first
// broken line, which is handed back.
bool tallyFileLines(Tally& tally, const QStringList& logLines, QString* broken)
{
    for (const QString& line : logLines) {
        const auto m = fileLine().match(line);
        if (!m.hasMatch()) {
            *broken = line;
            return false;
        }
        tally.addOrdered(m);
    }
    return true;
}

bool isConsoleText(const QString& line)
{
    return line.startsWith(QLatin1String("Save Logs in: ")) || line == QLatin1String("~ Logging: Enable")
           || line == QLatin1String("~ Logging: Disable") || line == QLatin1String(">>> LOGGING CLOSED <<<");
}

} // namespace

class LoggingStressTest : public QObject
{
    Q_OBJECT

private slots:
    void withoutSwitching();
    void whileSwitching();
    void objectDeletedWhileLogging();

private:
    ChildRun runChild(int cycles, bool deleteMidway = false);
    // Checks that every message is in the file or, raw, on standard error, exactly once.
    void checkNoneLost(const ChildRun& run);
};

ChildRun LoggingStressTest::runChild(int cycles, bool deleteMidway)
{
    ChildRun run;
    QTemporaryDir tmp;
    if (!tmp.isValid())
        return run;
    const QString dataDir = tmp.filePath(QStringLiteral("Pelmora"));
    QStringList args = {QStringLiteral(JOURNAL_PLUGIN_PATH), dataDir, QStringLiteral("stress"),
                        QString::number(kThreads), QString::number(kPerThread), QString::number(cycles)};
    if (deleteMidway)
        args << QStringLiteral("delete-midway");
    // Qt's messages go to standard error even without a terminal; the run takes as long as it takes.
    ProgramOptions options = ProgramOptions::withEnvironment({{QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1")}});
    options.timeoutMs = -1;
    run.process = runProgram(QStringLiteral(LOGGING_CHILD), args, options);
    if (!run.process.finished)
        return run;
    run.out = lines(run.process.out);
    run.err = lines(run.process.err);
    for (const QString& file : logFiles(dataDir + QStringLiteral("/logs")))
        run.logLines += lines(file);
    return run;
}

void LoggingStressTest::withoutSwitching()
{
    const ChildRun run = runChild(0);
    QCOMPARE(run.process.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.process.exitCode, 0);

    QCOMPARE(run.logLines.size(), kThreads * kPerThread);
    Tally tally;
    QString broken;
    QVERIFY2(tallyFileLines(tally, run.logLines, &broken), qPrintable(QStringLiteral("broken line in the file: ") + broken));
    QVERIFY(tally.inOrder);
    const QString miscount = tally.firstMiscount();
    QVERIFY2(miscount.isEmpty(), qPrintable(miscount));

    // The console got the same lines in the same order, after the start line.
    QVERIFY(!run.out.isEmpty());
    QVERIFY(run.out.first().startsWith(QLatin1String("Save Logs in: ")));
    QCOMPARE(run.out.mid(1), run.logLines);
}

void LoggingStressTest::checkNoneLost(const ChildRun& run)
{
    Tally tally;
    QString broken;
    QVERIFY2(tallyFileLines(tally, run.logLines, &broken), qPrintable(QStringLiteral("broken line in the file: ") + broken));
    QVERIFY(tally.inOrder);
    const qsizetype inFile = run.logLines.size();

    // Messages that came while logging was off went to Qt's default output instead.
    qsizetype onStderr = 0;
    for (const QString& line : run.err) {
        const auto m = rawLine().match(line);
        if (m.hasMatch()) {
            QVERIFY(tally.add(m));
            ++onStderr;
        } else {
            // Besides them only close requests that came while logging was off.
            if (line != QLatin1String("LOG_CLOSE"))
                QFAIL(qPrintable(QStringLiteral("broken line on stderr: ") + line));
        }
    }
    QVERIFY2(inFile > 0 && onStderr > 0, "the run did not split between the file and the default output");
    const QString miscount = tally.firstMiscount();
    QVERIFY2(miscount.isEmpty(), qPrintable(miscount));
    for (const QString& line : run.out) {
        if (!isConsoleText(line) && !fileLine().match(line).hasMatch())
            QFAIL(qPrintable(QStringLiteral("broken console line: ") + line));
    }
}

void LoggingStressTest::whileSwitching()
{
    const ChildRun run = runChild(kSwitchCycles);
    QCOMPARE(run.process.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.process.exitCode, 0);
    checkNoneLost(run);
    if (QTest::currentTestFailed())
        return;
    const auto switchLines = std::count_if(run.out.begin(), run.out.end(), [](const QString& line) {
        return line.startsWith(QLatin1String("~ Logging: "));
    });
    QCOMPARE(switchLines, 2 * kSwitchCycles);
}

void LoggingStressTest::objectDeletedWhileLogging()
{
    // The host unloading the plugin mid-run: the object goes while threads still log.
    const ChildRun run = runChild(0, true);
    QCOMPARE(run.process.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.process.exitCode, 0);
    checkNoneLost(run);
}

PLM_TEST_MAIN(LoggingStressTest)
#include "tst_logging_stress.moc"
