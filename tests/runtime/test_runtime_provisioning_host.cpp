// The built host end to end: "plm-host provision" on the paths that start nothing, its
// usage errors, and "plm-host update-engine" with and without osascript on the search path.
#include "FakeProgram.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

Run runProgram(const QString& program, const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    Run run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("did not finish");
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

Run runHost(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    return runProgram(QStringLiteral(PLM_HOST_EXE), args, env);
}

const QString kQuitNotice = QStringLiteral("plm-host: the plugin asked the application to quit");


} // namespace

class TestRuntimeProvisioningHost : public QObject
{
    Q_OBJECT

private slots:
    void provisionWithoutStarting_data();
    void provisionWithoutStarting();
    void updateEngine_data();
    void updateEngine();
};

void TestRuntimeProvisioningHost::provisionWithoutStarting_data()
{
    // None of these reaches "open", so they run without a namespace.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");

    QTest::newRow("no") << QStringList{"--answers", "no,yes"} << 0 << "false\n";
    QTest::newRow("yes, no") << QStringList{"--answers", "yes,no"} << 0 << "true\n";
    QTest::newRow("one answer") << QStringList{"--answers", "yes"} << 2 << "";
    QTest::newRow("unknown answer") << QStringList{"--answers", "yes,maybe"} << 2 << "";
    QTest::newRow("unknown option") << QStringList{"--yes"} << 2 << "";
}

void TestRuntimeProvisioningHost::provisionWithoutStarting()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, out);

    const Run run = runHost(QStringList{QStringLiteral("provision")} + args);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.out, out);
    QVERIFY2(!run.err.contains(kQuitNotice), qPrintable(run.err));
}

void TestRuntimeProvisioningHost::updateEngine_data()
{
    QTest::addColumn<bool>("osascriptOnPath");
    QTest::addColumn<QString>("out");
    QTest::newRow("osascript on the search path") << true << "true\n";
    QTest::newRow("no osascript") << false << "false\n";
}

void TestRuntimeProvisioningHost::updateEngine()
{
    QFETCH(bool, osascriptOnPath);
    QFETCH(QString, out);

    QTemporaryDir bin;
    const QString started = bin.filePath(QStringLiteral("started"));
    if (osascriptOnPath)
        FakeProgram::write(bin.path(), QStringLiteral("osascript"), FakeProgram::recordingBody(started, QString()));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), bin.path());

    const Run run = runHost({QStringLiteral("update-engine")}, env);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, out);
    if (osascriptOnPath)
        QTRY_COMPARE(FakeProgram::lineCount(started), 1);
}

PLM_TEST_MAIN(TestRuntimeProvisioningHost)
#include "test_runtime_provisioning_host.moc"
