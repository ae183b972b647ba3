// plm-host from the outside: what a person running it sees.
#include "TestMain.h"

#include "FakeProgram.h"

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

Run runHost(const QStringList& args, const QString& path = QString())
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!path.isNull())
        env.insert(QStringLiteral("PATH"), path);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(PLM_HOST_EXE), args);
    if (!process.waitForFinished(60000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

class HostCliTest : public QObject
{
    Q_OBJECT

private slots:
    void pluginsListsTheRuntimePluginAndItsCast();
    void runtimePrintsTheAnswerOnOneLine();
    void badUsage_data();
    void badUsage();
};

void HostCliTest::pluginsListsTheRuntimePluginAndItsCast()
{
    const Run run = runHost({QStringLiteral("plugins")});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.split(QLatin1Char('\n')).contains(
                 QStringLiteral("libnodeprobe.so com.corvane.pelmora.RuntimeJSInterface RuntimeJS cast-ok")),
             qPrintable(run.out));
}

void HostCliTest::runtimePrintsTheAnswerOnOneLine()
{
    QTemporaryDir dir;
    const QString node = FakeProgram::write(dir.path(), QStringLiteral("node"), QStringLiteral("exit 0"));
    const Run run = runHost({QStringLiteral("runtime")}, dir.path());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, node + QLatin1Char('\n'));
}

void HostCliTest::badUsage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no command") << QStringList{};
    QTest::newRow("unknown command") << QStringList{"frobnicate"};
    QTest::newRow("plugins with an argument") << QStringList{"plugins", "extra"};
    QTest::newRow("runtime with an argument") << QStringList{"runtime", "--now"};
}

void HostCliTest::badUsage()
{
    QFETCH(QStringList, args);
    const Run run = runHost(args);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(QLatin1String("usage:")), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
}

PLM_TEST_MAIN(HostCliTest)
#include "HostCliTest.moc"
