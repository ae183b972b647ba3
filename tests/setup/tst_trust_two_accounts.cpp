// The built host's runtime search and the built NodeSetup, each run as the user ann (501),
// on the same layout of the product's fixed paths made by other accounts: bob (502), an
// administrator (group admin, 80), and carl (503), an account of no standing. Both must give
// the same answer, and neither may start a program another account could have put there.
// Everything happens in a private mount namespace: the accounts in a copy of /etc/passwd
// and /etc/group laid over them, layers over /usr/local and /opt, NodeSetup's other programs
// (osascript, open, pkgutil, spctl) as stand-ins; the real system is never changed.
#include "FakeProgram.h"
#include "LocalHttpServer.h"
#include "LogReader.h"
#include "NodeMirror.h"
#include "ProgramRun.h"
#include "SignatureStandIns.h"
#include "TestFiles.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

const QString kWithStandIns = QStringLiteral(PLM_SOURCE_DIR "/scripts/test-tools/with-stand-ins.sh");
const QString kOnXvfb = QStringLiteral(PLM_SOURCE_DIR "/scripts/test-tools/nodesetup-xvfb-run.sh");
constexpr uint kAnn = 501;

// Inside the namespace, as root: the accounts, the layers, the row's layout; then, as ann,
// the host's search RUNS times and one NodeSetup run, while the row's swapper runs as carl.
// Every program started as ann gets STARTER in its environment, so the other accounts'
// programs can note who started them.
const char* const kNamespaceScript = R"SH(
set -eu
T=$1; LAYOUT=$2; SWAPPER=$3; RUNS=$4; HOST=$5; shift 5
fail() { echo "mount refused: $*" >&2; exit 97; }
N=$T/ns
mkdir "$N"
mount -t tmpfs none "$N" || fail tmpfs
cp /etc/passwd "$N/passwd"
cp /etc/group "$N/group"
printf 'ann:x:501:501::%s/ann/home:/bin/sh\nbob:x:502:502::/nonexistent:/bin/sh\ncarl:x:503:503::/nonexistent:/bin/sh\n' "$T" >> "$N/passwd"
printf 'admin:x:80:bob\nann:x:501:\nbob:x:502:\ncarl:x:503:\n' >> "$N/group"
mount --bind "$N/passwd" /etc/passwd || fail /etc/passwd
mount --bind "$N/group" /etc/group || fail /etc/group
for dir in usr/local opt; do
    mkdir -p "$N/$dir/upper" "$N/$dir/work"
    mount -t overlay overlay -o "lowerdir=/$dir,upperdir=$N/$dir/upper,workdir=$N/$dir/work" "/$dir" || fail "/$dir"
done
export STANDIN="$T/standin-node" OTHERS="$T/others-node"
as() { who=$1; shift; setpriv --reuid="$who" --regid="$who" --clear-groups "$@"; }
# Under a sanitizer ann's programs keep its settings (the leak suppressions among them), but
# report on standard error: ann cannot write into root's report folder, and a report there
# fails the row anyway.
withoutLogPath() { printf '%s' "${1-}" | tr ':' '\n' | grep -v '^log_path=' | paste -sd: - || true; }
ASAN=$(withoutLogPath "${ASAN_OPTIONS-}") LSAN=$(withoutLogPath "${LSAN_OPTIONS-}") UBSAN=$(withoutLogPath "${UBSAN_OPTIONS-}")
sh -ec "$LAYOUT"
swapper=
# The swapper ends with this script, however it ends.
trap '[ -z "$swapper" ] || kill "$swapper"' EXIT
if [ -n "$SWAPPER" ]; then
    # Not through as(): a function in the background is a subshell of its own, and its pid
    # not the swapper's. setpriv becomes the shell, so this pid is the loop's.
    setpriv --reuid=503 --regid=503 --clear-groups sh -c "$SWAPPER" &
    swapper=$!
fi
i=0
while [ "$i" -lt "$RUNS" ]; do
    as 501 env -i ASAN_OPTIONS="$ASAN" LSAN_OPTIONS="$LSAN" UBSAN_OPTIONS="$UBSAN" HOME="$T/ann/home" PATH="$T/empty" STARTER=host QT_QPA_PLATFORM=offscreen "$HOST" runtime \
        >> "$T/out/host.out" 2>> "$T/out/host.err"
    i=$((i + 1))
done
status=0
as 501 env -i ASAN_OPTIONS="$ASAN" LSAN_OPTIONS="$LSAN" UBSAN_OPTIONS="$UBSAN" HOME="$T/ann/home" TMPDIR="$T/ann/tmp" PATH=/usr/bin:/bin STARTER=nodesetup /bin/sh "$@" \
    > "$T/out/nodesetup.out" 2>&1 || status=$?
exit "$status"
)SH";

} // namespace

class TrustTwoAccountsTest : public QObject
{
    Q_OBJECT

    LocalHttpServer m_server;

