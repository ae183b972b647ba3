// The runtime search with the test's own folders: the search path comes from PATH, the
// fixed Node.js locations are handed in, and each candidate is a small fake runtime.
#include "TestMain.h"

#include "FakeProgram.h"
#include "MessageCapture.h"
#include "PathGuard.h"
#include "RuntimeSearch.h"
#include "TestFiles.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// How a fake runtime answers "--version".
enum class Behaviour { Missing, Works, Fails, NotExecutable, Hangs, KilledBySignal };

QString bodyFor(Behaviour behaviour)
{
    switch (behaviour) {
    case Behaviour::Works: return QStringLiteral("echo v1.2.3\nexit 0");
    case Behaviour::Fails: return QStringLiteral("echo broken >&2\nexit 1");
    case Behaviour::NotExecutable: return QStringLiteral("exit 0");
    case Behaviour::Hangs: return QStringLiteral("exec /bin/sleep 30");
    case Behaviour::KilledBySignal: return QStringLiteral("kill -9 $$");
    case Behaviour::Missing: break;
    }
    return {};
}

// Runs the search with PATH set to one folder of fakes, and restores PATH afterwards.
class SearchBench
{
public:
    SearchBench()
    {
        QDir().mkpath(pathDir());
        QDir().mkpath(fallbackDir());
    }

    QString pathDir() const { return m_dir.path() + QStringLiteral("/bin"); }
    QString fallbackDir() const { return m_dir.path() + QStringLiteral("/fixed"); }
    QString runsFile() const { return m_dir.path() + QStringLiteral("/runs.txt"); }

    // Places a fake that records each run in runsFile(); returns its path.
    QString place(const QString& dir, const QString& name, Behaviour behaviour)
    {
        if (behaviour == Behaviour::Missing)
            return dir + QLatin1Char('/') + name;
        const int mode = behaviour == Behaviour::NotExecutable ? 0644 : 0755;
        return FakeProgram::write(dir, name, FakeProgram::recordingBody(runsFile(), bodyFor(behaviour)), mode);
    }

    QStringList runs() const { return TestFiles::lines(runsFile()); }

private:
    QTemporaryDir m_dir;
    PathGuard m_path{pathDir()};
};

const RuntimeSearch::ProbeLimits kQuickLimits{2000, 500};

