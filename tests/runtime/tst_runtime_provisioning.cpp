// The provisioning flow: the two questions, the helper's command line through "open",
// the install log name, the warning lines, the runtime cache and the quit request.
// The flow runs with injected surroundings (answers, clock, folders, a recording "open");
// the plugin itself is driven with its real question boxes where nothing gets started.
#include "FakeProgram.h"
#include "MessageCapture.h"
#include "ModalAnswerer.h"
#include "PathGuard.h"
#include "Provisioning.h"
#include "RuntimeJSInterface.h"
#include "TestFiles.h"
#include "TestMain.h"
#include "UnloadablePlugin.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPluginLoader>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

enum class Helper { Present, Missing };
enum class Open { Records, CannotStart };

// What the injected surroundings saw during one run of the flow.
struct Observed
{
    QStringList titlesAsked;
    int invalidations = 0;
    int clearings = 0;
    int quits = 0;
};

// A bundle-shaped scratch tree: PLM.app/Contents/{MacOS,Helpers/NodeSetup.app}.
struct ScratchBundle
{
    QTemporaryDir root;
    QString bundleName;
    QString bundle = root.path() + QLatin1Char('/') + bundleName;
    QString macOS = bundle + QStringLiteral("/Contents/MacOS");
    QString helper = bundle + QStringLiteral("/Contents/Helpers/NodeSetup.app");
    QString dataDir = root.path() + QStringLiteral("/data");
    QString logsDir = dataDir + QStringLiteral("/logs");
    QString openProgram;
    QString argsFile;

    ScratchBundle(Helper helperState, Open openState, const QString& name = QStringLiteral("PLM.app"))
        : bundleName(name)
    {
        QDir().mkpath(macOS);
        if (helperState == Helper::Present)
            QDir().mkpath(helper);
        // The recording stand-in makes its list appear complete or not at all.
        openProgram = openState == Open::Records
            ? FakeProgram::install(QStringLiteral("record-call"), root.path(), QStringLiteral("open"))
            : root.path() + QStringLiteral("/no-such-open");
        argsFile = FakeProgram::recordedArguments(openProgram);
    }
};

Provisioning::Environment environmentFor(const ScratchBundle& scratch, QList<bool> answers,
                                         Observed& seen, const QDateTime& now)
{
    Provisioning::Environment env;
    env.executableDir = scratch.macOS;
    env.appLocalDataDir = scratch.dataDir;
    env.openProgram = scratch.openProgram;
    env.baseUrl = QStringLiteral("https://dist.example.test/dist/latest-v24.x/");
    env.now = [now] { return now; };
    env.askYes = [answers, &seen](const Provisioning::Question& question) mutable {
        seen.titlesAsked << question.title;
        return !answers.isEmpty() && answers.takeFirst();
    };
    env.invalidateRuntimeCache = [&seen] { ++seen.invalidations; };
    env.clearRuntimeCache = [&seen] { ++seen.clearings; };
    env.quitApplication = [&seen] { ++seen.quits; };
    return env;
}

// The plugin's own warning lines; the offscreen platform adds warnings of its own.
QStringList runtimeWarnings(const MessageCapture& capture)
{
    return capture.texts(QtWarningMsg).filter(QRegularExpression(QStringLiteral("^\\[RuntimeJS\\]")));
}

} // namespace

class RuntimeProvisioningTest : public QObject
{
    Q_OBJECT

private slots:
    void stateTable_data();
    void stateTable();
    void startWithoutQuitKeepsTheHostRunning();
    void installLogNameUses24HourClock_data();
    void installLogNameUses24HourClock();
    void pluginShowsBothQuestionsAndHandlesTheCache_data();
    void pluginShowsBothQuestionsAndHandlesTheCache();
};

