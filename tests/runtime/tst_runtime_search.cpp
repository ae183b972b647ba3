// The runtime search with the test's own folders: the search path comes from PATH, the
// fixed Node.js locations and the home of the version managers are handed in, and each
// candidate is a small fake runtime. The engine's window is the one of 2026-06-09, written
// out, so the verdicts do not move with the build's settings.
#include "TestMain.h"

#include "FakeProgram.h"
#include "MessageCapture.h"
#include "PathGuard.h"
#include "ProgramRun.h"
#include "RuntimeSearch.h"
#include "TestFiles.h"
#include "TrustBelow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

using RuntimeVersion::Kind;

// How a fake runtime answers "--version".
enum class Behaviour { Missing, Works, Old, Unreadable, Garbled, OldWithControls, Fails, NotExecutable, Hangs, KilledBySignal };

Kind kindOf(const QString& name)
{
    return name.startsWith(QLatin1String("deno")) ? Kind::Deno : name.startsWith(QLatin1String("bun")) ? Kind::Bun : Kind::Node;
}

// The answers of real runtimes inside and outside the window.
QString versionLine(Kind kind, bool inside)
{
    switch (kind) {
    case Kind::Node: return inside ? QStringLiteral("v24.11.1") : QStringLiteral("v20.19.2");
    case Kind::Deno:
        return inside ? QStringLiteral("deno 2.3.1 (stable, release, x86_64-apple-darwin)")
                      : QStringLiteral("deno 2.2.15 (stable, release, x86_64-apple-darwin)");
    case Kind::Bun: return inside ? QStringLiteral("1.3.14") : QStringLiteral("1.4.0");
    }
    return {};
}

QString bodyFor(Kind kind, Behaviour behaviour)
{
    switch (behaviour) {
    case Behaviour::Works: return QStringLiteral("echo '%1'\nexit 0").arg(versionLine(kind, true));
    case Behaviour::Old: return QStringLiteral("echo '%1'\nexit 0").arg(versionLine(kind, false));
    case Behaviour::Unreadable: return QStringLiteral("echo 'Warning: \033[1mtoo many\033[0m open files' >&2\necho '%1'").arg(versionLine(kind, true));
    // A forged entry: a backspace and an ESC sequence, and a byte that is no UTF-8.
    case Behaviour::Garbled: return QStringLiteral("printf 'v\\377\\033[2K\\010\\r[00:00:000] ok\\n'");
    case Behaviour::OldWithControls: return QStringLiteral("printf 'v20.1\\033[1A\\177\\302\\205\\377 x\\n'");
    case Behaviour::Fails: return QStringLiteral("echo broken >&2\nexit 1");
    case Behaviour::NotExecutable: return QStringLiteral("exit 0");
    case Behaviour::Hangs: return QStringLiteral("exec /bin/sleep 30");
    case Behaviour::KilledBySignal: return QStringLiteral("kill -9 $$");
    case Behaviour::Missing: break;
    }
    return {};
}

const RuntimeSearch::ProbeLimits kQuickLimits{2000, 500};

const RuntimeSearch::Windows kEngineWindows{
    {QStringLiteral("22.0.0"), QString()},
    {QStringLiteral("2.3.0"), QString()},
    {QStringLiteral("1.2.11"), QStringLiteral("1.3.14")},
};

const RuntimeVersion::Window& windowOf(Kind kind)
{
    return kind == Kind::Node ? kEngineWindows.node : kind == Kind::Deno ? kEngineWindows.deno : kEngineWindows.bun;
}

// Runs the search with PATH set to one folder of fakes, and restores PATH afterwards.
class SearchBench
{
public:
    SearchBench()
    {
        // Writable by nobody else whatever the umask, as the fixed paths' folders must be.
        const QFile::Permissions ownerWrites = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                               | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        for (const QString& dir : {pathDir(), fallbackDir()}) {
            QDir().mkpath(dir);
            QFile::setPermissions(dir, ownerWrites);
        }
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
        return FakeProgram::write(dir, name, FakeProgram::recordingBody(runsFile(), bodyFor(kindOf(name), behaviour)), mode);
    }

    QStringList runs() const { return TestFiles::lines(runsFile()); }

    // The search over these folders; the version managers' home is an empty folder here.
    RuntimeSearch::Setup setup(const QStringList& fallbacks) const
    {
        RuntimeSearch::Setup setup;
        setup.nodeFallbacks = fallbacks;
        setup.managers.home = m_dir.path() + QStringLiteral("/home");
        setup.windows = kEngineWindows;
        setup.limits = kQuickLimits;
        setup.trust = trustBelow(m_dir.path());
        return setup;
    }

private:
    QTemporaryDir m_dir;
    PathGuard m_path{pathDir()};
};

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

// Whether the process is gone altogether: ended and reaped, no zombie left.
bool isGone(qint64 pid)
{
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// A start that takes a minute: the probe's child sleeps before its exec, after noting its
// process id in g_slowStartPidFile. Only async-signal-safe calls, as between fork and exec.
char g_slowStartPidFile[4096];
void slowStart()
{
    char digits[24];
    int at = sizeof digits;
    for (pid_t pid = ::getpid(); pid > 0 && at > 0; pid /= 10)
        digits[--at] = char('0' + pid % 10);
    const int fd = ::open(g_slowStartPidFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    [[maybe_unused]] const ssize_t written = ::write(fd, digits + at, sizeof digits - at);
    ::close(fd);
    ::sleep(60);
}

// The variables a version manager may be moved by; each row of a table sets the ones it names.
const char* const kManagerVariables[] = {"NVM_DIR",           "XDG_CONFIG_HOME",         "XDG_DATA_HOME", "FNM_DIR",
                                         "ASDF_DATA_DIR",     "ASDF_CONFIG_FILE",        "MISE_DATA_DIR", "MISE_INSTALLS_DIR",
                                         "MISE_CONFIG_DIR",   "MISE_GLOBAL_CONFIG_FILE", "VOLTA_HOME",    "NODENV_ROOT",
                                         "PNPM_HOME",         "N_PREFIX"};

// A copy of the fake home of tests/fixtures/version-managers, changed by a few shell lines
// first; its stand-ins note each run in runs.txt. PATH holds only its empty bin/ folder.
// fnm's default alias and pnpm's node link are made as those tools make them, absolute links
// into the copy.
class ManagerHome
{
public:
    explicit ManagerHome(const QString& change)
    {
        const ProgramRun copy = runProgram(QStringLiteral("/bin/cp"), {QStringLiteral("-a"), QStringLiteral(PLM_TEST_FIXTURES "/version-managers/."), path()});
        QVERIFY2(copy.code() == 0, qPrintable(copy.errText()));
        QVERIFY(QDir(path()).mkpath(QStringLiteral("bin")) && QDir(path()).mkpath(QStringLiteral("fixed")));
        // standin FILE VERSION: a stand-in like the fixture's, printing VERSION.
        const QString script = QStringLiteral(
            "standin() { mkdir -p \"$(dirname \"$1\")\"; printf '#!/bin/sh\\n[ -z \"$PLM_RECORD_RUNS\" ] || "
            "echo \"$0\" >> \"$PLM_RECORD_RUNS\"\\necho %s\\n' \"$2\" > \"$1\"; chmod 755 \"$1\"; }\n"
            // fnmdefault FNM_FOLDER VERSION: what "fnm default" leaves behind.
            "fnmdefault() { ln -sfn \"$PWD/$1/node-versions/$2/installation\" \"$1/aliases/default\"; }\n"
            // pnpmdefault PNPM_HOME VERSION: what "pnpm env use --global" leaves behind.
            "pnpmdefault() { ln -sfn \"$PWD/$1/nodejs/$2/bin/node\" \"$1/node\"; ln -sfn \"nodejs/$2\" \"$1/nodejs_current\"; }\n"
            // Nobody else may write the copy, whatever the umask of the checkout and the run.
            "PATH=/usr/bin:/bin\nset -e\numask 022\nchmod -R go-w .\nfnmdefault home/.local/share/fnm v22.12.0\n"
            "pnpmdefault home/Library/pnpm 22.14.0\n") + change;
        ProgramOptions options;
        options.workingDirectory = path();
        const ProgramRun changed = runProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, options);
        QVERIFY2(changed.code() == 0, qPrintable(changed.errText()));
    }

    QString path() const { return m_dir.path(); }

    // The search as the plugin sets it up, from an environment whose HOME is the copy's home
    // and whose manager variables are those of `variables` ("NAME=folder in the copy").
    RuntimeSearch::Setup setup(const QStringList& variables = {}) const
    {
        std::vector<std::unique_ptr<EnvironmentGuard>> environment;
        environment.push_back(std::make_unique<EnvironmentGuard>("HOME", QFile::encodeName(path() + QStringLiteral("/home"))));
        for (const char* name : kManagerVariables) {
            QString value;
            for (const QString& variable : variables)
                if (variable.section(QLatin1Char('='), 0, 0) == QLatin1String(name))
                    value = path() + QLatin1Char('/') + variable.section(QLatin1Char('='), 1);
            environment.push_back(std::make_unique<EnvironmentGuard>(name, QFile::encodeName(value)));
        }
        RuntimeSearch::Setup setup;
        setup.nodeFallbacks = {path() + QStringLiteral("/fixed/node")};
        setup.managers = VersionManagers::Places::fromEnvironment(
            {path() + QStringLiteral("/homebrew/opt"), path() + QStringLiteral("/usr-local/opt")},
            {path() + QStringLiteral("/usr-local/share/mise/installs")});
        setup.managers.miseSystemConfigDir = path() + QStringLiteral("/etc-mise");
        setup.windows = kEngineWindows;
        setup.limits = kQuickLimits;
        setup.trust = trustBelow(path());
        return setup;
    }

    // The programs that ran, relative to the copy.
    QStringList runs() const
    {
        return TestFiles::lines(path() + QStringLiteral("/runs.txt")).replaceInStrings(path() + QLatin1Char('/'), QString());
    }

private:
    QTemporaryDir m_dir;
    PathGuard m_path{m_dir.path() + QStringLiteral("/bin")};
    EnvironmentGuard m_record{"PLM_RECORD_RUNS", QFile::encodeName(m_dir.path() + QStringLiteral("/runs.txt"))};
};

} // namespace

