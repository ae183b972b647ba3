// The built host end to end, with both questions answered Yes: "open" receives the helper's
// nine arguments, the logs folder exists and the host quits. The run goes inside a private
// mount namespace, where a recording stand-in is laid over /usr/bin/open and a helper
// folder over the bundle's Contents; the real file system is never changed. Where the
// namespace or the mounts are refused, the test reports itself skipped with the reason.
#include "FakeProgram.h"
#include "ProgramRun.h"
#include "TestFiles.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A run that hangs is killed after two minutes.
ProgramRun runWithTimeLimit(const QString& program, const QStringList& args, ProgramOptions options = {})
{
    options.timeoutMs = 120000;
    return runProgram(program, args, options);
}

const QString kQuitNotice = QStringLiteral("plm-host: the plugin asked the application to quit");

// Inside the namespace: a tmpfs for the overlay layers, the stand-in written straight into
// the upper layer (never through the merged view), then the host in place of this shell.
const char* const kNamespaceScript = R"SH(
T=$1; CONTENTS=$2; shift 2
fail() { echo "mount refused: $*" >&2; exit 97; }
mount -t tmpfs none "$T/layers" || fail tmpfs
mkdir "$T/layers/bin" "$T/layers/bin-work" "$T/layers/contents" "$T/layers/contents-work" \
      "$T/layers/contents/Helpers" "$T/layers/contents/Helpers/NodeSetup.app"
cp "$T/open" "$T/layers/bin/open" && chmod 755 "$T/layers/bin/open"
mount -t overlay overlay -o "lowerdir=/usr/bin,upperdir=$T/layers/bin,workdir=$T/layers/bin-work" /usr/bin || fail /usr/bin
mount -t overlay overlay -o "lowerdir=$CONTENTS,upperdir=$T/layers/contents,workdir=$T/layers/contents-work" "$CONTENTS" || fail "$CONTENTS"
exec "$@"
)SH";

} // namespace

class RuntimeProvisioningNamespaceTest : public QObject
{
    Q_OBJECT

private slots:
    void provisionStartsTheHelperAndQuits();
};

void RuntimeProvisioningNamespaceTest::provisionStartsTheHelperAndQuits()
{
    if (const QString refusal = privateMountNamespaceRefusal(); !refusal.isEmpty())
        QSKIP(qPrintable(refusal));

    QTemporaryDir t;
    QVERIFY(QDir().mkdir(t.filePath(QStringLiteral("layers"))));
    // The stand-in runs from the namespace's own layer, so it records beside its original here.
    const QString openStandIn = FakeProgram::install(QStringLiteral("record-call"), t.path(), QStringLiteral("open"));
    const QString argsFile = FakeProgram::recordedArguments(openStandIn);
    const QString bundle = QFileInfo(QStringLiteral(PLM_BUNDLE_DIR)).canonicalFilePath();
    const QString contents = bundle + QStringLiteral("/Contents");

    const ProgramRun run = runWithTimeLimit(QStringLiteral("unshare"),
                                            {QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"),
                                             QStringLiteral("sh"), QStringLiteral("-c"), QString::fromUtf8(kNamespaceScript),
                                             QStringLiteral("sh"), t.path(), contents, QStringLiteral(PLM_HOST_EXE),
                                             QStringLiteral("provision"), QStringLiteral("--answers"), QStringLiteral("yes,yes")},
                                            ProgramOptions::withEnvironment({{QStringLiteral("RECORD_CALL_TO"), openStandIn}}));
    if (run.code() == 97)
        QSKIP(qPrintable(run.errText().trimmed()));
    QCOMPARE(run.code(), 0);
    QCOMPARE(run.outText(), QStringLiteral("true\n"));
    QVERIFY2(run.errText().contains(kQuitNotice), qPrintable(run.errText()));

    const QString logsDir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/logs");
    QVERIFY(QFileInfo(logsDir).isDir());

    // "open" runs detached and may finish after the host.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(argsFile), 30000);
    QStringList args = QString::fromUtf8(TestFiles::read(argsFile)).split(QLatin1Char('\n'));
    QCOMPARE(args.takeLast(), QString());
    QCOMPARE(args.size(), 9);
    const QString log = args.at(4);
    QCOMPARE(QFileInfo(log).absolutePath(), logsDir);
    const QRegularExpression logName(QStringLiteral("^nodejs-install-\\d{6}-([01]\\d|2[0-3])[0-5]\\d[0-5]\\d\\.txt$"));
    QVERIFY2(logName.match(QFileInfo(log).fileName()).hasMatch(), qPrintable(log));
    QCOMPARE(args, (QStringList{
        QStringLiteral("-n"), contents + QStringLiteral("/Helpers/NodeSetup.app"), QStringLiteral("--args"),
        QStringLiteral("--log"), log,
        QStringLiteral("--app"), bundle,
        // The distribution server the build was configured with.
        QStringLiteral("--base-url"), QStringLiteral(PLM_NODE_DIST_BASE_URL),
    }));
}

PLM_TEST_MAIN(RuntimeProvisioningNamespaceTest)
#include "tst_runtime_provisioning_namespace.moc"