    static QString missingTools()
    {
        if (::geteuid() != 0)
            return QStringLiteral("not root, so no second account can be played");
        for (const char* tool : {"xvfb-run", "xdotool", "Xvfb", "setpriv"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                return QStringLiteral("%1 is not installed (Debian packages xvfb, xdotool, util-linux)").arg(QLatin1String(tool));
        }
        if (const QString refusal = privateMountNamespaceRefusal(); !refusal.isEmpty())
            return refusal + QStringLiteral(", so the fixed program paths cannot be replaced");
        return QString();
    }

private slots:
    void initTestCase() { NodeMirror::serveTree(m_server, QStringLiteral(PLM_TEST_FIXTURES "/node-mirror")); }

    void sameAnswerInBoth_data();
    void sameAnswerInBoth();
};

void TrustTwoAccountsTest::sameAnswerInBoth_data()
{
    QTest::addColumn<QString>("layout");   // sh, as root in the namespace; $STANDIN a Node.js, $OTHERS another account's
    QTest::addColumn<QString>("swapper");  // sh, as carl, while ann's programs run; "" none
    QTest::addColumn<int>("hostRuns");
    QTest::addColumn<QString>("hostAnswer");
    QTest::addColumn<QStringList>("hostLines");  // each run's "[RuntimeJS] probe" and "not probed" lines
    QTest::addColumn<int>("othersStartedByHost");
    QTest::addColumn<QString>("refusal");  // NodeSetup's reason after "Node.js installation failed.\n\n"; "" ready

    const QString probed = QStringLiteral("[RuntimeJS] probe /usr/local/bin/node exit 0 ok true");
    const QString notStarted = QStringLiteral(
        "Node.js was installed, but /usr/local/bin/node was not started: %1. Pelmora starts no program another account "
        "could replace, and will not use this one until that is corrected.");
    const QString standin = QStringLiteral("install -m 755 \"$STANDIN\" /usr/local/bin/node\n");
    const QString carlsHomebrew = QStringLiteral("[RuntimeJS] not probed: /opt/homebrew/bin/node: /opt/homebrew belongs to carl (uid 503), who is "
                                                 "neither root, this user nor an administrator");

    QTest::newRow("another administrator's Homebrew in /usr/local: both accept")
        << "mkdir -p /usr/local/Cellar/node/24.11.1/bin\n"
           "install -m 755 \"$STANDIN\" /usr/local/Cellar/node/24.11.1/bin/node\n"
           "ln -s ../Cellar/node/24.11.1/bin/node /usr/local/bin/node\n"
           "chown -R 502:80 /usr/local/Cellar\nchown -h 502:80 /usr/local/bin/node\nchown 502:80 /usr/local/bin\n"
           "chmod 775 /usr/local/bin /usr/local/Cellar"
        << "" << 1 << "/usr/local/bin/node" << QStringList{probed} << 0 << "";
    QTest::newRow("/usr/local writable by everyone: both refuse, NodeSetup says why")
        << standin + "chmod 777 /usr/local /usr/local/bin /usr/local/bin/node" << "" << 1 << ""
        << QStringList{"[RuntimeJS] not probed: /usr/local/bin/node: /usr/local is writable by others"} << 0
        << notStarted.arg(QStringLiteral("/usr/local is writable by others"));
    QTest::newRow("another account's /opt/homebrew/bin/node: neither starts it")
        << standin + "mkdir -p /opt/homebrew/bin\ninstall -m 755 \"$OTHERS\" /opt/homebrew/bin/node\nchown -R 503:503 /opt/homebrew"
        << "" << 1 << "/usr/local/bin/node" << QStringList{carlsHomebrew, probed} << 0 << "";
    QTest::newRow("another administrator's /opt/homebrew/bin/node: the plugin may take it, NodeSetup does not start it")
        << standin + "mkdir -p /opt/homebrew/bin\ninstall -m 755 \"$OTHERS\" /opt/homebrew/bin/node\nchown -R 502:80 /opt/homebrew"
        << "" << 1 << "/opt/homebrew/bin/node" << QStringList{"[RuntimeJS] probe /opt/homebrew/bin/node exit 0 ok true"} << 1 << "";
    // carl swaps his link in a folder everyone may write, between a sound Node.js and his own
    // program, all the time ann's programs run.
    QTest::newRow("a chain through a middle link carl keeps swapping: neither starts his program")
        << "mkdir -p /usr/local/lib/plm-node /usr/local/swap\ninstall -m 755 \"$STANDIN\" /usr/local/lib/plm-node/node\n"
           "chmod 1777 /usr/local/swap\nsetpriv --reuid=503 --regid=503 --clear-groups ln -s /usr/local/lib/plm-node/node /usr/local/swap/node\n"
           "ln -s ../swap/node /usr/local/bin/node"
        << "cd /usr/local/swap\nwhile :; do ln -sfn \"$OTHERS\" next && mv -fT next node; ln -sfn /usr/local/lib/plm-node/node next && mv -fT next node; done"
        << 20 << "" << QStringList{"[RuntimeJS] not probed: /usr/local/bin/node: /usr/local/swap is writable by others"} << 0
        << notStarted.arg(QStringLiteral("/usr/local/swap is writable by others"));
}

void TrustTwoAccountsTest::sameAnswerInBoth()
{
    QFETCH(QString, layout);
    QFETCH(QString, swapper);
    QFETCH(int, hostRuns);
    QFETCH(QString, hostAnswer);
    QFETCH(QStringList, hostLines);
    QFETCH(int, othersStartedByHost);
    QFETCH(QString, refusal);
    if (const QString missing = missingTools(); !missing.isEmpty())
        QSKIP(qPrintable(missing));

    // In /tmp itself: ann must pass through every folder above it, which the test's own
    // temporary folder (inside a scratch home of root's) does not let her.
    QTemporaryDir t(QStringLiteral("/tmp/plm-two-accounts-XXXXXX"));
    QVERIFY(t.isValid());
    const QString ann = t.filePath(QStringLiteral("ann"));
    const QString out = t.filePath(QStringLiteral("out"));
    const QString started = t.filePath(QStringLiteral("out/others-started"));
    const QString stage = t.filePath(QStringLiteral("stage"));
    QVERIFY(QFile::setPermissions(t.path(), QFile::Permissions(0x7755)));  // ann passes through it
    for (const QString& dir : {ann + QStringLiteral("/home"), ann + QStringLiteral("/tmp"), ann + QStringLiteral("/logs"), out,
                               t.filePath(QStringLiteral("empty")), stage + QStringLiteral("/usr/bin"), stage + QStringLiteral("/usr/sbin")})
        QVERIFY(QDir().mkpath(dir));
    QCOMPARE(runProgram(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("%1:%1").arg(kAnn), ann, out}).code(), 0);
    FakeProgram::write(t.path(), QStringLiteral("standin-node"), QStringLiteral("echo v24.11.1"));
    FakeProgram::write(t.path(), QStringLiteral("others-node"), QStringLiteral("echo \"$STARTER\" >> '%1'\necho v24.11.1").arg(started));
    QVERIFY(SignatureStandIns::install(stage + QStringLiteral("/usr/sbin")));
    FakeProgram::write(stage + QStringLiteral("/usr/bin"), QStringLiteral("osascript"), QStringLiteral("echo 'installer: The install was successful.'"));
    FakeProgram::write(stage + QStringLiteral("/usr/bin"), QStringLiteral("open"), QStringLiteral("exit 0"));