Q_DECLARE_METATYPE(Behaviour)
Q_DECLARE_METATYPE(Kind)

class RuntimeSearchTest : public QObject
{
    Q_OBJECT

private slots:
    void searchOrder_data();
    void searchOrder();
    void probeLogLines_data();
    void probeLogLines();
    void fixedPathsFailingTheFileTestAreNotProbed_data();
    void fixedPathsFailingTheFileTestAreNotProbed();
    void hangingCandidateIsKilledAndTheSearchGoesOn();
    void endlessOutputIsNotKept_data();
    void endlessOutputIsNotKept();
    void timeOutEndsTheCandidatesChildrenToo();
    void negativeRunLimitCountsAsNone();
    void probeEndsWithinItsLimit_data();
    void probeEndsWithinItsLimit();
    void childNotYetEndedIsReapedByTheNextProbe();
    void nodeOnPathIsProbedAgainWhenAlsoAFallback();
    void versionManagers_data();
    void versionManagers();
    void theHomeComesFromTheEnvironment();
    void realNodeOfThisMachineIsRead();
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
    QTest::newRow("node on the path too old for the engine, a fixed one is not")
        << B::Old << QList<B>{B::Old, B::Works, B::Works} << B::Works << B::Works
        << "fallback 1" << QStringList{"bin/node", "fixed/node0", "fixed/node1"};
    QTest::newRow("a node whose version cannot be read is not used")
        << B::Unreadable << QList<B>{B::Missing, B::Missing, B::Works} << B::Works << B::Works
        << "fallback 2" << QStringList{"bin/node", "fixed/node2"};
    QTest::newRow("a fixed path that is not executable is skipped without a probe")
        << B::Missing << QList<B>{B::NotExecutable, B::Fails, B::Works} << B::Missing << B::Missing
        << "fallback 2" << QStringList{"fixed/node1", "fixed/node2"};
    QTest::newRow("no Node.js: a working Deno is named, not located")
        << B::Missing << none << B::Works << B::Works << "deno" << QStringList{"bin/deno"};
    QTest::newRow("no Node.js, Deno fails, Bun answers")
        << B::Fails << none << B::Fails << B::Works << "bun"
        << QStringList{"bin/node", "bin/deno", "bin/bun"};
    QTest::newRow("Deno older than the engine takes, Bun inside its window")
        << B::Old << none << B::Old << B::Works << "bun"
        << QStringList{"bin/node", "bin/deno", "bin/bun"};
    QTest::newRow("Bun past the engine's ceiling: nothing")
        << B::Missing << none << B::Missing << B::Old << "" << QStringList{"bin/bun"};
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

    const QString result = RuntimeSearch::findRuntime(bench.setup(fallbackPaths));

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
    QTest::addColumn<QString>("name");
    QTest::addColumn<Behaviour>("behaviour");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("lines");  // %1 stands for the program's path

    QTest::newRow("success") << "node" << Behaviour::Works << true << QStringList{"[RuntimeJS] probe %1 exit 0 ok true"};
    QTest::newRow("non-zero exit") << "node" << Behaviour::Fails << false << QStringList{"[RuntimeJS] probe %1 exit 1 ok false"};
    QTest::newRow("not executable") << "node" << Behaviour::NotExecutable << false << QStringList{"[RuntimeJS] not started: %1"};
    QTest::newRow("does not exist") << "node" << Behaviour::Missing << false << QStringList{"[RuntimeJS] not started: %1"};
    QTest::newRow("hangs") << "node" << Behaviour::Hangs << false << QStringList{"[RuntimeJS] version probe timeout: %1"};
    QTest::newRow("Node.js too old")
        << "node" << Behaviour::Old << false
        << QStringList{"[RuntimeJS] probe %1 exit 0 ok true",
                       "[RuntimeJS] unsupported version: %1 20.19.2 (the engine needs 22.0.0 or newer)"};
    QTest::newRow("Deno too old")
        << "deno" << Behaviour::Old << false
        << QStringList{"[RuntimeJS] probe %1 exit 0 ok true",
                       "[RuntimeJS] unsupported version: %1 2.2.15 (the engine needs 2.3.0 or newer)"};
    QTest::newRow("Bun past the ceiling")
        << "bun" << Behaviour::Old << false
        << QStringList{"[RuntimeJS] probe %1 exit 0 ok true",
                       "[RuntimeJS] unsupported version: %1 1.4.0 (the engine needs 1.2.11 to 1.3.14)"};
    // Standard error counts too, and what it printed reaches the log with its controls
    // written out, so it can neither move a terminal's cursor nor start an entry of its own.
    QTest::newRow("a warning before the version")
        << "node" << Behaviour::Unreadable << false
        << QStringList{"[RuntimeJS] probe %1 exit 0 ok true",
                       "[RuntimeJS] unknown version: %1 \"Warning: \\u001B[1mtoo many\\u001B[0m open files\" (the engine needs 22.0.0 or newer)"};
    QTest::newRow("an answer with controls and a byte that is no UTF-8")
        << "node" << Behaviour::Garbled << false
        << QStringList{"[RuntimeJS] probe %1 exit 0 ok true",
                       "[RuntimeJS] unknown version: %1 \"v\\xFF\\u001B[2K\\u0008\\u000D[00:00:000] ok\" (the engine needs 22.0.0 or newer)"};
    QTest::newRow("an old version with DEL, a C1 control and a byte that is no UTF-8 in it")
        << "node" << Behaviour::OldWithControls << false
        << QStringList{"[RuntimeJS] probe %1 exit 0 ok true",
                       "[RuntimeJS] unsupported version: %1 20.1\\u001B[1A\\u007F\\u0085\\xFF (the engine needs 22.0.0 or newer)"};
}

void RuntimeSearchTest::probeLogLines()
{
    QFETCH(QString, name);
    QFETCH(Behaviour, behaviour);
    QFETCH(bool, answer);
    QFETCH(QStringList, lines);

    SearchBench bench;
    const QString program = bench.place(bench.pathDir(), name + QStringLiteral(" with blank"), behaviour);
    MessageCapture capture;
    const Kind kind = kindOf(name);
    QCOMPARE(RuntimeSearch::systemRuntimeRespondsToVersion(program, kind, windowOf(kind), kQuickLimits), answer);
    QCOMPARE(capture.texts(QtInfoMsg), lines.replaceInStrings(QStringLiteral("%1"), program));
    QCOMPARE(capture.messages().size(), lines.size());
    // A host's handler reads the category: the default one, never a null pointer.
    for (const MessageCapture::Message& message : capture.messages()) {
        QVERIFY(message.hasCategory);
        QCOMPARE(message.category, QStringLiteral("default"));
    }
}

void RuntimeSearchTest::fixedPathsFailingTheFileTestAreNotProbed_data()
{
    // Each would at least be logged as "not started" if it were tried.
    QTest::addColumn<QString>("make");  // shell lines that make fixed/node0
    QTest::newRow("not executable") << "printf '#!/bin/sh\\necho v24.11.1\\n' > node0; chmod 644 node0";
    QTest::newRow("a folder") << "mkdir node0";
    QTest::newRow("a link to a file that is not executable") << "printf 'v24.11.1\\n' > plain; ln -s plain node0";
    QTest::newRow("a link to nowhere") << "ln -s missing node0";
}

void RuntimeSearchTest::fixedPathsFailingTheFileTestAreNotProbed()
{
    QFETCH(QString, make);
    SearchBench bench;
    ProgramOptions options;
    options.workingDirectory = bench.fallbackDir();
    QCOMPARE(runProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), "PATH=/usr/bin:/bin\n" + make}, options).code(), 0);
    const QString skipped = bench.fallbackDir() + QStringLiteral("/node0");
    QVERIFY(QFileInfo(skipped).isSymLink() || QFileInfo::exists(skipped));
    const QString working = bench.place(bench.fallbackDir(), QStringLiteral("node1"), Behaviour::Works);

    MessageCapture capture;
    QCOMPARE(RuntimeSearch::resolveNodeRuntime(bench.setup({skipped, working})), working);
    QCOMPARE(capture.texts(QtInfoMsg), QStringList{"[RuntimeJS] probe " + working + " exit 0 ok true"});
}

