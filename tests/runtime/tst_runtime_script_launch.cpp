// Starting a script from the plugin's resources: the refusals, the safe temporary copy
// (earlier copy replaced, symbolic links and other users' files refused), osascript
// found on the search path or absent, and the script resource itself, which exists only
// while the library is loaded.
#include "AppleScriptLaunch.h"
#include "FakeProgram.h"
#include "RuntimeJSInterface.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QPluginLoader>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kScriptResource = QStringLiteral(":/runtimejs/mac/quarn-update.applescript");
const QString kScriptName = QStringLiteral("quarn-update.applescript");
// Broken links count as System entries.
constexpr QDir::Filters kEverything = QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden;

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// A stand-in osascript that records its arguments and keeps a copy of the script it was
// given, taken while the script is in place. The record appears complete or not at all.
struct FakeOsascript
{
    QTemporaryDir dir;
    QString argsFile = dir.filePath(QStringLiteral("args"));
    QString scriptCopy = dir.filePath(QStringLiteral("script"));
    QString program = FakeProgram::write(
        dir.path(), QStringLiteral("osascript"),
        QStringLiteral("cp \"$1\" '%1' && printf '%s\\n' \"$@\" > '%2.part' && mv '%2.part' '%2'")
            .arg(scriptCopy, argsFile));

    QStringList arguments() const
    {
        QString text = QString::fromUtf8(readAll(argsFile));
        text.chop(1);
        return text.split(QLatin1Char('\n'));
    }
};

// A script source standing in for a resource.
struct ScriptSource
{
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("source.applescript"));
    QByteArray content = "display notification \"new\"\n";
    ScriptSource() { writeFile(path, content); }
};

// The plugin loaded with the search path replaced. On leaving, the plugin is unloaded for real
// (the resource test below depends on that), then the search path is put back.
struct RuntimeOnSearchPath
{
    QByteArray savedPath = qgetenv("PATH");
    QPluginLoader loader{QStringLiteral(NODEPROBE_PATH)};

    explicit RuntimeOnSearchPath(const QByteArray& path)
    {
        qputenv("PATH", path);
        loader.setLoadHints({});
    }
    ~RuntimeOnSearchPath()
    {
        loader.unload();
        qputenv("PATH", savedPath);
    }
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
    void scriptResourceExistsOnlyWhileLoaded();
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
    writeFile(target, QByteArray("display notification \"an older and much longer script\"\n").repeated(20));

    QVERIFY(AppleScriptLaunch::runAppleScriptResource(source.path, kScriptName,
                                                      {QStringLiteral("one"), QStringLiteral("two words")},
                                                      tempDir.path(), osascript.program));
    QCOMPARE(readAll(target), source.content);
    QTRY_VERIFY(QFileInfo::exists(osascript.argsFile));
    QCOMPARE(osascript.arguments(), (QStringList{target, QStringLiteral("one"), QStringLiteral("two words")}));
    QCOMPARE(readAll(osascript.scriptCopy), source.content);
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
        writeFile(victim, victimContent);
        QVERIFY(QFile::link(victim, target));
    } else if (planted == QLatin1String("dangling link")) {
        QVERIFY(QFile::link(victim, target));
    } else if (planted == QLatin1String("foreign file")) {
        writeFile(target, victimContent);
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
        QCOMPARE(readAll(victim), victimContent);
    } else if (planted == QLatin1String("dangling link")) {
        QVERIFY(QFileInfo(target).isSymLink());
        QVERIFY(!QFileInfo::exists(victim));
    } else if (planted == QLatin1String("foreign file")) {
        QCOMPARE(readAll(target), victimContent);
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
    RuntimeOnSearchPath plugin(QFile::encodeName(osascript.dir.path()) + ":/usr/bin:/bin");
    RuntimeJSInterface* runtime = plugin.runtime();
    QVERIFY2(runtime, qPrintable(plugin.loader.errorString()));

    QVERIFY(runtime->updateQuarn());
    const QString copy = QStandardPaths::writableLocation(QStandardPaths::TempLocation) + QLatin1Char('/') + kScriptName;
    QTRY_VERIFY(QFileInfo::exists(osascript.argsFile));
    QCOMPARE(osascript.arguments(), QStringList{copy});
    const QByteArray inRepository = readAll(QStringLiteral(PLM_SOURCE_DIR "/runtime-plugin/runtimejs/mac/quarn-update.applescript"));
    QCOMPARE(readAll(osascript.scriptCopy), inRepository);
    QCOMPARE(readAll(copy), inRepository);
}

void RuntimeScriptLaunchTest::updateQuarnFailsWithoutOsascript()
{
    QTemporaryDir emptyBin;
    RuntimeOnSearchPath plugin(QFile::encodeName(emptyBin.path()));
    RuntimeJSInterface* runtime = plugin.runtime();
    QVERIFY2(runtime, qPrintable(plugin.loader.errorString()));
    QVERIFY(!runtime->updateQuarn());
}

void RuntimeScriptLaunchTest::scriptResourceExistsOnlyWhileLoaded()
{
    const QByteArray library = QFile::encodeName(QStringLiteral(NODEPROBE_PATH));
    QVERIFY(!QFile(kScriptResource).open(QIODevice::ReadOnly));
    {
        QPluginLoader loader(QStringLiteral(NODEPROBE_PATH));
        // Qt keeps plugins loaded by default; a host that unloads asks for it this way.
        loader.setLoadHints({});
        QVERIFY2(loader.load(), qPrintable(loader.errorString()));
        QFile resource(kScriptResource);
        QVERIFY(resource.open(QIODevice::ReadOnly));
        QCOMPARE(resource.readAll(),
                 readAll(QStringLiteral(PLM_SOURCE_DIR "/runtime-plugin/runtimejs/mac/quarn-update.applescript")));
        resource.close();
        QVERIFY(loader.unload());
    }
    QVERIFY2(!::dlopen(library.constData(), RTLD_NOLOAD | RTLD_LAZY), "the library is still mapped");
    QVERIFY(!QFile(kScriptResource).open(QIODevice::ReadOnly));
}

PLM_TEST_MAIN(RuntimeScriptLaunchTest)
#include "tst_runtime_script_launch.moc"