void RuntimeProvisioningTest::stateTable_data()
{
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<Helper>("helper");
    QTest::addColumn<Open>("open");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("invalidations");
    QTest::addColumn<int>("clearings");
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("warning");  // "" for none; %1 is the helper bundle path
    QTest::addColumn<QString>("bundleName");
    QTest::addColumn<QString>("shownName");  // the bundle's name as the warning shows it
    const QString kPlainBundle = QStringLiteral("PLM.app");

    QTest::newRow("first refused") << QList<bool>{false} << Helper::Present << Open::Records
                                   << false << 1 << 0 << 0 << false << QString() << kPlainBundle << kPlainBundle;
    QTest::newRow("second refused") << QList<bool>{true, false} << Helper::Present << Open::Records
                                    << true << 2 << 1 << 0 << false << QString() << kPlainBundle << kPlainBundle;
    QTest::newRow("helper missing") << QList<bool>{true, true} << Helper::Missing << Open::Records
                                    << false << 2 << 0 << 0 << false
                                    << QStringLiteral("[RuntimeJS] installer helper missing: %1") << kPlainBundle << kPlainBundle;
    QTest::newRow("open cannot start") << QList<bool>{true, true} << Helper::Present << Open::CannotStart
                                       << false << 2 << 0 << 1 << false
                                       << QStringLiteral("[RuntimeJS] unable to start installer helper: %1") << kPlainBundle << kPlainBundle;
    QTest::newRow("started") << QList<bool>{true, true} << Helper::Present << Open::Records
                             << true << 2 << 0 << 1 << true << QString() << kPlainBundle << kPlainBundle;
    // A bundle folder anyone may name: its controls cannot end the line, move the cursor or
    // turn the path around.
    const QString named = QStringLiteral("PLM\n[RuntimeJS] ok\x1b[2K\r\u202Eppa.\\u0041.app");
    const QString shown = QStringLiteral("PLM\\u000A[RuntimeJS] ok\\u001B[2K\\u000D\\u202Eppa.\\u005Cu0041.app");
    QTest::newRow("helper missing, a bundle name with controls")
        << QList<bool>{true, true} << Helper::Missing << Open::Records << false << 2 << 0 << 0 << false
        << QStringLiteral("[RuntimeJS] installer helper missing: %1") << named << shown;
    QTest::newRow("open cannot start, a bundle name with controls")
        << QList<bool>{true, true} << Helper::Present << Open::CannotStart << false << 2 << 0 << 1 << false
        << QStringLiteral("[RuntimeJS] unable to start installer helper: %1") << named << shown;
}

void RuntimeProvisioningTest::stateTable()
{
    QFETCH(QList<bool>, answers);
    QFETCH(Helper, helper);
    QFETCH(Open, open);
    QFETCH(bool, result);
    QFETCH(int, questions);
    QFETCH(int, invalidations);
    QFETCH(int, clearings);
    QFETCH(bool, started);
    QFETCH(QString, warning);
    QFETCH(QString, bundleName);
    QFETCH(QString, shownName);

    ScratchBundle scratch(helper, open, bundleName);
    Observed seen;
    const QDateTime now(QDate(2026, 3, 7), QTime(21, 30, 0));
    MessageCapture capture;
    QCOMPARE(Provisioning::ensureAvailable(environmentFor(scratch, answers, seen, now)), result);

    QCOMPARE(seen.titlesAsked, (QStringList{QStringLiteral("Missing Component"), QStringLiteral("Close app")}.mid(0, questions)));
    QCOMPARE(seen.invalidations, invalidations);
    QCOMPARE(seen.clearings, clearings);
    QCOMPARE(seen.quits, started ? 1 : 0);
    const QString shownHelper = scratch.root.path() + QLatin1Char('/') + shownName + QStringLiteral("/Contents/Helpers/NodeSetup.app");
    const QStringList expectedWarnings = warning.isEmpty() ? QStringList() : QStringList{warning.arg(shownHelper)};
    QCOMPARE(runtimeWarnings(capture), expectedWarnings);
    // The logs folder is made only once the helper has been found, as the cache is cleared.
    QCOMPARE(QFileInfo::exists(scratch.logsDir), clearings == 1);

    if (!started) {
        QVERIFY(!QFileInfo::exists(scratch.argsFile));
        return;
    }
    QTRY_VERIFY(QFileInfo::exists(scratch.argsFile));
    const QStringList expected{
        QStringLiteral("-n"), scratch.helper, QStringLiteral("--args"),
        QStringLiteral("--log"), scratch.logsDir + QStringLiteral("/nodejs-install-260307-213000.txt"),
        QStringLiteral("--app"), scratch.bundle,
        QStringLiteral("--base-url"), QStringLiteral("https://dist.example.test/dist/latest-v24.x/"),
    };
    QCOMPARE(TestFiles::lines(scratch.argsFile), expected);
}

void RuntimeProvisioningTest::startWithoutQuitKeepsTheHostRunning()
{
    ScratchBundle scratch(Helper::Present, Open::Records);
    Observed seen;
    const auto env = environmentFor(scratch, {}, seen, QDateTime::currentDateTime());
    QVERIFY(Provisioning::startNodeInstallerHelper(env, false));
    QCOMPARE(seen.quits, 0);
    QCOMPARE(seen.clearings, 1);
    QVERIFY(seen.titlesAsked.isEmpty());
    QTRY_VERIFY(QFileInfo::exists(scratch.argsFile));
}

void RuntimeProvisioningTest::installLogNameUses24HourClock_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("name");
    QTest::newRow("midnight") << QDateTime(QDate(2026, 1, 2), QTime(0, 0, 0)) << "nodejs-install-260102-000000.txt";
    QTest::newRow("morning") << QDateTime(QDate(2026, 11, 30), QTime(9, 5, 7)) << "nodejs-install-261130-090507.txt";
    QTest::newRow("evening") << QDateTime(QDate(2026, 3, 7), QTime(21, 30, 0)) << "nodejs-install-260307-213000.txt";
    QTest::newRow("last second") << QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59)) << "nodejs-install-991231-235959.txt";
}

