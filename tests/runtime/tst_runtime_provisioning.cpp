// The provisioning flow: the two questions, the helper's command line through "open",
// the install log name, the warning lines, the runtime cache and the quit request.
// The flow runs with injected surroundings (answers, clock, folders, a recording "open");
// the plugin itself is driven with its real question boxes where nothing gets started.
#include "FakeProgram.h"
#include "MessageCapture.h"
#include "Provisioning.h"
#include "RuntimeJSInterface.h"
#include "TestMain.h"

#include <QAbstractButton>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QMessageBox>
#include <QPluginLoader>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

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
    QString bundle = root.path() + QStringLiteral("/PLM.app");
    QString macOS = bundle + QStringLiteral("/Contents/MacOS");
    QString helper = bundle + QStringLiteral("/Contents/Helpers/NodeSetup.app");
    QString dataDir = root.path() + QStringLiteral("/data");
    QString logsDir = dataDir + QStringLiteral("/logs");
    QString argsFile = root.path() + QStringLiteral("/open-args");
    QString openProgram;

    ScratchBundle(Helper helperState, Open openState)
    {
        QDir().mkpath(macOS);
        if (helperState == Helper::Present)
            QDir().mkpath(helper);
        // Written to a side name first and renamed, so a complete list appears at once.
        openProgram = openState == Open::Records
            ? FakeProgram::write(root.path(), QStringLiteral("open"),
                                 QStringLiteral("printf '%s\\n' \"$@\" > '%1.part' && mv '%1.part' '%1'").arg(argsFile))
            : root.path() + QStringLiteral("/no-such-open");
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

QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

// The plugin's own warning lines; the offscreen platform adds warnings of its own.
QStringList runtimeWarnings(const MessageCapture& capture)
{
    return capture.texts(QtWarningMsg).filter(QRegularExpression(QStringLiteral("^\\[RuntimeJS\\]")));
}

// Answers the plugin's question boxes in order, recording what each box showed.
class BoxAnswerer : public QObject
{
public:
    struct Shown
    {
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
    };

    explicit BoxAnswerer(QList<QMessageBox::StandardButton> answers)
        : m_answers(std::move(answers))
    {
        qApp->installEventFilter(this);
    }
    ~BoxAnswerer() override { qApp->removeEventFilter(this); }

    QList<Shown> shown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (!box)
            return false;
        shown.append({box->windowTitle(), box->text(), box->standardButtons()});
        // Out of answers: close the box the way a person closing the window would.
        const QMessageBox::StandardButton answer = m_answers.isEmpty() ? QMessageBox::NoButton : m_answers.takeFirst();
        QTimer::singleShot(0, box, [box, answer] {
            if (QAbstractButton* button = box->button(answer))
                button->click();
            else
                box->reject();
        });
        return false;
    }

private:
    QList<QMessageBox::StandardButton> m_answers;
};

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

    QTest::newRow("first refused") << QList<bool>{false} << Helper::Present << Open::Records
                                   << false << 1 << 0 << 0 << false << QString();
    QTest::newRow("second refused") << QList<bool>{true, false} << Helper::Present << Open::Records
                                    << true << 2 << 1 << 0 << false << QString();
    QTest::newRow("helper missing") << QList<bool>{true, true} << Helper::Missing << Open::Records
                                    << false << 2 << 0 << 0 << false
                                    << QStringLiteral("[RuntimeJS] installer helper missing: %1");
    QTest::newRow("open cannot start") << QList<bool>{true, true} << Helper::Present << Open::CannotStart
                                       << false << 2 << 0 << 1 << false
                                       << QStringLiteral("[RuntimeJS] unable to start installer helper: %1");
    QTest::newRow("started") << QList<bool>{true, true} << Helper::Present << Open::Records
                             << true << 2 << 0 << 1 << true << QString();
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

    ScratchBundle scratch(helper, open);
    Observed seen;
    const QDateTime now(QDate(2026, 3, 7), QTime(21, 30, 0));
    MessageCapture capture;
    QCOMPARE(Provisioning::ensureAvailable(environmentFor(scratch, answers, seen, now)), result);

    QCOMPARE(seen.titlesAsked, (QStringList{QStringLiteral("Missing Component"), QStringLiteral("Close app")}.mid(0, questions)));
    QCOMPARE(seen.invalidations, invalidations);
    QCOMPARE(seen.clearings, clearings);
    QCOMPARE(seen.quits, started ? 1 : 0);
    const QStringList expectedWarnings = warning.isEmpty() ? QStringList() : QStringList{warning.arg(scratch.helper)};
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
    QCOMPARE(readLines(scratch.argsFile), expected);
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
    FakeProgram::write(bin.path(), QStringLiteral("node"), FakeProgram::recordingBody(probes, QStringLiteral("exit 0")));
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()));
    auto restorePath = qScopeGuard([&] { qputenv("PATH", savedPath); });

    // Qt keeps plugins loaded by default; unloading for real gives each row a fresh cache.
    QPluginLoader loader(QStringLiteral(NODEPROBE_PATH));
    loader.setLoadHints({});
    auto* runtime = qobject_cast<RuntimeJSInterface*>(loader.instance());
    QVERIFY2(runtime, qPrintable(loader.errorString()));
    auto unload = qScopeGuard([&] { loader.unload(); });

    QCOMPARE(runtime->availableRuntime(), bin.filePath(QStringLiteral("node")));
    QCOMPARE(FakeProgram::lineCount(probes), 1);

    const QString logsDir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/logs");
    const QString expectedHelper = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../Helpers/NodeSetup.app"));
    QVERIFY(!QFileInfo::exists(expectedHelper));

    MessageCapture capture;
    BoxAnswerer answerer(answers);
    QCOMPARE(runtime->ensureAvailable(), result);

    const QList<BoxAnswerer::Shown> expectedBoxes{
        {QStringLiteral("Missing Component"),
         QStringLiteral("One of the files required by PLM is missing from your machine. Do we have permission to download this file?\n"),
         QMessageBox::Yes | QMessageBox::No},
        {QStringLiteral("Close app"), QStringLiteral("To install this component, PMR needs to close. Close it now?"),
         QMessageBox::Yes | QMessageBox::No},
    };
    QCOMPARE(answerer.shown.size(), boxes);
    for (int i = 0; i < boxes; ++i) {
        QCOMPARE(answerer.shown[i].title, expectedBoxes[i].title);
        QCOMPARE(answerer.shown[i].text, expectedBoxes[i].text);
        QCOMPARE(answerer.shown[i].buttons, expectedBoxes[i].buttons);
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
