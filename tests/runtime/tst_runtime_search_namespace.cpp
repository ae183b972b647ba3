// The built host's runtime search at the product's own fixed paths: at /opt/homebrew/bin/node
// an old Node.js, or one in a folder others may write; one the engine takes at
// /usr/local/bin/node. The run goes inside a private mount namespace, where a folder of the
// test is laid over /opt and a layer over /usr/local/bin; the real file system is never
// changed. Where the namespace or the mounts are refused, the test reports itself skipped
// with the reason.
#include "FakeProgram.h"
#include "ProgramRun.h"
#include "TestMain.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QVersionNumber>

namespace {

ProgramRun runWithTimeLimit(const QString& program, const QStringList& args)
{
    ProgramOptions options;
    options.timeoutMs = 120000;
    return runProgram(program, args, options);
}

// Inside the namespace: a tmpfs for the layers, the stand-ins copied in, the mounts, then the
// host in place of this shell, with a search path that holds no Node.js.
const char* const kNamespaceScript = R"SH(
T=$1; HOMEBREW_BIN_MODE=$2; shift 2
fail() { echo "mount refused: $*" >&2; exit 97; }
mount -t tmpfs none "$T/layers" || fail tmpfs
mkdir -p "$T/layers/opt/homebrew/bin" "$T/layers/bin" "$T/layers/bin-work"
cp "$T/homebrew-node" "$T/layers/opt/homebrew/bin/node" && cp "$T/new-node" "$T/layers/bin/node"
chmod "$HOMEBREW_BIN_MODE" "$T/layers/opt/homebrew/bin"
mount --bind "$T/layers/opt" /opt || fail /opt
mount -t overlay overlay -o "lowerdir=/usr/local/bin,upperdir=$T/layers/bin,workdir=$T/layers/bin-work" /usr/local/bin || fail /usr/local/bin
export PATH="$T/empty"
exec "$@"
)SH";

} // namespace

class RuntimeSearchNamespaceTest : public QObject
{
    Q_OBJECT

private slots:
    void fixedPaths_data();
    void fixedPaths();
};

void RuntimeSearchNamespaceTest::fixedPaths_data()
{
    QTest::addColumn<bool>("homebrewNodeIsOld");
    QTest::addColumn<QString>("homebrewBinMode");
    QTest::addColumn<QStringList>("homebrewLines");  // %1: the old version, %2: the minimum

    QTest::newRow("an old Node.js at a fixed path is passed over")
        << true << "755"
        << QStringList{QStringLiteral("[RuntimeJS] probe /opt/homebrew/bin/node exit 0 ok true"),
                       QStringLiteral("[RuntimeJS] unsupported version: /opt/homebrew/bin/node %1 (the engine needs %2 or newer)")};
    QTest::newRow("a fixed path in a folder others may write is not started")
        << false << "777"
        << QStringList{QStringLiteral("[RuntimeJS] not probed: /opt/homebrew/bin/node: /opt/homebrew/bin is writable by others")};
}

void RuntimeSearchNamespaceTest::fixedPaths()
{
    QFETCH(bool, homebrewNodeIsOld);
    QFETCH(QString, homebrewBinMode);
    QFETCH(QStringList, homebrewLines);
    if (const QString refusal = privateMountNamespaceRefusal(); !refusal.isEmpty())
        QSKIP(qPrintable(refusal));

    // A version below the build's minimum, and the minimum itself.
    const QVersionNumber minimum = QVersionNumber::fromString(QStringLiteral(PLM_NODE_MIN_VERSION));
    QVERIFY2(minimum.majorVersion() >= 2, PLM_NODE_MIN_VERSION);
    const QString old = QStringLiteral("%1.19.2").arg(minimum.majorVersion() - 2);

    QTemporaryDir t;
    QVERIFY(QDir(t.path()).mkpath(QStringLiteral("layers")) && QDir(t.path()).mkpath(QStringLiteral("empty")));
    FakeProgram::write(t.path(), QStringLiteral("homebrew-node"),
                       homebrewNodeIsOld ? QStringLiteral("echo v") + old : QStringLiteral("echo v" PLM_NODE_MIN_VERSION));
    FakeProgram::write(t.path(), QStringLiteral("new-node"), QStringLiteral("echo v" PLM_NODE_MIN_VERSION));

    const ProgramRun run = runWithTimeLimit(QStringLiteral("unshare"),
                                            {QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"),
                                             QStringLiteral("sh"), QStringLiteral("-c"), QString::fromUtf8(kNamespaceScript),
                                             QStringLiteral("sh"), t.path(), homebrewBinMode, QStringLiteral(PLM_HOST_EXE),
                                             QStringLiteral("runtime")});
    if (run.code() == 97)
        QSKIP(qPrintable(run.errText().trimmed()));
    QCOMPARE(run.code(), 0);
    QCOMPARE(run.outText(), QStringLiteral("/usr/local/bin/node\n"));
    QStringList lines;
    for (const QString& line : run.errText().split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("[RuntimeJS]")))
            lines << line;
    QCOMPARE(lines, homebrewLines.replaceInStrings(QStringLiteral("%1"), old)
                            .replaceInStrings(QStringLiteral("%2"), QStringLiteral(PLM_NODE_MIN_VERSION))
                        << QStringLiteral("[RuntimeJS] probe /usr/local/bin/node exit 0 ok true"));
}

PLM_TEST_MAIN(RuntimeSearchNamespaceTest)
#include "tst_runtime_search_namespace.moc"