void RuntimeProvisioningTest::installLogNameUses24HourClock()
{
    QFETCH(QDateTime, time);
    QFETCH(QString, name);
    QCOMPARE(Provisioning::installLogPath(QStringLiteral("/x/logs"), time), QStringLiteral("/x/logs/") + name);
}

void RuntimeProvisioningTest::pluginShowsBothQuestionsAndHandlesTheCache_data()
{
    // Only paths that start nothing: the helper folder beside this test program is absent.
    QTest::addColumn<QList<QMessageBox::StandardButton>>("answers");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<bool>("searchesAgain");
    QTest::addColumn<bool>("warnsMissingHelper");

    using B = QMessageBox::StandardButton;
    QTest::newRow("no") << QList<B>{B::No} << false << 1 << false << false;
    QTest::newRow("closed without answer") << QList<B>{} << false << 1 << false << false;
    QTest::newRow("yes, no") << QList<B>{B::Yes, B::No} << true << 2 << true << false;
    QTest::newRow("yes, yes, helper missing") << QList<B>{B::Yes, B::Yes} << false << 2 << false << true;
}

void RuntimeProvisioningTest::pluginShowsBothQuestionsAndHandlesTheCache()
{
    QFETCH(QList<QMessageBox::StandardButton>, answers);
    QFETCH(bool, result);
    QFETCH(int, boxes);
    QFETCH(bool, searchesAgain);
    QFETCH(bool, warnsMissingHelper);

    // A Node.js on the search path that counts its probes.
    QTemporaryDir bin;
    const QString probes = bin.filePath(QStringLiteral("probes"));
    FakeProgram::write(bin.path(), QStringLiteral("node"), FakeProgram::recordingBody(probes, QStringLiteral("echo v" PLM_NODE_MIN_VERSION)));
    const PathGuard path(bin.path());

    // Qt keeps plugins loaded by default; unloading for real gives each row a fresh cache.
    QPluginLoader loader;
    openUnloadable(loader, QStringLiteral(NODEPROBE_PATH));
    auto* runtime = qobject_cast<RuntimeJSInterface*>(loader.instance());
    QVERIFY2(runtime, qPrintable(loader.errorString()));
    auto unload = qScopeGuard([&] { loader.unload(); });

    QCOMPARE(runtime->availableRuntime(), bin.filePath(QStringLiteral("node")));
    QCOMPARE(FakeProgram::lineCount(probes), 1);

    const QString logsDir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/logs");
    const QString expectedHelper = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../Helpers/NodeSetup.app"));
    QVERIFY(!QFileInfo::exists(expectedHelper));

    MessageCapture capture;
    const ModalAnswerer answerer(answers);
    QCOMPARE(runtime->ensureAvailable(), result);

    const QList<ModalAnswerer::Shown> expectedBoxes{
        {"QMessageBox", Qt::ApplicationModal, QStringLiteral("Missing Component"),
         QStringLiteral("One of the files required by PLM is missing from your machine. Do we have permission to download this file?\n"),
         QMessageBox::Yes | QMessageBox::No, QString(), QMessageBox::NoIcon, QStringList()},
        {"QMessageBox", Qt::ApplicationModal, QStringLiteral("Close app"), QStringLiteral("To install this component, PMR needs to close. Close it now?"),
         QMessageBox::Yes | QMessageBox::No, QString(), QMessageBox::NoIcon, QStringList()},
    };
    QCOMPARE(answerer.shown().size(), boxes);
    for (int i = 0; i < boxes; ++i) {
        QCOMPARE(answerer.shown()[i].className, expectedBoxes[i].className);
        QCOMPARE(answerer.shown()[i].modality, expectedBoxes[i].modality);
        QCOMPARE(answerer.shown()[i].title, expectedBoxes[i].title);
        QCOMPARE(answerer.shown()[i].text, expectedBoxes[i].text);
        QCOMPARE(answerer.shown()[i].buttons, expectedBoxes[i].buttons);
    }
    const QStringList expectedWarnings = warnsMissingHelper
        ? QStringList{QStringLiteral("[RuntimeJS] installer helper missing: ") + expectedHelper}
        : QStringList();
    QCOMPARE(runtimeWarnings(capture), expectedWarnings);
    QVERIFY(!QFileInfo::exists(logsDir));

    // The cache: searched again only after "close it now?" was refused.
    QCOMPARE(runtime->availableRuntime(), bin.filePath(QStringLiteral("node")));
    QCOMPARE(FakeProgram::lineCount(probes), searchesAgain ? 2 : 1);
}

PLM_TEST_MAIN(RuntimeProvisioningTest)
#include "tst_runtime_provisioning.moc"
