// availableRuntime() through the built plugin, as the host calls it: the answer is
// searched once and then cached for the life of the loaded library.
#include "TestMain.h"

#include "FakeProgram.h"
#include "MessageCapture.h"
#include "PathGuard.h"
#include "ProgramRun.h"
#include "RuntimeJSInterface.h"
#include "UnloadablePlugin.h"

#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>
#include <QTemporaryDir>
#include <QTest>
#include <QVersionNumber>

#include <memory>
#include <vector>

namespace {

RuntimeJSInterface* runtimeOf(QPluginLoader& loader)
{
    return qobject_cast<RuntimeJSInterface*>(loader.instance());
}

// The product's fixed Node.js locations; a machine that has one cannot show an empty answer.
bool machineHasFixedNode()
{
    for (const char* path : {"/opt/homebrew/bin/node", "/usr/local/bin/node", "/opt/local/bin/node"})
        if (QFileInfo(QString::fromLatin1(path)).isExecutable())
            return true;
    return false;
}

} // namespace

class RuntimePluginTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void answerIsCachedAcrossCallsAndPluginObjects();
    void emptyAnswerIsCachedToo();
    void versionManagersAreSearched();
    void realNodeOnTheSearchPath();

private:
    // A fresh load of the library per test: the cache lives as long as the library.
    std::unique_ptr<QPluginLoader> m_loader;
    std::unique_ptr<QTemporaryDir> m_tmp;  // a fresh search path folder per test
    QDir m_dir;
};

void RuntimePluginTest::init()
{
    m_tmp = std::make_unique<QTemporaryDir>();
    m_dir.setPath(m_tmp->path());
    // Each test starts from a fresh library, so its first call is a real first call.
    m_loader = std::make_unique<QPluginLoader>();
    openUnloadable(*m_loader, QStringLiteral(NODEPROBE_PATH));
    QVERIFY2(m_loader->load(), qPrintable(m_loader->errorString()));
}

void RuntimePluginTest::cleanup()
{
    QVERIFY(m_loader->unload());
    m_loader.reset();
    m_tmp.reset();
}

void RuntimePluginTest::answerIsCachedAcrossCallsAndPluginObjects()
{
    const QString runs = m_dir.filePath(QStringLiteral("runs.txt"));
    const QString node = FakeProgram::write(m_dir.path(), QStringLiteral("node"),
                                            FakeProgram::recordingBody(runs, QStringLiteral("echo v" PLM_NODE_MIN_VERSION)));
    PathGuard path(m_dir.path());
    MessageCapture capture;

    RuntimeJSInterface* runtime = runtimeOf(*m_loader);
    QVERIFY(runtime);
    QCOMPARE(runtime->availableRuntime(), node);
    QCOMPARE(runtime->availableRuntime(), node);
    QCOMPARE(FakeProgram::lineCount(runs), 1);

    // A plugin object made after the first one was destroyed shares the cache.
    delete m_loader->instance();
    RuntimeJSInterface* fresh = runtimeOf(*m_loader);
    QVERIFY(fresh);
    QCOMPARE(fresh->availableRuntime(), node);
    QCOMPARE(FakeProgram::lineCount(runs), 1);
    QCOMPARE(capture.textsStartingWith(QStringLiteral("[RuntimeJS]")),
             QStringList{"[RuntimeJS] probe " + node + " exit 0 ok true"});
}

