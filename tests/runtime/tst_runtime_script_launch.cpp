// Starting a script from the plugin's resources: the refusals, the safe temporary copy
// (earlier copy replaced, symbolic links and other users' files refused), and osascript
// found on the search path or absent.
#include "AppleScriptLaunch.h"
#include "FakeProgram.h"
#include "PathGuard.h"
#include "RuntimeJSInterface.h"
#include "TestFiles.h"
#include "TestMain.h"
#include "UnloadablePlugin.h"

#include <QDir>
#include <QFile>
#include <QPluginLoader>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kScriptName = QStringLiteral("quarn-update.applescript");
// Broken links count as System entries.
constexpr QDir::Filters kEverything = QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden;

// A stand-in osascript that records its arguments and keeps a copy of the script it was
// given, taken while the script is in place. The record appears complete or not at all.
struct FakeOsascript
{
    QTemporaryDir dir;
    QString program = FakeProgram::install(QStringLiteral("record-call"), dir.path(), QStringLiteral("osascript"));
    QString argsFile = FakeProgram::recordedArguments(program);
    QString scriptCopy = FakeProgram::recordedFirstFile(program);

    QStringList arguments() const { return TestFiles::lines(argsFile); }
};

// A script source standing in for a resource.
struct ScriptSource
{
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("source.applescript"));
    QByteArray content = "display notification \"new\"\n";
    ScriptSource() { QVERIFY(TestFiles::write(path, content)); }
};

// The plugin loaded with the search path replaced. On leaving, the plugin is unloaded for real
// (so the next test starts from a fresh library), then the search path is put back.
struct RuntimeOnSearchPath
{
    PathGuard path;
    QPluginLoader loader;

    explicit RuntimeOnSearchPath(const QString& searchPath)
        : path(searchPath)
    {
        openUnloadable(loader, QStringLiteral(NODEPROBE_PATH));
    }
    ~RuntimeOnSearchPath() { loader.unload(); }
    RuntimeJSInterface* runtime() { return qobject_cast<RuntimeJSInterface*>(loader.instance()); }
};

} // namespace

class RuntimeScriptLaunchTest : public QObject
{
    Q_OBJECT

private slots:
    void refusesWithoutWritingOrStarting_data();
    void refusesWithoutWritingOrStarting();
    void replacesAnEarlierCopyAndPassesExtraArguments();
    void refusesUnsafeTargets_data();
    void refusesUnsafeTargets();
    void updateQuarnStartsOsascriptFromTheSearchPath();
    void updateQuarnFailsWithoutOsascript();
};

void RuntimeScriptLaunchTest::refusesWithoutWritingOrStarting_data()
{
    QTest::addColumn<QString>("resource");  // "source" stands for a real script file
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("hasTempDir");

    QTest::newRow("empty name") << "source" << "" << true;
    QTest::newRow("folder part") << "source" << "sub/quarn-update.applescript" << true;
    QTest::newRow("parent folder") << "source" << "../quarn-update.applescript" << true;
    QTest::newRow("absolute") << "source" << "/tmp/quarn-update.applescript" << true;
    QTest::newRow("missing resource") << ":/runtimejs/mac/no-such.applescript" << kScriptName << true;
    QTest::newRow("no temporary folder") << "source" << kScriptName << false;
}

void RuntimeScriptLaunchTest::refusesWithoutWritingOrStarting()
{
    QFETCH(QString, resource);
    QFETCH(QString, fileName);
    QFETCH(bool, hasTempDir);

    ScriptSource source;
    FakeOsascript osascript;
    QTemporaryDir parent;
    const QString tempDir = parent.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(tempDir));

    QVERIFY(!AppleScriptLaunch::runAppleScriptResource(resource == QLatin1String("source") ? source.path : resource,
                                                       fileName, {}, hasTempDir ? tempDir : QString(),
                                                       osascript.program));
    QCOMPARE(QDir(tempDir).entryList(kEverything), QStringList());
    QCOMPARE(QDir(parent.path()).entryList(kEverything),
             QStringList{QStringLiteral("tmp")});
    QVERIFY(!QFileInfo::exists(osascript.argsFile));
}