    const QString log = ann + QStringLiteral("/logs/install.txt");
    ProgramOptions options;
    options.timeoutMs = 240000;
    const ProgramRun run = runProgram(
        QStringLiteral("/bin/sh"),
        {kWithStandIns, stage, QStringLiteral("/bin/sh"), QStringLiteral("-c"), QString::fromUtf8(kNamespaceScript), QStringLiteral("sh"),
         t.path(), layout, swapper, QString::number(hostRuns), QStringLiteral(PLM_HOST_EXE), kOnXvfb, QStringLiteral(NODESETUP_EXE),
         QStringLiteral("--no-reopen"), QStringLiteral("--base-url"), m_server.url(QStringLiteral("/dist/latest-v24.x/")).toString(),
         QStringLiteral("--log"), log},
        options);
    if (run.code() == 97)
        QSKIP(qPrintable(run.errText().trimmed()));
    QVERIFY2(run.code() == 0, qPrintable(run.errText() + TestFiles::text(out + QStringLiteral("/nodesetup.out"))));

    // The plugin's answer, each time.
    QCOMPARE(TestFiles::text(out + QStringLiteral("/host.out")), QString(hostAnswer + QLatin1Char('\n')).repeated(hostRuns));
    static const QRegularExpression probeLine(QStringLiteral("^\\[RuntimeJS\\] (probe|not probed)"));
    QStringList expectedLines;
    for (int i = 0; i < hostRuns; ++i)
        expectedLines << hostLines;
    QCOMPARE(TestFiles::lines(out + QStringLiteral("/host.err")).filter(probeLine), expectedLines);

    // NodeSetup's.
    const QStringList messages = readLogMessages(log);
    QVERIFY(!messages.isEmpty());
    if (refusal.isEmpty()) {
        QCOMPARE(messages.mid(messages.size() - 3),
                 (QStringList{QStringLiteral("Verify /usr/local/bin/node: exit=0 output=v24.11.1"),
                              QStringLiteral("Node.js verified: /usr/local/bin/node"), QStringLiteral("Node.js installation completed.")}));
    } else {
        QCOMPARE(messages.last(), QStringLiteral("Node.js installation failed.\n\n") + refusal);
        QCOMPARE(messages.filter(QRegularExpression(QStringLiteral("^Verify "))), QStringList());
    }

    // The other accounts' program: started only where the plugin's rule let it be, never by NodeSetup.
    QCOMPARE(TestFiles::lines(started), QStringList(othersStartedByHost, QStringLiteral("host")));
}

PLM_TEST_MAIN(TrustTwoAccountsTest)
#include "tst_trust_two_accounts.moc"