void RuntimePluginTest::emptyAnswerIsCachedToo()
{
    if (machineHasFixedNode())
        QSKIP("this machine has Node.js at one of the fixed macOS locations");
    const QString runs = m_dir.filePath(QStringLiteral("runs.txt"));
    FakeProgram::write(m_dir.path(), QStringLiteral("deno"), FakeProgram::recordingBody(runs, QStringLiteral("exit 3")));
    PathGuard path(m_dir.path());
    MessageCapture capture;

    RuntimeJSInterface* runtime = runtimeOf(*m_loader);
    QVERIFY(runtime);
    QCOMPARE(runtime->availableRuntime(), QString());
    QCOMPARE(FakeProgram::lineCount(runs), 1);
    const QStringList firstSearch = capture.textsStartingWith(QStringLiteral("[RuntimeJS]"));
    QVERIFY2(firstSearch.filter(QStringLiteral("[RuntimeJS] probe ")).size() == 1, qPrintable(firstSearch.join(u'\n')));
    // The second call answers from the cache: no process, no line.
    QCOMPARE(runtime->availableRuntime(), QString());
    QCOMPARE(FakeProgram::lineCount(runs), 1);
    QCOMPARE(capture.textsStartingWith(QStringLiteral("[RuntimeJS]")), firstSearch);
}

// With nothing on the search path or at the fixed paths, the plugin reads the version
// managers' folders of the home it is given.
void RuntimePluginTest::versionManagersAreSearched()
{
    if (machineHasFixedNode())
        QSKIP("this machine has Node.js at one of the fixed macOS locations");
    const QString home = m_dir.filePath(QStringLiteral("home"));
    const QString bin = m_dir.filePath(QStringLiteral("bin"));
    const QString release = home + QStringLiteral("/.nvm/versions/node/v" PLM_NODE_MIN_VERSION "/bin");
    QVERIFY(QDir().mkpath(bin) && QDir().mkpath(release));
    const QString node = FakeProgram::write(release, QStringLiteral("node"), QStringLiteral("echo v" PLM_NODE_MIN_VERSION));
    PathGuard path(bin);
    EnvironmentGuard homeVariable("HOME", QFile::encodeName(home));
    std::vector<std::unique_ptr<EnvironmentGuard>> noManagerVariables;
    for (const char* name : {"NVM_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "FNM_DIR", "ASDF_DATA_DIR", "MISE_DATA_DIR",
                             "MISE_INSTALLS_DIR", "VOLTA_HOME"})
        noManagerVariables.push_back(std::make_unique<EnvironmentGuard>(name, ""));
    MessageCapture capture;

    RuntimeJSInterface* runtime = runtimeOf(*m_loader);
    QVERIFY(runtime);
    QCOMPARE(runtime->availableRuntime(), node);
    QCOMPARE(capture.textsStartingWith(QStringLiteral("[RuntimeJS]")), QStringList{"[RuntimeJS] probe " + node + " exit 0 ok true"});
}

// The machine's own Node.js is taken when the engine takes it, and otherwise named in the log
// with its version and the engine's minimum.
void RuntimePluginTest::realNodeOnTheSearchPath()
{
    const QString node = QStringLiteral("/usr/bin/node");
    if (!QFileInfo(node).isExecutable())
        QSKIP("no /usr/bin/node on this machine (Debian package nodejs)");
    const QString version = runProgram(node, {QStringLiteral("--version")}).outText().trimmed().mid(1);
    const bool engineTakesIt = QVersionNumber::fromString(version) >= QVersionNumber::fromString(QStringLiteral(PLM_NODE_MIN_VERSION));
    PathGuard path(QStringLiteral("/usr/bin"));
    MessageCapture capture;
    RuntimeJSInterface* runtime = runtimeOf(*m_loader);
    QVERIFY(runtime);
    const QString answer = runtime->availableRuntime();
    if (engineTakesIt) {
        QCOMPARE(answer, node);
    } else {
        QVERIFY(answer != node);
        QVERIFY2(capture.texts(QtInfoMsg).contains(QStringLiteral("[RuntimeJS] unsupported version: %1 %2 (the engine needs %3 or newer)")
                                                     .arg(node, version, QStringLiteral(PLM_NODE_MIN_VERSION))),
                 qPrintable(capture.texts(QtInfoMsg).join(QLatin1Char('\n'))));
    }
}

PLM_TEST_MAIN(RuntimePluginTest)
#include "tst_runtime_plugin.moc"