void RuntimeScriptLaunchTest::replacesAnEarlierCopyAndPassesExtraArguments()
{
    ScriptSource source;
    FakeOsascript osascript;
    QTemporaryDir tempDir;
    const QString target = tempDir.filePath(kScriptName);
    // Longer than the new content, so leftovers of a mere overwrite would show.
    QVERIFY(TestFiles::write(target, QByteArray("display notification \"an older and much longer script\"\n").repeated(20)));

    QVERIFY(AppleScriptLaunch::runAppleScriptResource(source.path, kScriptName,
                                                      {QStringLiteral("one"), QStringLiteral("two words")},
                                                      tempDir.path(), osascript.program));
    QCOMPARE(TestFiles::read(target), source.content);
    QTRY_VERIFY(QFileInfo::exists(osascript.argsFile));
    QCOMPARE(osascript.arguments(), (QStringList{target, QStringLiteral("one"), QStringLiteral("two words")}));
    QCOMPARE(TestFiles::read(osascript.scriptCopy), source.content);
    // Nothing else is left beside the copy.
    QCOMPARE(QDir(tempDir.path()).entryList(kEverything),
             QStringList{kScriptName});
}

void RuntimeScriptLaunchTest::refusesUnsafeTargets_data()
{
    QTest::addColumn<QString>("planted");
    QTest::newRow("link to a file") << "link to file";
    QTest::newRow("dangling link") << "dangling link";
    QTest::newRow("file of another user") << "foreign file";
    QTest::newRow("folder") << "folder";
}

void RuntimeScriptLaunchTest::refusesUnsafeTargets()
{
    QFETCH(QString, planted);

    ScriptSource source;
    FakeOsascript osascript;
    QTemporaryDir tempDir;
    QTemporaryDir elsewhere;
    const QString target = tempDir.filePath(kScriptName);
    const QString victim = elsewhere.filePath(QStringLiteral("victim"));
    const QByteArray victimContent = "someone else's data\n";

    if (planted == QLatin1String("link to file")) {
        QVERIFY(TestFiles::write(victim, victimContent));
        QVERIFY(QFile::link(victim, target));
    } else if (planted == QLatin1String("dangling link")) {
        QVERIFY(QFile::link(victim, target));
    } else if (planted == QLatin1String("foreign file")) {
        QVERIFY(TestFiles::write(target, victimContent));
        if (::chown(QFile::encodeName(target).constData(), 65534, 65534) != 0)
            QSKIP("giving a file to another user needs root");
    } else {
        QVERIFY(QDir().mkdir(target));
    }

    QVERIFY(!AppleScriptLaunch::runAppleScriptResource(source.path, kScriptName, {}, tempDir.path(),
                                                       osascript.program));
    // What was planted is untouched, nothing was written through it, nothing was started.
    if (planted == QLatin1String("link to file")) {
        QCOMPARE(QFileInfo(target).symLinkTarget(), victim);
        QCOMPARE(TestFiles::read(victim), victimContent);
    } else if (planted == QLatin1String("dangling link")) {
        QVERIFY(QFileInfo(target).isSymLink());
        QVERIFY(!QFileInfo::exists(victim));
    } else if (planted == QLatin1String("foreign file")) {
        QCOMPARE(TestFiles::read(target), victimContent);
        QCOMPARE(QFileInfo(target).ownerId(), 65534u);
    } else {
        QVERIFY(QFileInfo(target).isDir());
    }
    QCOMPARE(QDir(tempDir.path()).entryList(kEverything),
             QStringList{kScriptName});
    QVERIFY(!QFileInfo::exists(osascript.argsFile));
}

void RuntimeScriptLaunchTest::updateQuarnStartsOsascriptFromTheSearchPath()
{
    FakeOsascript osascript;
    RuntimeOnSearchPath plugin(osascript.dir.path() + QStringLiteral(":/usr/bin:/bin"));
    RuntimeJSInterface* runtime = plugin.runtime();
    QVERIFY2(runtime, qPrintable(plugin.loader.errorString()));

    QVERIFY(runtime->updateQuarn());
    const QString copy = QStandardPaths::writableLocation(QStandardPaths::TempLocation) + QLatin1Char('/') + kScriptName;
    QTRY_VERIFY(QFileInfo::exists(osascript.argsFile));
    QCOMPARE(osascript.arguments(), QStringList{copy});
    const QByteArray inRepository = TestFiles::read(QStringLiteral(PLM_SOURCE_DIR "/runtime-plugin/runtimejs/mac/quarn-update.applescript"));
    QVERIFY(!inRepository.isEmpty());
    QCOMPARE(TestFiles::read(osascript.scriptCopy), inRepository);
    QCOMPARE(TestFiles::read(copy), inRepository);
}

void RuntimeScriptLaunchTest::updateQuarnFailsWithoutOsascript()
{
    QTemporaryDir emptyBin;
    RuntimeOnSearchPath plugin(emptyBin.path());
    RuntimeJSInterface* runtime = plugin.runtime();
    QVERIFY2(runtime, qPrintable(plugin.loader.errorString()));
    QVERIFY(!runtime->updateQuarn());
}

PLM_TEST_MAIN(RuntimeScriptLaunchTest)
#include "tst_runtime_script_launch.moc"
