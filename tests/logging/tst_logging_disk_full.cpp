// The log folder on a tiny disk of its own that fills up and then has room again: the
// lines logged once there is room are in the file, whole, and stay there when the process
// is killed right after. The disk is a tmpfs mounted inside a private mount namespace
// (unshare -m); where that is refused the test reports itself skipped with the reason.
#include "LogTestFiles.h"
#include "TestFiles.h"

#include "ProgramRun.h"
#include "TestMain.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace LogTestFiles;

namespace {

// Inside the namespace: the tmpfs over the data folder, the child on it, and a copy of what
// it left taken out before the namespace (and its tmpfs) goes away.
const char* const kNamespaceScript = R"SH(
T=$1; shift
mount -t tmpfs -o size=256k none "$T/disk" || { echo "mount refused: tmpfs" >&2; exit 97; }
"$@" "$T/disk/app" disk-full "$T/disk/filler" > "$T/console.txt" 2> "$T/errors.txt"
echo $? > "$T/status"
cp -R "$T/disk/app" "$T/left"
)SH";

ProgramRun runWithTimeLimit(const QStringList& args)
{
    ProgramOptions options;
    options.timeoutMs = 120000;
    return runProgram(QStringLiteral("unshare"), args, options);
}

} // namespace

class LoggingDiskFullTest : public QObject
{
    Q_OBJECT

private slots:
    void linesAfterTheDiskHasRoomAgainAreKept();
};

void LoggingDiskFullTest::linesAfterTheDiskHasRoomAgainAreKept()
{
    if (const QString refusal = privateMountNamespaceRefusal(); !refusal.isEmpty())
        QSKIP(qPrintable(refusal));

    QTemporaryDir t;
    QVERIFY(QDir().mkdir(t.filePath(QStringLiteral("disk"))));
    const ProgramRun run = runWithTimeLimit(
        {QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"), QStringLiteral("sh"),
         QStringLiteral("-c"), QString::fromUtf8(kNamespaceScript), QStringLiteral("sh"), t.path(),
         QStringLiteral(LOGGING_CHILD), QStringLiteral(JOURNAL_PLUGIN_PATH)});
    if (run.code() == 97)
        QSKIP(qPrintable(run.errText().trimmed()));
    QCOMPARE(run.code(), 0);
    // 128 + SIGKILL: the child ended abruptly, after its last line, as planned.
    QCOMPARE(TestFiles::lines(t.filePath(QStringLiteral("status"))), QStringList{QStringLiteral("137")});

    const QStringList files = logFiles(t.filePath(QStringLiteral("left/logs")));
    QCOMPARE(files.size(), 1);
    const QStringList logged = TestFiles::lines(files.constFirst());

    // Whatever the full disk cost, every line in the file is whole.
    static const QRegularExpression wholeLine(
        QStringLiteral("^D: (before|during \\d{1,3}|after \\d{4}) \\[\\d\\d:\\d\\d:\\d{3}\\]$"));
    for (const QString& line : logged)
        QVERIFY2(wholeLine.match(line).hasMatch(), qPrintable(QStringLiteral("broken line: ") + line));
    QVERIFY(!logged.isEmpty());
    QVERIFY(logged.constFirst().startsWith(QStringLiteral("D: before ")));

    // Not every "during" line fits; every "after" line does, in order.
    QStringList after;
    for (const QString& line : logged) {
        if (line.startsWith(QStringLiteral("D: after ")))
            after << line.mid(9, 4);
    }
    QStringList expected;
    for (int i = 0; i <= 1000; ++i)
        expected << QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
    QCOMPARE(after, expected);
    QVERIFY2(logged.size() < 1 + 300 + 1001, "the disk never filled up; the test proves nothing");

    // The console saw every line, the ones the disk refused included.
    const QStringList console = TestFiles::lines(t.filePath(QStringLiteral("console.txt")));
    QCOMPARE(console.filter(QRegularExpression(QStringLiteral("^D: during \\d+ "))).size(), 300);
    QCOMPARE(console.filter(QRegularExpression(QStringLiteral("^D: after \\d+ "))).size(), 1001);

    // The failure is reported, once, naming the file and the cause.
    // (The shell adds its own note of the kill.)
    const QStringList errors =
        TestFiles::lines(t.filePath(QStringLiteral("errors.txt"))).filter(QRegularExpression(QStringLiteral("^!!! ")));
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.constFirst().startsWith(QStringLiteral("!!! ERROR in file output: ")), qPrintable(errors.constFirst()));
    QVERIFY2(errors.constFirst().contains(QFileInfo(files.constFirst()).fileName()), qPrintable(errors.constFirst()));
    QVERIFY2(errors.constFirst().endsWith(QStringLiteral(": No space left on device")), qPrintable(errors.constFirst()));
}

PLM_TEST_MAIN(LoggingDiskFullTest)
#include "tst_logging_disk_full.moc"