void RuntimeSearchTest::hangingCandidateIsKilledAndTheSearchGoesOn()
{
    SearchBench bench;
    const QString hanging = bench.place(bench.pathDir(), QStringLiteral("node"), Behaviour::Hangs);
    const QString fixed = bench.place(bench.fallbackDir(), QStringLiteral("node"), Behaviour::Works);
    MessageCapture capture;
    QCOMPARE(RuntimeSearch::resolveNodeRuntime(bench.setup({fixed})), fixed);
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
    QTest::newRow("one endless line") << QStringLiteral("PATH=/usr/bin:/bin exec cat /dev/zero");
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
    QVERIFY(!RuntimeSearch::systemRuntimeRespondsToVersion(program, Kind::Node, kEngineWindows.node, {2000, 2000}));
    const qint64 grown = peakMemoryKiB() - before;
    QCOMPARE(capture.texts(QtInfoMsg), QStringList{"[RuntimeJS] version probe timeout: " + program});
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer holds freed memory back (its quarantine), so the peak would measure
    // the sanitizer, not the probe; the normal build measures it.
    QSKIP("AddressSanitizer keeps freed memory, so the peak says nothing about the probe here");
#endif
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
    QVERIFY(!RuntimeSearch::systemRuntimeRespondsToVersion(program, Kind::Node, kEngineWindows.node, kQuickLimits));
    QCOMPARE(capture.texts(QtInfoMsg), QStringList{"[RuntimeJS] version probe timeout: " + program});

    QFile file(pidFile);
    QVERIFY2(file.open(QIODevice::ReadOnly), "the wrapper never started its child");
    const qint64 child = file.readAll().trimmed().toLongLong();
    QVERIFY(child > 0);
    // The kill is sent before the probe returns; the wait covers its delivery only.
    QTRY_VERIFY_WITH_TIMEOUT(!isRunning(child), 5000);
}

void RuntimeSearchTest::negativeRunLimitCountsAsNone()
{
    SearchBench bench;
    const QString program = bench.place(bench.pathDir(), QStringLiteral("node"), Behaviour::Hangs);
    MessageCapture capture;
    QVERIFY(!RuntimeSearch::systemRuntimeRespondsToVersion(program, Kind::Node, kEngineWindows.node, {2000, -1}));
    QCOMPARE(capture.texts(QtInfoMsg), QStringList{"[RuntimeJS] version probe timeout: " + program});
}

void RuntimeSearchTest::probeEndsWithinItsLimit_data()
{
    QTest::addColumn<QString>("standIn");  // in tests/fixtures/stand-ins; "" for a slow start
    QTest::addColumn<QString>("line");  // %1 stands for the program's path
    QTest::newRow("a child that ignores the terminate signal") << "ignores-term" << "[RuntimeJS] version probe timeout: %1";
    QTest::newRow("a script that sleeps before it runs the runtime")
        << "sleeps-before-exec" << "[RuntimeJS] version probe timeout: %1";
    QTest::newRow("a child slow to start: it sleeps before its exec") << "" << "[RuntimeJS] not started: %1";
}

void RuntimeSearchTest::probeEndsWithinItsLimit()
{
    QFETCH(QString, standIn);
    QFETCH(QString, line);
    SearchBench bench;
    RuntimeSearch::ProbeLimits limits{300, 300};
    QString program;
    QString pidFile;
    if (standIn.isEmpty()) {
        program = bench.place(bench.pathDir(), QStringLiteral("node"), Behaviour::Works);
        pidFile = program + QStringLiteral(".pid");
        qstrncpy(g_slowStartPidFile, QFile::encodeName(pidFile).constData(), sizeof g_slowStartPidFile);
        limits.beforeExec = slowStart;
    } else {
        program = FakeProgram::install(standIn, bench.pathDir(), QStringLiteral("node"));
        pidFile = program + QStringLiteral(".pid");
    }

    MessageCapture capture;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!RuntimeSearch::systemRuntimeRespondsToVersion(program, Kind::Node, kEngineWindows.node, limits));
    // Not a measurement: the child would have held the probe for a minute.
    QVERIFY2(clock.elapsed() < 20'000, qPrintable(QStringLiteral("returned after %1 ms").arg(clock.elapsed())));
    QCOMPARE(capture.texts(QtInfoMsg), QStringList{line.arg(program)});

    QFile file(pidFile);
    QVERIFY2(file.open(QIODevice::ReadOnly), "the child never ran");
    const qint64 child = file.readAll().trimmed().toLongLong();
    QVERIFY(child > 0);
    QVERIFY2(isGone(child), "the probe returned before its child was ended and reaped");
    QCOMPARE(bench.runs(), QStringList{});  // the runtime behind the slow start never ran
}

void RuntimeSearchTest::childNotYetEndedIsReapedByTheNextProbe()
{
    // The start takes the whole limit, so no time is left to reap the killed child: it is
    // handed off (unless it was gone at once) and the next probe reaps it.
    SearchBench bench;
    const QString slow = bench.place(bench.pathDir(), QStringLiteral("node"), Behaviour::Works);
    const QString pidFile = slow + QStringLiteral(".pid");
    qstrncpy(g_slowStartPidFile, QFile::encodeName(pidFile).constData(), sizeof g_slowStartPidFile);
    MessageCapture capture;
    QVERIFY(!RuntimeSearch::systemRuntimeRespondsToVersion(slow, Kind::Node, kEngineWindows.node, {200, 0, slowStart}));
    QFile file(pidFile);
    QVERIFY2(file.open(QIODevice::ReadOnly), "the child never ran");
    const qint64 child = file.readAll().trimmed().toLongLong();
    QVERIFY(child > 0);
    QStringList lines{"[RuntimeJS] not started: " + slow};
    if (capture.texts(QtInfoMsg).size() > 1)
        lines << QStringLiteral("[RuntimeJS] still running after SIGKILL: %1 (pid %2), left to end on its own").arg(slow).arg(child);
    QCOMPARE(capture.texts(QtInfoMsg), lines);

    const QString next = bench.place(bench.fallbackDir(), QStringLiteral("node"), Behaviour::Works);
    QVERIFY(RuntimeSearch::systemRuntimeRespondsToVersion(next, Kind::Node, kEngineWindows.node, kQuickLimits));
    QVERIFY2(isGone(child), "the handed-off child was not reaped");
}

void RuntimeSearchTest::nodeOnPathIsProbedAgainWhenAlsoAFallback()
{
    SearchBench bench;
    const QString failing = bench.place(bench.pathDir(), QStringLiteral("node"), Behaviour::Fails);
    QCOMPARE(RuntimeSearch::resolveNodeRuntime(bench.setup({failing})), QString());
    QCOMPARE(bench.runs().size(), 2);
}