// The most memory this process has held since resetPeakMemory(), in KiB (Linux's own
// account of it; the probe under test is portable, this measuring is not).
qint64 peakMemoryKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression hwm(QStringLiteral("^VmHWM:\\s+(\\d+) kB$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = hwm.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

bool resetPeakMemory()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

// Whether a process is still running: gone, or a zombie waiting to be reaped, is not.
bool isRunning(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype afterName = text.lastIndexOf(')');
    return afterName > 0 && afterName + 2 < text.size() && text.at(afterName + 2) != 'Z';
}

} // namespace

Q_DECLARE_METATYPE(Behaviour)

class RuntimeSearchTest : public QObject
{
    Q_OBJECT

private slots:
    void searchOrder_data();
    void searchOrder();
    void probeLogLines_data();
    void probeLogLines();
    void hangingCandidateIsKilledAndTheSearchGoesOn();
    void endlessOutputIsNotKept_data();
    void endlessOutputIsNotKept();
    void timeOutEndsTheCandidatesChildrenToo();
    void nodeOnPathIsProbedAgainWhenAlsoAFallback();
    void realNodeOfThisMachineAnswers();
};

void RuntimeSearchTest::searchOrder_data()
{
    QTest::addColumn<Behaviour>("nodeOnPath");
    QTest::addColumn<QList<Behaviour>>("fallbacks");
    QTest::addColumn<Behaviour>("deno");
    QTest::addColumn<Behaviour>("bun");
    QTest::addColumn<QString>("expected");  // "path", "fallback N", "deno", "bun" or ""
    QTest::addColumn<QStringList>("probed");  // which fakes ran, in order

    using B = Behaviour;
    const QList<B> none{B::Missing, B::Missing, B::Missing};
    QTest::newRow("node on the search path answers: nothing else is probed")
        << B::Works << QList<B>{B::Works, B::Works, B::Works} << B::Works << B::Works
        << "path" << QStringList{"bin/node"};
    QTest::newRow("node on the path fails, first fixed path absent, second answers")
        << B::Fails << QList<B>{B::Missing, B::Works, B::Works} << B::Works << B::Works
        << "fallback 1" << QStringList{"bin/node", "fixed/node1"};
    QTest::newRow("a fixed path that is not executable is skipped without a probe")
        << B::Missing << QList<B>{B::NotExecutable, B::Fails, B::Works} << B::Missing << B::Missing
        << "fallback 2" << QStringList{"fixed/node1", "fixed/node2"};
    QTest::newRow("no Node.js: a working Deno is named, not located")
        << B::Missing << none << B::Works << B::Works << "deno" << QStringList{"bin/deno"};
    QTest::newRow("no Node.js, Deno fails, Bun answers")
        << B::Fails << none << B::Fails << B::Works << "bun"
        << QStringList{"bin/node", "bin/deno", "bin/bun"};
    QTest::newRow("a Node.js killed by a signal is not usable")
        << B::KilledBySignal << none << B::Missing << B::Works << "bun"
        << QStringList{"bin/node", "bin/bun"};
    QTest::newRow("nothing usable anywhere")
        << B::Fails << QList<B>{B::Fails, B::NotExecutable, B::Missing} << B::Fails << B::NotExecutable
        << "" << QStringList{"bin/node", "fixed/node0", "bin/deno"};
}

void RuntimeSearchTest::searchOrder()
{
    QFETCH(Behaviour, nodeOnPath);
    QFETCH(QList<Behaviour>, fallbacks);
    QFETCH(Behaviour, deno);
    QFETCH(Behaviour, bun);
    QFETCH(QString, expected);
    QFETCH(QStringList, probed);

    SearchBench bench;
    const QString nodePath = bench.place(bench.pathDir(), QStringLiteral("node"), nodeOnPath);
    QStringList fallbackPaths;
    for (int i = 0; i < fallbacks.size(); ++i)
        fallbackPaths << bench.place(bench.fallbackDir(), QStringLiteral("node%1").arg(i), fallbacks[i]);
    bench.place(bench.pathDir(), QStringLiteral("deno"), deno);
    bench.place(bench.pathDir(), QStringLiteral("bun"), bun);

    const QString result = RuntimeSearch::findRuntime(fallbackPaths, kQuickLimits);

    QString want = expected;
    if (expected == QLatin1String("path"))
        want = nodePath;
    else if (expected.startsWith(QLatin1String("fallback ")))
        want = fallbackPaths.at(expected.mid(9).toInt());
    QCOMPARE(result, want);

    QStringList ran;
    const QString root = QFileInfo(bench.pathDir()).path() + QLatin1Char('/');
    for (const QString& line : bench.runs())
        ran << line.section(QLatin1Char(' '), 0, 0).remove(root);
    QCOMPARE(ran, probed);
}

void RuntimeSearchTest::probeLogLines_data()
{
    QTest::addColumn<Behaviour>("behaviour");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("line");  // %1 stands for the program's path

    QTest::newRow("success") << Behaviour::Works << true << "[RuntimeJS] probe %1 exit 0 ok true";
    QTest::newRow("non-zero exit") << Behaviour::Fails << false << "[RuntimeJS] probe %1 exit 1 ok false";
    QTest::newRow("not executable") << Behaviour::NotExecutable << false << "[RuntimeJS] not started: %1";
    QTest::newRow("does not exist") << Behaviour::Missing << false << "[RuntimeJS] not started: %1";
    QTest::newRow("hangs") << Behaviour::Hangs << false << "[RuntimeJS] version probe timeout: %1";
}

void RuntimeSearchTest::probeLogLines()
{
    QFETCH(Behaviour, behaviour);
    QFETCH(bool, answer);
    QFETCH(QString, line);

    SearchBench bench;
    const QString program = bench.place(bench.pathDir(), QStringLiteral("runtime with blank"), behaviour);
    MessageCapture capture;
    QCOMPARE(RuntimeSearch::systemRuntimeRespondsToVersion(program, kQuickLimits), answer);
    QCOMPARE(capture.texts(QtInfoMsg), QStringList{line.arg(program)});
    QCOMPARE(capture.messages().size(), 1);
    // A host's handler reads the category: the default one, never a null pointer.
    QVERIFY(capture.messages().constFirst().hasCategory);
    QCOMPARE(capture.messages().constFirst().category, QStringLiteral("default"));
}

void RuntimeSearchTest::hangingCandidateIsKilledAndTheSearchGoesOn()
{
    SearchBench bench;
    const QString hanging = bench.place(bench.pathDir(), QStringLiteral("node"), Behaviour::Hangs);
    const QString fixed = bench.place(bench.fallbackDir(), QStringLiteral("node"), Behaviour::Works);
    MessageCapture capture;
    QCOMPARE(RuntimeSearch::resolveNodeRuntime({fixed}, kQuickLimits), fixed);
    QCOMPARE(capture.texts(QtInfoMsg),
             (QStringList{"[RuntimeJS] version probe timeout: " + hanging,
                          "[RuntimeJS] probe " + fixed + " exit 0 ok true"}));
}

void RuntimeSearchTest::endlessOutputIsNotKept_data()
{
    QTest::addColumn<QString>("body");
    // The search path of the test holds only fakes; the system's tools are named by a path.
    QTest::newRow("standard output") << QStringLiteral("PATH=/usr/bin:/bin exec yes 'v1.2.3 and more'");
    QTest::newRow("standard error") << QStringLiteral("PATH=/usr/bin:/bin exec yes 'v1.2.3 and more' >&2");
}

void RuntimeSearchTest::endlessOutputIsNotKept()
{
    QFETCH(QString, body);
    if (!resetPeakMemory() || peakMemoryKiB() < 0)
        QSKIP("this kernel does not report the peak memory of a process");

    SearchBench bench;
    const QString program = FakeProgram::write(bench.pathDir(), QStringLiteral("node"), body);
    const qint64 before = peakMemoryKiB();
    MessageCapture capture;
    // Long enough for a kept output to run into gigabytes.
    QVERIFY(!RuntimeSearch::systemRuntimeRespondsToVersion(program, {2000, 2000}));
    const qint64 grown = peakMemoryKiB() - before;
    QCOMPARE(capture.texts(QtInfoMsg), QStringList{"[RuntimeJS] version probe timeout: " + program});
    QVERIFY2(grown < 32 * 1024, qPrintable(QStringLiteral("the probe grew by %1 KiB").arg(grown)));
}

void RuntimeSearchTest::timeOutEndsTheCandidatesChildrenToo()
{
    // A wrapper script that starts the real runtime as a child, which then hangs.
    SearchBench bench;
    const QString pidFile = bench.pathDir() + QStringLiteral("/child.pid");
    const QString program = FakeProgram::write(
        bench.pathDir(), QStringLiteral("node"),
        QStringLiteral("PATH=/usr/bin:/bin\nsleep 300 &\necho $! > '%1.part' && mv '%1.part' '%1'\nwait").arg(pidFile));
    MessageCapture capture;
    QVERIFY(!RuntimeSearch::systemRuntimeRespondsToVersion(program, kQuickLimits));
    QCOMPARE(capture.texts(QtInfoMsg), QStringList{"[RuntimeJS] version probe timeout: " + program});

    QFile file(pidFile);
    QVERIFY2(file.open(QIODevice::ReadOnly), "the wrapper never started its child");
    const qint64 child = file.readAll().trimmed().toLongLong();
    QVERIFY(child > 0);
    // The kill is sent before the probe returns; the wait covers its delivery only.
    QTRY_VERIFY_WITH_TIMEOUT(!isRunning(child), 5000);
}

void RuntimeSearchTest::nodeOnPathIsProbedAgainWhenAlsoAFallback()
{
    SearchBench bench;
    const QString failing = bench.place(bench.pathDir(), QStringLiteral("node"), Behaviour::Fails);
    QCOMPARE(RuntimeSearch::resolveNodeRuntime({failing}, kQuickLimits), QString());
    QCOMPARE(bench.runs().size(), 2);
}

void RuntimeSearchTest::realNodeOfThisMachineAnswers()
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty())
        QSKIP("no node on this machine's search path (Debian package nodejs)");
    MessageCapture capture;
    QVERIFY(RuntimeSearch::systemRuntimeRespondsToVersion(node));
    QCOMPARE(RuntimeSearch::resolveNodeRuntime({}), node);
}

PLM_TEST_MAIN(RuntimeSearchTest)
#include "tst_runtime_search.moc"
