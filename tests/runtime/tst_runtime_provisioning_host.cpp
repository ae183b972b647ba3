// The built host end to end: "plm-host provision" on the paths that start nothing, its
// usage errors, and "plm-host update-engine" with and without osascript on the search path.
#include "FakeProgram.h"
#include "ProgramRun.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kQuitNotice = QStringLiteral("plm-host: the plugin asked the application to quit");

// The host needs the time to load its plugins and answer; a run that hangs is killed.
ProgramOptions hostOptions()
{
    ProgramOptions options;
    options.timeoutMs = 120000;
    return options;
}

} // namespace

class RuntimeProvisioningHostTest : public QObject
{
    Q_OBJECT

private slots:
    void provisionWithoutStarting_data();
    void provisionWithoutStarting();
    void updateEngine_data();
    void updateEngine();
};

void RuntimeProvisioningHostTest::provisionWithoutStarting_data()
{
    // None of these reaches "open", so they run without a namespace.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");

    QTest::newRow("no") << QStringList{"--answers", "no,yes"} << 0 << "false\n";
    QTest::newRow("a lone no ends the flow at the first question") << QStringList{"--answers", "no"} << 0 << "false\n";
    QTest::newRow("yes, no") << QStringList{"--answers", "yes,no"} << 0 << "true\n";
    QTest::newRow("a lone yes would leave the second question to a person") << QStringList{"--answers", "yes"} << 2 << "";
    QTest::newRow("unknown answer") << QStringList{"--answers", "yes,maybe"} << 2 << "";
    QTest::newRow("unknown option") << QStringList{"--yes"} << 2 << "";
}

void RuntimeProvisioningHostTest::provisionWithoutStarting()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, out);

    const ProgramRun run = runHost(QStringList{QStringLiteral("provision")} + args, hostOptions());
    QCOMPARE(run.code(), exitCode);
    QCOMPARE(run.outText(), out);
    QVERIFY2(!run.errText().contains(kQuitNotice), qPrintable(run.errText()));
}

void RuntimeProvisioningHostTest::updateEngine_data()
{
    QTest::addColumn<bool>("osascriptOnPath");
    QTest::addColumn<QString>("out");
    QTest::newRow("osascript on the search path") << true << "true\n";
    QTest::newRow("no osascript") << false << "false\n";
}

void RuntimeProvisioningHostTest::updateEngine()
{
    QFETCH(bool, osascriptOnPath);
    QFETCH(QString, out);

    QTemporaryDir bin;
    const QString started = bin.filePath(QStringLiteral("started"));
    if (osascriptOnPath)
        FakeProgram::write(bin.path(), QStringLiteral("osascript"), FakeProgram::recordingBody(started, QString()));
    ProgramOptions options = hostOptions();
    options.environment.insert(QStringLiteral("PATH"), bin.path());

    const ProgramRun run = runHost({QStringLiteral("update-engine")}, options);
    QCOMPARE(run.code(), 0);
    QCOMPARE(run.outText(), out);
    if (osascriptOnPath)
        QTRY_COMPARE(FakeProgram::lineCount(started), 1);
}

PLM_TEST_MAIN(RuntimeProvisioningHostTest)
#include "tst_runtime_provisioning_host.moc"