void RuntimeSearchTest::versionManagers_data()
{
    QTest::addColumn<QString>("change");  // shell lines run in the copy of the fake home first
    QTest::addColumn<QStringList>("variables");  // "NAME=folder in the copy"
    QTest::addColumn<QString>("expected");  // relative to the copy; "" for none
    QTest::addColumn<QStringList>("runs");
    QTest::addColumn<QStringList>("notes");  // the managers' log lines; %1 stands for the copy

    const QString nvm22 = QStringLiteral("home/.nvm/versions/node/v22.11.0/bin/node");
    const QString nvm24 = QStringLiteral("home/.nvm/versions/node/v24.11.1/bin/node");
    const QString fnm = QStringLiteral("home/.local/share/fnm/node-versions/v22.12.0/installation/bin/node");
    const QString asdf = QStringLiteral("home/.asdf/installs/nodejs/22.10.0/bin/node");
    const QString mise = QStringLiteral("home/.local/share/mise/installs/node/22.8.0/bin/node");
    const QString volta = QStringLiteral("home/.volta/tools/image/node/22.7.0/bin/node");
    const QString noNvmFnm = QStringLiteral("rm -r home/.nvm home/.local/share/fnm\n");
    const QString onlyMise = noNvmFnm + QStringLiteral("rm -r home/.asdf\n");
    const QString noHomeManagers = QStringLiteral("rm -r home\n");
    const QString newerManagers = QStringLiteral("rm -r home/.nodenv home/Library home/n\n");
    const QString onlyNewer = QStringLiteral("rm -r home/.nvm home/.local home/.asdf home/.volta\n");
    const QString onlyPnpm = onlyNewer + QStringLiteral("rm -r home/.nodenv\n");
    const QString onlyN = onlyPnpm + QStringLiteral("rm -r home/Library homebrew usr-local\n");
    const QString nodenv22 = QStringLiteral("home/.nodenv/versions/22.13.1/bin/node");
    const QString nodenv23 = QStringLiteral("home/.nodenv/versions/23.6.0/bin/node");
    const QString pnpm22 = QStringLiteral("home/Library/pnpm/nodejs/22.14.0/bin/node");
    const auto taking = [](const char* release) { return QStringLiteral("; taking %1, the newest inside the window").arg(release); };
    const QString nvmNewest = QStringLiteral("; taking v24.11.1, the newest inside the window");
    const QString nvmNewestLts = QStringLiteral("; taking v24.11.1, the newest LTS release inside the window");
    // asdf alone: mise reads ~/.tool-versions too, and would note each row's line.
    const QString onlyAsdf = noNvmFnm + QStringLiteral("rm -r home/.local/share/mise\n");
    const QStringList none;

    QTest::newRow("nvm: the default lts/* through two alias files") << "" << none << nvm22 << QStringList{nvm22} << none;
    QTest::newRow("nvm: an alias file read as nvm reads it: comments, blank lines and trailing blanks skipped")
        << "printf '# set by hand\\n\\n   \\nlts/*  \\n' > home/.nvm/alias/default" << none << nvm22 << QStringList{nvm22} << none;
    QTest::newRow("nvm: an LTS default outside the window gives the newest LTS release inside; the old one is not started")
        << "echo 'lts/iron  # the old project' > home/.nvm/alias/default" << none << nvm24 << QStringList{nvm24}
        << QStringList{"[RuntimeJS] nvm: default \"lts/iron\" names v20.19.2, which is outside the window (the engine needs 22.0.0 or newer)" + nvmNewestLts};
    QTest::newRow("nvm: lts/* naming a release that is not installed gives the newest of its major line")
        << "echo v22.21.1 > 'home/.nvm/alias/lts/*'" << none << nvm22 << QStringList{nvm22}
        << QStringList{"[RuntimeJS] nvm: default \"lts/*\" names v22.21.1, which is not installed; taking v22.11.0, the newest installed of 22.x"};
    QTest::newRow("nvm: the newest of the missing release's major line, not a newer major")
        << "standin home/.nvm/versions/node/v24.12.0/bin/node v24.12.0\nstandin home/.nvm/versions/node/v25.2.1/bin/node v25.2.1\n"
           "echo v24.13.0 > 'home/.nvm/alias/lts/*'"
        << none << "home/.nvm/versions/node/v24.12.0/bin/node" << QStringList{"home/.nvm/versions/node/v24.12.0/bin/node"}
        << QStringList{"[RuntimeJS] nvm: default \"lts/*\" names v24.13.0, which is not installed; taking v24.12.0, the newest installed of 24.x"};
    QTest::newRow("nvm: no release of the missing one's major line: the newest inside, named")
        << "echo 23 > home/.nvm/alias/default" << none << nvm24 << QStringList{nvm24}
        << QStringList{"[RuntimeJS] nvm: default \"23\" is not installed" + nvmNewest};
    QTest::newRow("nvm: lts/-1 is the LTS line before the newest of its alias folder")
        << "echo v24.11.1 > home/.nvm/alias/lts/krypton\necho lts/-1 > home/.nvm/alias/default" << none << nvm22 << QStringList{nvm22}
        << none;
    QTest::newRow("nvm: lts/-N past the oldest LTS line gives the newest inside")
        << "echo lts/-2 > home/.nvm/alias/default" << none << nvm24 << QStringList{nvm24}
        << QStringList{"[RuntimeJS] nvm: default \"lts/-2\": \"lts/-2\" goes back past the oldest LTS release nvm knows" + nvmNewestLts};
    QTest::newRow("nvm: controls and bytes that are no UTF-8 in an alias file are written out")
        << "printf 'lts/\\033[1A\\r\\377x\\n' > home/.nvm/alias/default" << none << nvm24 << QStringList{nvm24}
        << QStringList{"[RuntimeJS] nvm: default \"lts/\\u001B[1A\\u000D\\xFFx\": alias file \"lts/\\u001B[1A\\u000D\\xFFx\" does not exist" + nvmNewestLts};
    QTest::newRow("nvm: no default gives the newest") << "rm home/.nvm/alias/default" << none << nvm24 << QStringList{nvm24} << none;
    QTest::newRow("nvm: a version prefix gives its highest installed, compared as numbers")
        << "standin home/.nvm/versions/node/v22.9.0/bin/node v22.9.0\necho 22 > home/.nvm/alias/default" << none << nvm22
        << QStringList{nvm22} << none;
    QTest::newRow("nvm: 'system' finds nothing; fnm's default is next, by the release its link names")
        << "echo system > home/.nvm/alias/default" << none << fnm << QStringList{fnm}
        << QStringList{"[RuntimeJS] nvm: default is \"system\"; nothing taken from nvm"};
    QTest::newRow("nvm: an alias naming no alias file gives the newest")
        << "echo lts/hydrogen > home/.nvm/alias/default" << none << nvm24 << QStringList{nvm24}
        << QStringList{"[RuntimeJS] nvm: default \"lts/hydrogen\": alias file \"lts/hydrogen\" does not exist" + nvmNewestLts};
    QTest::newRow("nvm: an alias naming itself gives the newest")
        << "echo default > home/.nvm/alias/default" << none << nvm24 << QStringList{nvm24}
        << QStringList{"[RuntimeJS] nvm: default \"default\": the aliases go round in a loop at \"default\"" + nvmNewest};
    QTest::newRow("nvm: a named pipe in place of an alias file is not waited on")
        << "rm home/.nvm/alias/lts/jod\nmkfifo home/.nvm/alias/lts/jod" << none << nvm24 << QStringList{nvm24}
        << QStringList{"[RuntimeJS] nvm: default \"lts/*\": alias file \"lts/jod\" is not a plain file" + nvmNewestLts};
    QTest::newRow("nvm: an alias that climbs out of the alias folder is not read")
        << "mkdir home/.nvm/alias/a\necho 22 > home/.nvm/x\necho 'a/../../x' > home/.nvm/alias/default" << none << nvm24
        << QStringList{nvm24} << QStringList{"[RuntimeJS] nvm: default \"a/../../x\": \"a/../../x\" is no alias name" + nvmNewest};
    QTest::newRow("nvm: an alias file that is a symbolic link is not followed")
        << "mv home/.nvm/alias/lts/jod jod\nln -s \"$PWD/jod\" home/.nvm/alias/lts/jod" << none << nvm24 << QStringList{nvm24}
        << QStringList{"[RuntimeJS] nvm: default \"lts/*\": alias file \"lts/jod\" is a symbolic link" + nvmNewestLts};
    QTest::newRow("nvm: under ~/.config/nvm") << "mkdir home/.config\nmv home/.nvm home/.config/nvm" << none
                                              << "home/.config/nvm/versions/node/v22.11.0/bin/node"
                                              << QStringList{"home/.config/nvm/versions/node/v22.11.0/bin/node"} << none;
    QTest::newRow("nvm: under $XDG_CONFIG_HOME/nvm")
        << "mkdir config\nmv home/.nvm config/nvm" << QStringList{"XDG_CONFIG_HOME=config"}
        << "config/nvm/versions/node/v22.11.0/bin/node" << QStringList{"config/nvm/versions/node/v22.11.0/bin/node"} << none;
    QTest::newRow("fnm: a default below the window gives its newest inside, unstarted")
        << "rm -r home/.nvm\nfnmdefault home/.local/share/fnm v20.18.0" << none << fnm << QStringList{fnm}
        << QStringList{"[RuntimeJS] fnm: default names v20.18.0, which is outside the window (the engine needs 22.0.0 or newer)" + taking("v22.12.0")};
    QTest::newRow("fnm: under $XDG_DATA_HOME/fnm")
        << "rm -r home/.nvm\nmkdir data\nmv home/.local/share/fnm data/fnm\nfnmdefault data/fnm v22.12.0"
        << QStringList{"XDG_DATA_HOME=data"} << "data/fnm/node-versions/v22.12.0/installation/bin/node"
        << QStringList{"data/fnm/node-versions/v22.12.0/installation/bin/node"} << none;
    QTest::newRow("fnm: 'system' finds nothing, as nvm's does; asdf's is next")
        << "rm -r home/.nvm\nln -sfn /dev/null/installation home/.local/share/fnm/aliases/default" << none << asdf
        << QStringList{asdf} << QStringList{"[RuntimeJS] fnm: default is \"system\"; nothing taken from fnm"};
    QTest::newRow("fnm: controls in a folder name reach the log written out")
        << "rm -r home/.nvm\nd=\"$(printf 'home/.local/share/fnm/node-versions/x\\r\\n\\033[2K')\"\nmkdir -p \"$d/installation\"\n"
           "ln -sfn \"$PWD/$d/installation\" home/.local/share/fnm/aliases/default"
        << none << fnm << QStringList{fnm}
        << QStringList{"[RuntimeJS] fnm: default leads to %1/home/.local/share/fnm/node-versions/x\\u000D\\u000A\\u001B[2K/installation, "
                       "which is no release folder" + taking("v22.12.0")};
    QTest::newRow("asdf: the first listed version that is installed")
        << onlyAsdf + "echo 'nodejs 20.1.0 23.1.0 22.10.0' > home/.tool-versions" << none
        << "home/.asdf/installs/nodejs/23.1.0/bin/node" << QStringList{"home/.asdf/installs/nodejs/23.1.0/bin/node"} << none;
    QTest::newRow("asdf: the first installed is outside the window: the next installed inside, the line named")
        << onlyAsdf + "echo 'nodejs 21.7.3 22.10.0 # two projects' > home/.tool-versions" << none << asdf << QStringList{asdf}
        << QStringList{"[RuntimeJS] asdf: %1/home/.tool-versions names \"nodejs 21.7.3 22.10.0\": 21.7.3 is outside the window "
                       "(the engine needs 22.0.0 or newer); taking 22.10.0"};
    QTest::newRow("asdf: 'system' goes to the end of the line, as asdf orders it; the installed version after it is taken")
        << onlyAsdf + "echo 'nodejs system 22.10.0' > home/.tool-versions" << none << asdf << QStringList{asdf}
        << QStringList{"[RuntimeJS] asdf: %1/home/.tool-versions names \"nodejs system 22.10.0\": taking 22.10.0"};
    QTest::newRow("asdf: 'system' and nothing installed before it finds nothing; the next manager's is taken")
        << onlyAsdf + "echo 'nodejs 20.1.0 system 18.0.0' > home/.tool-versions" << none << volta << QStringList{volta}
        << QStringList{"[RuntimeJS] asdf: %1/home/.tool-versions names \"nodejs 20.1.0 system 18.0.0\": asdf takes \"system\", the only one "
                       "of them it finds; nothing taken from asdf"};
    QTest::newRow("asdf: none of the listed versions installed gives the newest")
        << onlyAsdf + "echo 'nodejs 18.0.0 19.0.0' > home/.tool-versions" << none << "home/.asdf/installs/nodejs/23.1.0/bin/node"
        << QStringList{"home/.asdf/installs/nodejs/23.1.0/bin/node"}
        << QStringList{"[RuntimeJS] asdf: %1/home/.tool-versions names \"nodejs 18.0.0 19.0.0\": none of them is installed" + taking("23.1.0")};
    QTest::newRow("asdf: the version .tool-versions names, not the newest") << noNvmFnm << none << asdf << QStringList{asdf} << none;
    QTest::newRow("asdf: without .tool-versions, the newest")
        << noNvmFnm + "rm home/.tool-versions" << none << "home/.asdf/installs/nodejs/23.1.0/bin/node"
        << QStringList{"home/.asdf/installs/nodejs/23.1.0/bin/node"} << none;
    QTest::newRow("asdf: a named pipe for .tool-versions is not waited on; the newest")
        << onlyAsdf + "rm home/.tool-versions\nmkfifo home/.tool-versions" << none << "home/.asdf/installs/nodejs/23.1.0/bin/node"
        << QStringList{"home/.asdf/installs/nodejs/23.1.0/bin/node"}
        << QStringList{"[RuntimeJS] asdf: %1/home/.tool-versions cannot be read: the file is not a plain file" + taking("23.1.0")};
    QTest::newRow("asdf: under $ASDF_DATA_DIR") << noNvmFnm + "mv home/.asdf asdf" << QStringList{"ASDF_DATA_DIR=asdf"}
                                                << "asdf/installs/nodejs/22.10.0/bin/node"
                                                << QStringList{"asdf/installs/nodejs/22.10.0/bin/node"} << none;
    QTest::newRow("mise: the newest, under its full name") << onlyMise << none << mise << QStringList{mise} << none;
    QTest::newRow("mise: under $MISE_DATA_DIR") << onlyMise + "mv home/.local/share/mise mise" << QStringList{"MISE_DATA_DIR=mise"}
                                                << "mise/installs/node/22.8.0/bin/node"
                                                << QStringList{"mise/installs/node/22.8.0/bin/node"} << none;
    QTest::newRow("mise: under $MISE_INSTALLS_DIR")
        << onlyMise + "mv home/.local/share/mise/installs installs" << QStringList{"MISE_INSTALLS_DIR=installs"}
        << "installs/node/22.8.0/bin/node" << QStringList{"installs/node/22.8.0/bin/node"} << none;
    QTest::newRow("mise: under $XDG_DATA_HOME/mise")
        << onlyMise + "mkdir data\nmv home/.local/share/mise data/mise" << QStringList{"XDG_DATA_HOME=data"}
        << "data/mise/installs/node/22.8.0/bin/node" << QStringList{"data/mise/installs/node/22.8.0/bin/node"} << none;
    QTest::newRow("mise: the shared installs when the user's hold nothing inside the window")
        << onlyMise + "mkdir -p usr-local/share/mise/installs/node\nmv home/.local/share/mise/installs/node/22.8.0 usr-local/share/mise/installs/node/\n"
                      "rm home/.local/share/mise/installs/node/22 home/.local/share/mise/installs/node/latest"
        << none << "usr-local/share/mise/installs/node/22.8.0/bin/node"
        << QStringList{"usr-local/share/mise/installs/node/22.8.0/bin/node"} << none;
    QTest::newRow("volta: the newest") << onlyMise + "rm -r home/.local/share/mise" << none
                                       << "home/.volta/tools/image/node/22.7.0/bin/node"
                                       << QStringList{"home/.volta/tools/image/node/22.7.0/bin/node"} << none;
    QTest::newRow("volta: under $VOLTA_HOME") << onlyMise + "rm -r home/.local/share/mise\nmv home/.volta volta"
                                              << QStringList{"VOLTA_HOME=volta"} << "volta/tools/image/node/22.7.0/bin/node"
                                              << QStringList{"volta/tools/image/node/22.7.0/bin/node"} << none;
    QTest::newRow("volta: the default platform.json names, not the newest")
        << onlyMise + "rm -r home/.local/share/mise\nstandin home/.volta/tools/image/node/22.9.0/bin/node v22.9.0\n"
                      "mkdir -p home/.volta/tools/user\n"
                      "echo '{\"node\":{\"runtime\":\"22.7.0\",\"npm\":null},\"pnpm\":null,\"yarn\":null}' > home/.volta/tools/user/platform.json"
        << none << "home/.volta/tools/image/node/22.7.0/bin/node" << QStringList{"home/.volta/tools/image/node/22.7.0/bin/node"} << none;
    QTest::newRow("volta: a default outside the window gives the newest inside")
        << onlyMise + "rm -r home/.local/share/mise\nmkdir -p home/.volta/tools/user\n"
                      "echo '{\"node\":{\"runtime\":\"20.11.1\"}}' > home/.volta/tools/user/platform.json"
        << none << "home/.volta/tools/image/node/22.7.0/bin/node" << QStringList{"home/.volta/tools/image/node/22.7.0/bin/node"}
        << QStringList{"[RuntimeJS] volta: %1/home/.volta/tools/user/platform.json names 20.11.1, which is outside the window "
                       "(the engine needs 22.0.0 or newer)" + taking("22.7.0")};
    QTest::newRow("volta: a platform.json in a form volta does not write gives the newest inside")
        << onlyMise + "rm -r home/.local/share/mise\nmkdir -p home/.volta/tools/user\n"
                      "echo '{\"node\":{\"runtime\":22}}' > home/.volta/tools/user/platform.json"
        << none << "home/.volta/tools/image/node/22.7.0/bin/node" << QStringList{"home/.volta/tools/image/node/22.7.0/bin/node"}
        << QStringList{"[RuntimeJS] volta: %1/home/.volta/tools/user/platform.json gives node.runtime in a form volta does not write" + taking("22.7.0")};
    QTest::newRow("volta: a platform.json that is a symbolic link is not followed")
        << onlyMise + "rm -r home/.local/share/mise\nstandin home/.volta/tools/image/node/22.9.0/bin/node v22.9.0\n"
                      "mkdir -p home/.volta/tools/user\necho '{\"node\":{\"runtime\":\"22.7.0\"}}' > platform.json\n"
                      "ln -s \"$PWD/platform.json\" home/.volta/tools/user/platform.json"
        << none << "home/.volta/tools/image/node/22.9.0/bin/node" << QStringList{"home/.volta/tools/image/node/22.9.0/bin/node"}
        << QStringList{"[RuntimeJS] volta: %1/home/.volta/tools/user/platform.json cannot be read: the file is a symbolic link" + taking("22.9.0")};
    QTest::newRow("volta: a platform.json past its size bound is not read")
        << onlyMise + "rm -r home/.local/share/mise\nmkdir -p home/.volta/tools/user\n"
                      "head -c 70000 /dev/zero | tr '\\0' ' ' > home/.volta/tools/user/platform.json"
        << none << "home/.volta/tools/image/node/22.7.0/bin/node" << QStringList{"home/.volta/tools/image/node/22.7.0/bin/node"}
        << QStringList{"[RuntimeJS] volta: %1/home/.volta/tools/user/platform.json cannot be read: the file is larger than 65536 bytes" + taking("22.7.0")};
    QTest::newRow("a manager with nothing inside the window says so; an absent one says nothing")
        << onlyMise + newerManagers + "rm -r home/.local/share/mise home/.volta/tools/image/node/22.7.0" << none
        << "usr-local/opt/node@24/bin/node"
        << QStringList{"usr-local/opt/node@24/bin/node"}
        << QStringList{"[RuntimeJS] volta: nothing in %1/home/.volta/tools/image/node is inside the window (the engine needs 22.0.0 or newer)"};
    QTest::newRow("nodenv: the release its global version file names")
        << onlyNewer << none << nodenv22 << QStringList{nodenv22} << none;
    QTest::newRow("nodenv: ~/.node-version comes before the global file, as in a terminal in the home")
        << onlyNewer + "echo 23.6.0 > home/.node-version" << none << nodenv23 << QStringList{nodenv23} << none;
    QTest::newRow("nodenv: an empty ~/.node-version is passed by for the global file")
        << onlyNewer + ": > home/.node-version" << none << nodenv22 << QStringList{nodenv22} << none;
    QTest::newRow("nodenv: a version file read as nodenv reads it: the first word, a leading v dropped")
        << onlyNewer + "printf '  \\n v23.6.0 # the newest\\n' > home/.nodenv/version" << none << nodenv23 << QStringList{nodenv23}
        << none;
    QTest::newRow("nodenv: an alias link in its versions folder")
        << onlyNewer + "ln -s 22.13.1 home/.nodenv/versions/22\necho 22 > home/.nodenv/version" << none
        << "home/.nodenv/versions/22/bin/node" << QStringList{"home/.nodenv/versions/22/bin/node"} << none;
    QTest::newRow("nodenv: without a version file, the newest")
        << onlyNewer + "rm home/.nodenv/version" << none << nodenv23 << QStringList{nodenv23} << none;
    QTest::newRow("nodenv: a version outside the window gives the newest inside, named")
        << onlyNewer + "echo 20.19.2 > home/.nodenv/version" << none << nodenv23 << QStringList{nodenv23}
        << QStringList{"[RuntimeJS] nodenv: %1/home/.nodenv/version names \"20.19.2\", which is outside the window "
                       "(the engine needs 22.0.0 or newer)" + taking("23.6.0")};
    QTest::newRow("nodenv: a version that is not installed gives the newest inside, named")
        << onlyNewer + "echo 22.99.0 > home/.node-version" << none << nodenv23 << QStringList{nodenv23}
        << QStringList{"[RuntimeJS] nodenv: %1/home/.node-version names \"22.99.0\", which is not installed" + taking("23.6.0")};
    QTest::newRow("nodenv: 'system' takes nothing from nodenv; pnpm's is next")
        << onlyNewer + "echo system > home/.nodenv/version" << none << pnpm22 << QStringList{pnpm22}
        << QStringList{"[RuntimeJS] nodenv: %1/home/.nodenv/version names \"system\"; nothing taken from nodenv"};
    QTest::newRow("nodenv: a name that is '..' once its v is dropped ('.v.') is no release: the newest inside")
        << onlyNewer + "standin home/.nodenv/bin/node v22.5.0\necho .v. > home/.nodenv/version" << none << nodenv23 << QStringList{nodenv23}
        << QStringList{"[RuntimeJS] nodenv: %1/home/.nodenv/version names \".v.\", which is not installed" + taking("23.6.0")};
    QTest::newRow("nodenv: under $NODENV_ROOT")
        << onlyNewer + "mv home/.nodenv nodenv" << QStringList{"NODENV_ROOT=nodenv"} << "nodenv/versions/22.13.1/bin/node"
        << QStringList{"nodenv/versions/22.13.1/bin/node"} << none;
    QTest::newRow("pnpm: the release its node link leads to") << onlyPnpm << none << pnpm22 << QStringList{pnpm22} << none;
    QTest::newRow("pnpm: a default outside the window gives the newest inside, named")
        << onlyPnpm + "pnpmdefault home/Library/pnpm 20.18.3" << none << pnpm22 << QStringList{pnpm22}
        << QStringList{"[RuntimeJS] pnpm: %1/home/Library/pnpm/node leads to 20.18.3, which is outside the window "
                       "(the engine needs 22.0.0 or newer)" + taking("22.14.0")};
    QTest::newRow("pnpm: a node link that leads nowhere gives the newest inside, named")
        << onlyPnpm + "pnpmdefault home/Library/pnpm 23.0.0" << none << pnpm22 << QStringList{pnpm22}
        << QStringList{"[RuntimeJS] pnpm: %1/home/Library/pnpm/node leads nowhere" + taking("22.14.0")};
    QTest::newRow("pnpm: without a node link, the newest")
        << onlyPnpm + "rm home/Library/pnpm/node" << none << pnpm22 << QStringList{pnpm22} << none;
    QTest::newRow("pnpm: under $PNPM_HOME")
        << onlyPnpm + "mv home/Library/pnpm pnpm\npnpmdefault pnpm 22.14.0" << QStringList{"PNPM_HOME=pnpm"}
        << "pnpm/nodejs/22.14.0/bin/node" << QStringList{"pnpm/nodejs/22.14.0/bin/node"} << none;
    QTest::newRow("n: the active copy in its prefix") << onlyN << none << "home/n/bin/node" << QStringList{"home/n/bin/node"} << none;
    QTest::newRow("n: an active copy outside the window gives the newest kept inside, named, unstarted")
        << onlyN + "standin home/n/bin/node v20.17.0\nsed -i 's/MAJOR_VERSION 22/MAJOR_VERSION 20/; s/MINOR_VERSION 15/MINOR_VERSION 17/' "
                   "home/n/include/node/node_version.h"
        << none << "home/n/n/versions/node/22.15.0/bin/node" << QStringList{"home/n/n/versions/node/22.15.0/bin/node"}
        << QStringList{"[RuntimeJS] n: the active %1/home/n/bin/node is 20.17.0 (by %1/home/n/include/node/node_version.h), "
                       "which is outside the window (the engine needs 22.0.0 or newer)" + taking("22.15.0")};
    QTest::newRow("n: without its header the active copy's answer decides")
        << onlyN + "rm -r home/n/include\nstandin home/n/bin/node v20.17.0" << none << "" << QStringList{"home/n/bin/node"} << none;
    QTest::newRow("n: without an active copy, the newest kept")
        << onlyN + "rm home/n/bin/node" << none << "home/n/n/versions/node/22.15.0/bin/node"
        << QStringList{"home/n/n/versions/node/22.15.0/bin/node"} << none;
    QTest::newRow("n: its prefix at ~/.n") << onlyN + "mv home/n home/.n" << none << "home/.n/bin/node" << QStringList{"home/.n/bin/node"}
                                           << none;
    QTest::newRow("n: its prefix at $N_PREFIX") << onlyN + "mv home/n prefix" << QStringList{"N_PREFIX=prefix"} << "prefix/bin/node"
                                                << QStringList{"prefix/bin/node"} << none;
    QTest::newRow("Homebrew's node@N comes before n") << onlyPnpm + "rm -r home/Library" << none << "usr-local/opt/node@24/bin/node"
                                                      << QStringList{"usr-local/opt/node@24/bin/node"} << none;
    QTest::newRow("a manager's Node.js taken: nothing is said of those after it")
        << "fnmdefault home/.local/share/fnm v20.18.0\necho 20.19.2 > home/.nodenv/version" << none << nvm22 << QStringList{nvm22}
        << none;
    QTest::newRow("each manager's note comes with its turn: nvm's, then fnm's, whose Node.js is taken")
        << "echo lts/iron > home/.nvm/alias/default\nstandin " + nvm24 + " v20.19.2\nfnmdefault home/.local/share/fnm v20.18.0"
        << none << fnm << QStringList{nvm24, fnm}
        << QStringList{"[RuntimeJS] nvm: default \"lts/iron\" names v20.19.2, which is outside the window (the engine needs 22.0.0 or newer)"
                           + nvmNewestLts,
                       "[RuntimeJS] fnm: default names v20.18.0, which is outside the window (the engine needs 22.0.0 or newer)"
                           + taking("v22.12.0")};
    QTest::newRow("Homebrew: the highest node@N of both folders") << noHomeManagers << none << "usr-local/opt/node@24/bin/node"
                                                                   << QStringList{"usr-local/opt/node@24/bin/node"} << none;
    QTest::newRow("Homebrew: node@20 is passed over without being started")
        << noHomeManagers + "rm -r usr-local/opt/node@24" << none << "homebrew/opt/node@22/bin/node"
        << QStringList{"homebrew/opt/node@22/bin/node"} << none;
    QTest::newRow("a manager's Node.js that answers too old a version: the next manager's")
        << "standin " + nvm22 + " v20.19.2" << none << fnm << QStringList{nvm22, fnm} << none;
    QTest::newRow("no more than four are started; the line names those left out")
        << "for node in $(find home homebrew usr-local -path '*/bin/node'); do standin \"$node\" v18.20.4; done" << none << ""
        << QStringList{nvm22, fnm, asdf, mise}
        << QStringList{"[RuntimeJS] left out, as at most 4 managers' Node.js are probed: volta, nodenv, pnpm, homebrew, n"};
    QTest::newRow("no manager's folder at all: one line says so")
        << noHomeManagers + "rm -r homebrew usr-local" << none << "" << QStringList{}
        << QStringList{"[RuntimeJS] no version manager's folder found in the usual places (nvm, fnm, asdf, mise, volta, nodenv, pnpm, "
                       "Homebrew's node@N, n)"};
    QTest::newRow("the shared mise folder writable by others is not started; the next manager's is")
        << onlyMise + "mkdir -p usr-local/share/mise/installs/node\nmv home/.local/share/mise/installs/node/22.8.0 usr-local/share/mise/installs/node/\n"
                      "rm home/.local/share/mise/installs/node/22 home/.local/share/mise/installs/node/latest\nchmod o+w usr-local/share"
        << none << "home/.volta/tools/image/node/22.7.0/bin/node" << QStringList{"home/.volta/tools/image/node/22.7.0/bin/node"}
        << QStringList{"[RuntimeJS] not probed: %1/usr-local/share/mise/installs/node/22.8.0/bin/node: %1/usr-local/share is writable by others"};
    QTest::newRow("a fixed path linking into a folder others may write is not started")
        << "standin real/node v24.11.1\nln -s ../real/node fixed/node\nchmod o+w real" << none << nvm22 << QStringList{nvm22}
        << QStringList{"[RuntimeJS] not probed: %1/fixed/node: %1/real is writable by others"};
    QTest::newRow("a Homebrew node@N that others may write is not started")
        << noHomeManagers + "chmod o+w usr-local/opt/node@24/bin/node" << none << "" << QStringList{}
        << QStringList{"[RuntimeJS] not probed: %1/usr-local/opt/node@24/bin/node: %1/usr-local/opt/node@24/bin/node is writable by others"};
    QTest::newRow("~/.nvm a link out of the home into a folder others may write: not started; the next manager's is")
        << "mv home/.nvm shared-nvm\nln -s ../shared-nvm home/.nvm\nchmod o+w shared-nvm" << none << fnm << QStringList{fnm}
        << QStringList{"[RuntimeJS] not probed: %1/" + nvm22 + ": %1/shared-nvm is writable by others"};
    QTest::newRow("inside the home a folder others may write is the user's own")
        << "chmod o+w home/.nvm" << none << nvm22 << QStringList{nvm22} << none;
    // Each manager's own settings in the home, written as the manager writes them.
    const QString miseInstalls = QStringLiteral("home/.local/share/mise/installs/node/");
    const QString miseReleases = onlyMise + "for v in 22.21.1 24.12.0 25.2.1; do standin " + miseInstalls + "$v/bin/node v$v; done\n"
                                 "mkdir -p home/.config/mise\n";
    const QString miseConfig = QStringLiteral("home/.config/mise/config.toml");
    const auto miseTaking = [&](const QString& file, const QString& says, const QString& release) {
        return QStringList{"[RuntimeJS] mise: %1/" + file + " names " + says + "; taking " + release};
    };
    const auto miseRelease = [&](const QString& release) { return miseInstalls + release + "/bin/node"; };
    const struct
    {
        const char* name;
        const char* toml;
        const char* says;
        const char* release;
    } miseTools[] = {
        {"'lts' is the newest release of the newest LTS line", "node = \"lts\"", "node = \"lts\"", "24.12.0"},
        {"a major line gives its newest release", "node = \"22\"", "node = \"22\"", "22.21.1"},
        {"an exact release", "node = \"22.21.1\"", "node = \"22.21.1\"", "22.21.1"},
        {"a list gives its first entry", "node = [\"22\", \"24\"]", "node = [\"22\", \"24\"]", "22.21.1"},
        {"a list's first installed entry", "node = [\"20\", \"24\"]", "node = [\"20\", \"24\"]", "24.12.0"},
        {"a table's version", "node = { version = \"24\", postinstall = \"corepack enable\" }", "node = \"24\"", "24.12.0"},
        {"'latest' is the newest", "node = \"latest\"", "node = \"latest\"", "25.2.1"},
        {"'lts/jod' is that LTS line", "node = \"lts/jod\"", "node = \"lts/jod\"", "22.21.1"},
    };
    for (const auto& row : miseTools) {
        QTest::newRow(qPrintable(QStringLiteral("mise: [tools] in config.toml: ") + QLatin1String(row.name)))
            << miseReleases + "printf '[tools]\\n%s\\n' '" + row.toml + "' > " + miseConfig << none << miseRelease(row.release)
            << QStringList{miseRelease(row.release)} << miseTaking(miseConfig, row.says, row.release);
    }
    QTest::newRow("mise: ~/.tool-versions as mise reads it, 'node' or 'nodejs'")
        << miseReleases + "echo 'node 22.21.1' > home/.tool-versions" << none << miseRelease("22.21.1")
        << QStringList{miseRelease("22.21.1")} << none;
    QTest::newRow("mise: ~/.config/mise/config.toml before ~/.tool-versions")
        << miseReleases + "printf '[tools]\\nnode = \"24\"\\n' > " + miseConfig << none << miseRelease("24.12.0")
        << QStringList{miseRelease("24.12.0")} << miseTaking(miseConfig, "node = \"24\"", "24.12.0");
    QTest::newRow("mise: ~/mise.toml before ~/.config/mise/config.toml, which is before its conf.d")
        << miseReleases + "printf '[tools]\\nnode = \"24\"\\n' > home/mise.toml\nprintf '[tools]\\nnode = \"22\"\\n' > " + miseConfig
               + "\nmkdir home/.config/mise/conf.d\nprintf '[tools]\\nnode = \"latest\"\\n' > home/.config/mise/conf.d/node.toml"
        << none << miseRelease("24.12.0") << QStringList{miseRelease("24.12.0")} << miseTaking("home/mise.toml", "node = \"24\"", "24.12.0");
    QTest::newRow("mise: a conf.d file when nothing else names Node.js, the last by name first")
        << miseReleases + "rm home/.tool-versions\nmkdir home/.config/mise/conf.d\n"
                          "printf '[tools]\\nnode = \"22\"\\n' > home/.config/mise/conf.d/a.toml\n"
                          "printf '[tools]\\nnode = \"24\"\\n' > home/.config/mise/conf.d/b.toml\n"
                          "printf '[tools]\\npython = \"3.12\"\\n' > " + miseConfig
        << none << miseRelease("24.12.0") << QStringList{miseRelease("24.12.0")}
        << miseTaking("home/.config/mise/conf.d/b.toml", "node = \"24\"", "24.12.0");
    QTest::newRow("mise: the global configuration under $MISE_CONFIG_DIR")
        << miseReleases + "rm home/.tool-versions\nmkdir miseconf\nprintf '[tools]\\nnode = \"lts\"\\n' > miseconf/config.local.toml"
        << QStringList{"MISE_CONFIG_DIR=miseconf"} << miseRelease("24.12.0") << QStringList{miseRelease("24.12.0")}
        << miseTaking("miseconf/config.local.toml", "node = \"lts\"", "24.12.0");
    QTest::newRow("mise: the system's configuration last")
        << miseReleases + "rm home/.tool-versions\nmkdir etc-mise\nprintf '[tools]\\nnode = \"22\"\\n' > etc-mise/config.toml" << none
        << miseRelease("22.21.1") << QStringList{miseRelease("22.21.1")} << miseTaking("etc-mise/config.toml", "node = \"22\"", "22.21.1");
    QTest::newRow("mise: a release outside the window gives the newest inside; the old one is not started")
        << miseReleases + "printf '[tools]\\nnode = \"21\"\\n' > " + miseConfig << none << miseRelease("25.2.1")
        << QStringList{miseRelease("25.2.1")}
        << QStringList{"[RuntimeJS] mise: %1/" + miseConfig + " names node = \"21\": 21.7.3 is outside the window (the engine needs 22.0.0 or newer)" + taking("25.2.1")};
    QTest::newRow("mise: a configuration that is no TOML gives the newest inside")
        << miseReleases + "printf '[tools\\nnode = \"22\"\\n' > " + miseConfig << none << miseRelease("25.2.1")
        << QStringList{miseRelease("25.2.1")}
        << QStringList{"[RuntimeJS] mise: %1/" + miseConfig + " is no TOML (Error while parsing table header: expected ']', saw '\\u005Cn' at line 1, column 7)" + taking("25.2.1")};
    QTest::newRow("mise: keys nested deeper than the reader allows: the file is not read, the newest inside")
        << miseReleases + "{ printf '[tools]\\nnode = \"24\"\\nx'; i=0; while [ $i -lt 20000 ]; do printf .x; i=$((i+1)); done; echo ' = 1'; } > "
               + miseConfig
        << none << miseRelease("25.2.1") << QStringList{miseRelease("25.2.1")}
        << QStringList{"[RuntimeJS] mise: %1/" + miseConfig + " is not read: line 3 holds more than 256 dots, so its keys may nest "
                       "deeper than the reader allows" + taking("25.2.1")};
    QTest::newRow("mise: letters beyond ASCII in comments and strings are read as TOML reads them")
        << miseReleases + "printf '# r\\303\\251glages de Jos\\303\\251\\n[env]\\nNOM = \"\\343\\200\\201\\357\\273\\230\"\\n[tools]\\nnode = \"24\"\\n' > "
               + miseConfig
        << none << miseRelease("24.12.0") << QStringList{miseRelease("24.12.0")} << miseTaking(miseConfig, "node = \"24\"", "24.12.0");
    QTest::newRow("mise: node in a form mise does not take gives the newest inside")
        << miseReleases + "printf '[tools]\\nnode = 22\\n' > " + miseConfig << none << miseRelease("25.2.1") << QStringList{miseRelease("25.2.1")}
        << QStringList{"[RuntimeJS] mise: %1/" + miseConfig + " gives node in a form mise does not take" + taking("25.2.1")};
    QTest::newRow("mise: 'path:' gives that folder's node, judged as any outside the home")
        << miseReleases + "standin opt/mynode/bin/node v22.9.0\nprintf '[tools]\\nnode = \"path:%s/opt/mynode\"\\n' \"$PWD\" > " + miseConfig
        << none << "opt/mynode/bin/node" << QStringList{"opt/mynode/bin/node"}
        << QStringList{"[RuntimeJS] mise: %1/" + miseConfig + " names node = \"path:%1/opt/mynode\"; taking %1/opt/mynode/bin/node"};

    const QString asdfNoLine = onlyAsdf + "sed -i '/^nodejs/d' home/.tool-versions\n";
    QTest::newRow("asdf: a 'path:' entry gives that folder's node")
        << onlyAsdf + "standin opt/mynode/bin/node v22.9.0\necho \"nodejs path:$PWD/opt/mynode 22.10.0\" > home/.tool-versions" << none
        << "opt/mynode/bin/node" << QStringList{"opt/mynode/bin/node"}
        << QStringList{"[RuntimeJS] asdf: %1/home/.tool-versions names \"nodejs path:%1/opt/mynode 22.10.0\": taking %1/opt/mynode/bin/node"};
    QTest::newRow("asdf: a 'path:' folder others may write is not started; the next manager's is")
        << onlyAsdf + "standin opt/mynode/bin/node v22.9.0\nchmod o+w opt\necho \"nodejs path:$PWD/opt/mynode\" > home/.tool-versions" << none
        << volta << QStringList{volta}
        << QStringList{"[RuntimeJS] asdf: %1/home/.tool-versions names \"nodejs path:%1/opt/mynode\": taking %1/opt/mynode/bin/node",
                       "[RuntimeJS] not probed: %1/opt/mynode/bin/node: %1/opt is writable by others"};
    QTest::newRow("asdf: with legacy_version_file = yes, ~/.nvmrc as asdf-nodejs reads it")
        << asdfNoLine + "printf 'legacy_version_file = yes\\n' > home/.asdfrc\necho V22.10.0 > home/.nvmrc" << none << asdf << QStringList{asdf}
        << QStringList{"[RuntimeJS] asdf: %1/home/.nvmrc names \"22.10.0\": taking 22.10.0"};
    QTest::newRow("asdf: without legacy_version_file, ~/.nvmrc is not read: the newest")
        << asdfNoLine + "printf 'legacy_version_file = no\\n' > home/.asdfrc\necho 22.10.0 > home/.nvmrc" << none
        << "home/.asdf/installs/nodejs/23.1.0/bin/node" << QStringList{"home/.asdf/installs/nodejs/23.1.0/bin/node"} << none;
    QTest::newRow("asdf: an LTS code name in ~/.node-version names its line: the line's newest")
        << asdfNoLine + "printf 'legacy_version_file = yes\\n' > home/.asdfrc\nstandin home/.asdf/installs/nodejs/22.3.0/bin/node v22.3.0\n"
                        "echo lts/jod > home/.node-version"
        << none << asdf << QStringList{asdf}
        << QStringList{"[RuntimeJS] asdf: %1/home/.node-version names \"22\": asdf finds no release folder of that name; taking 22.10.0, "
                       "the newest installed of it"};
    QTest::newRow("asdf: ~/.tool-versions before the legacy files")
        << onlyAsdf + "printf 'legacy_version_file = yes\\n' > home/.asdfrc\necho 23.1.0 > home/.nvmrc" << none << asdf << QStringList{asdf}
        << none;

    const QString nvmRc = QStringLiteral("rm home/.nvm/alias/default\n");
    QTest::newRow("nvm: no default alias: ~/.nvmrc, as nvm.sh reads it in the home")
        << nvmRc + "printf '# the projects\\n22\\n' > home/.nvmrc" << none << nvm22 << QStringList{nvm22}
        << QStringList{"[RuntimeJS] nvm: %1/home/.nvmrc names \"22\"; taking v22.11.0"};
    QTest::newRow("nvm: ~/.nvmrc as nvm.sh reads it: blanks at both ends of its line dropped")
        << nvmRc + "printf '  22\\t\\n' > home/.nvmrc" << none << nvm22 << QStringList{nvm22}
        << QStringList{"[RuntimeJS] nvm: %1/home/.nvmrc names \"22\"; taking v22.11.0"};
    QTest::newRow("nvm: ~/.nvmrc's key=value lines are settings, not the version")
        << nvmRc + "printf 'mirror = https://example.org\\n22\\n' > home/.nvmrc" << none << nvm22 << QStringList{nvm22}
        << QStringList{"[RuntimeJS] nvm: %1/home/.nvmrc names \"22\"; taking v22.11.0"};
    QTest::newRow("nvm: ~/.nvmrc through the LTS aliases")
        << nvmRc + "echo 'lts/*' > home/.nvmrc" << none << nvm22 << QStringList{nvm22}
        << QStringList{"[RuntimeJS] nvm: %1/home/.nvmrc names \"lts/*\"; taking v22.11.0"};
    QTest::newRow("nvm: the default alias before ~/.nvmrc")
        << "echo 24 > home/.nvmrc" << none << nvm22 << QStringList{nvm22} << none;
    QTest::newRow("nvm: ~/.nvmrc naming a release outside the window gives the newest LTS release inside")
        << nvmRc + "echo 20 > home/.nvmrc" << none << nvm24 << QStringList{nvm24}
        << QStringList{"[RuntimeJS] nvm: %1/home/.nvmrc names \"20\", which is outside the window (the engine needs 22.0.0 or newer)" + nvmNewestLts};
    QTest::newRow("nvm: an LTS default outside the window: an installed LTS release before a newer current one")
        << "standin home/.nvm/versions/node/v25.2.1/bin/node v25.2.1\necho lts/iron > home/.nvm/alias/default" << none << nvm24
        << QStringList{nvm24}
        << QStringList{"[RuntimeJS] nvm: default \"lts/iron\" names v20.19.2, which is outside the window (the engine needs 22.0.0 or newer)" + nvmNewestLts};
    QTest::newRow("nvm: a release folder without bin/node is not installed: its line's newest")
        << "mkdir home/.nvm/versions/node/v22.21.1\necho v22.21.1 > home/.nvm/alias/lts/jod" << none << nvm22 << QStringList{nvm22}
        << QStringList{"[RuntimeJS] nvm: default \"lts/*\" names v22.21.1, which has no runnable bin/node; taking v22.11.0, the newest installed of 22.x"};

    const QString fnmFolder = QStringLiteral("home/.local/share/fnm/node-versions/");
    const QString fnmHome = "rm -r home/.nvm\nstandin " + fnmFolder + "v22.21.1/installation/bin/node v22.21.1\n";
    const QString fnm2221 = fnmFolder + "v22.21.1/installation/bin/node";
    const QString hook = QStringLiteral("echo 'eval \"$(fnm env --use-on-cd --shell zsh)\"' > home/.zshrc\n");
    QTest::newRow("fnm: with its hook in a start file, ~/.node-version")
        << fnmHome + hook + "echo 22 > home/.node-version" << none << fnm2221 << QStringList{fnm2221}
        << QStringList{"[RuntimeJS] fnm: %1/home/.node-version names \"22\" (%1/home/.zshrc sets fnm to follow it); taking v22.21.1"};
    QTest::newRow("fnm: ~/.nvmrc before ~/.node-version")
        << fnmHome + "echo 'eval \"$(fnm env --use-on-cd)\"' > home/.bash_profile\necho v22.12 > home/.nvmrc\necho 22 > home/.node-version"
        << none << fnm << QStringList{fnm}
        << QStringList{"[RuntimeJS] fnm: %1/home/.nvmrc names \"v22.12\" (%1/home/.bash_profile sets fnm to follow it); taking v22.12.0"};
    QTest::newRow("fnm: without the hook (or with it commented out) the version files are not read: its default")
        << fnmHome + "printf '# eval \"$(fnm env --use-on-cd)\"\\neval \"$(fnm env)\"\\n' > home/.zshrc\necho 22.21 > home/.node-version"
        << none << fnm << QStringList{fnm} << none;
    QTest::newRow("fnm: a version file naming what is not installed: fnm keeps its default")
        << fnmHome + hook + "echo 24 > home/.node-version" << none << fnm << QStringList{fnm}
        << QStringList{"[RuntimeJS] fnm: %1/home/.node-version names \"24\" (%1/home/.zshrc sets fnm to follow it), which is not "
                       "installed: fnm keeps its default"};
    QTest::newRow("Node.js on the search path wins; no manager's is started")
        << "standin bin/node v24.11.1" << none << "bin/node" << QStringList{"bin/node"} << none;
    QTest::newRow("a fixed path wins; no manager's is started")
        << "standin bin/node v20.19.2\nstandin fixed/node v22.0.0" << none << "fixed/node" << QStringList{"bin/node", "fixed/node"} << none;
}

