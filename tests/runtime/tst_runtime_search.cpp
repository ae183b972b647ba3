// The runtime search with the test's own folders: the search path comes from PATH, the
// fixed Node.js locations are handed in, and each candidate is a small fake runtime.
#include "TestMain.h"

#include "FakeProgram.h"
#include "MessageCapture.h"
#include "PathGuard.h"
#include "RuntimeSearch.h"
#include "TestFiles.h"

#include <QDir>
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
