// plm-host from the outside: what a person running it sees.
#include "TestMain.h"

#include "FakeProgram.h"
#include "ProgramRun.h"

#include <QTemporaryDir>
#include <QTest>

class HostCliTest : public QObject
{
    Q_OBJECT

private slots:
    void pluginsListsTheRuntimePluginAndItsCast();
    void runtimePrintsTheAnswerOnOneLine();
    void helpListsTheCommands();
    void versionIsTheProjects();
    void badUsage_data();
    void badUsage();
};

void HostCliTest::pluginsListsTheRuntimePluginAndItsCast()
{
    const ProgramRun run = runHost({QStringLiteral("plugins")});
    QCOMPARE(run.code(), 0);
    QVERIFY2(run.outText().split(QLatin1Char('\n')).contains(
                 QStringLiteral("libnodeprobe.so com.corvane.pelmora.RuntimeJSInterface RuntimeJS cast-ok")),
             qPrintable(run.outText()));
}

void HostCliTest::runtimePrintsTheAnswerOnOneLine()
{
    QTemporaryDir dir;
    const QString node = FakeProgram::write(dir.path(), QStringLiteral("node"), QStringLiteral("echo v" PLM_NODE_MIN_VERSION));
    const ProgramRun run = runHost({QStringLiteral("runtime")}, ProgramOptions::withEnvironment({{QStringLiteral("PATH"), dir.path()}}));
    QCOMPARE(run.code(), 0);
    QCOMPARE(run.outText(), node + QLatin1Char('\n'));
}

void HostCliTest::helpListsTheCommands()
{
    const ProgramRun run = runHost({QStringLiteral("--help")});
    QCOMPARE(run.code(), 0);
    for (const char* command : {"plugins", "runtime", "provision", "update-engine", "log", "about"})
        QVERIFY2(run.outText().contains(QStringLiteral("  plm-host %1").arg(QLatin1String(command))), qPrintable(run.outText()));
    QVERIFY(run.errText().isEmpty());
}

void HostCliTest::versionIsTheProjects()
{
    const ProgramRun run = runHost({QStringLiteral("--version")});
    QCOMPARE(run.code(), 0);
    QCOMPARE(run.outText(), QStringLiteral("plm-host " PLM_VERSION "\n"));
    QVERIFY(run.errText().isEmpty());
}

void HostCliTest::badUsage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no command") << QStringList{};
    QTest::newRow("unknown command") << QStringList{"frobnicate"};
    QTest::newRow("unknown option before the command") << QStringList{"--frobnicate", "runtime"};
    QTest::newRow("plugins with an argument") << QStringList{"plugins", "extra"};
    QTest::newRow("runtime with an argument") << QStringList{"runtime", "--now"};
}

void HostCliTest::badUsage()
{
    QFETCH(QStringList, args);
    const ProgramRun run = runHost(args);
    QCOMPARE(run.code(), 2);
    QVERIFY2(run.errText().contains(QLatin1String("usage:")), qPrintable(run.errText()));
    QVERIFY(run.outText().isEmpty());
}

PLM_TEST_MAIN(HostCliTest)
#include "tst_host_cli.moc"