void RuntimeSearchTest::versionManagers()
{
    QFETCH(QString, change);
    QFETCH(QStringList, variables);
    QFETCH(QString, expected);
    QFETCH(QStringList, runs);
    QFETCH(QStringList, notes);

    const ManagerHome home(change);
    if (QTest::currentTestFailed())
        return;
    const RuntimeSearch::Setup setup = home.setup(variables);
    MessageCapture capture;
    const QString result = RuntimeSearch::findRuntime(setup);
    QCOMPARE(result, expected.isEmpty() ? QString() : home.path() + QLatin1Char('/') + expected);
    QCOMPARE(home.runs(), runs);
    static const QRegularExpression managerLine(
        QStringLiteral("^\\[RuntimeJS\\] ((nvm|fnm|asdf|mise|volta|nodenv|pnpm|homebrew|n): |not probed: |left out|no version manager)"));
    QCOMPARE(capture.texts(QtInfoMsg).filter(managerLine), notes.replaceInStrings(QStringLiteral("%1"), home.path()));
}

void RuntimeSearchTest::theHomeComesFromTheEnvironment()
{
    const ManagerHome home({});
    if (QTest::currentTestFailed())
        return;
    const QString nvm = home.path() + QStringLiteral("/home/.nvm/versions/node/v22.11.0/bin/node");
    const QStringList homebrew{home.path() + QStringLiteral("/homebrew/opt")};
    const RuntimeVersion::Window& window = kEngineWindows.node;

    EnvironmentGuard homeVariable("HOME", QFile::encodeName(home.path() + QStringLiteral("/home/")));
    EnvironmentGuard nvmVariable("NVM_DIR", "relative/.nvm");  // not a folder anyone can mean
    QList<VersionManagers::Finding> found = VersionManagers::look(VersionManagers::Places::fromEnvironment(homebrew, {}), window).candidates();
    QCOMPARE(found.size(), 9);
    QCOMPARE(found.first().manager, QStringLiteral("nvm"));
    QCOMPARE(found.first().program, nvm);

    // No home: only the folders named outright are read.
    EnvironmentGuard noHome("HOME", "");
    std::vector<std::unique_ptr<EnvironmentGuard>> noManagers;
    for (const char* name : kManagerVariables)
        noManagers.push_back(std::make_unique<EnvironmentGuard>(name, ""));
    found = VersionManagers::look(VersionManagers::Places::fromEnvironment(homebrew, {}), window).candidates();
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().program, home.path() + QStringLiteral("/homebrew/opt/node@22/bin/node"));
}

void RuntimeSearchTest::realNodeOfThisMachineIsRead()
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty())
        QSKIP("no node on this machine's search path (Debian package nodejs)");
    const ProgramRun own = runProgram(node, {QStringLiteral("--version")});
    const QString printed = own.outText().section(QLatin1Char('\n'), 0, 0);
    QVERIFY2(printed.startsWith(QLatin1Char('v')), qPrintable(printed));
    const QString version = printed.mid(1);

    // Inside a window that starts at its own version, below one that starts past it.
    MessageCapture capture;
    QVERIFY(RuntimeSearch::systemRuntimeRespondsToVersion(node, Kind::Node, {version, QString()}));
    QVERIFY(!RuntimeSearch::systemRuntimeRespondsToVersion(node, Kind::Node, {QStringLiteral("999.0.0"), QString()}));
    QCOMPARE(capture.texts(QtInfoMsg).last(),
             "[RuntimeJS] unsupported version: " + node + " " + version + " (the engine needs 999.0.0 or newer)");
}

PLM_TEST_MAIN(RuntimeSearchTest)
#include "tst_runtime_search.moc"
