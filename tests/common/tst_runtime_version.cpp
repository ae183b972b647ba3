// Reading a runtime's "--version" answer as the engine does, and judging it against the
// engine's window. The windows here are the engine's of 2026-06-09, written out, so the
// verdicts do not move with the build's settings.
#include "TestMain.h"

#include "RuntimeVersion.h"

#include <QTest>

using RuntimeVersion::Kind;
using RuntimeVersion::Verdict;

namespace {

// The first text is the minimum and the second the ceiling, and both belong to the window. An
// empty ceiling means none: a Node of 24 is expected inside, while Bun ends at 1.3.14.
RuntimeVersion::Window windowOf(Kind kind)
{
    switch (kind) {
    case Kind::Node: return {QStringLiteral("22.0.0"), QString()};
    case Kind::Deno: return {QStringLiteral("2.3.0"), QString()};
    case Kind::Bun: return {QStringLiteral("1.2.11"), QStringLiteral("1.3.14")};
    }
    return {};
}

} // namespace

// Lets both enums be columns of the test tables; the macros have to stand outside any namespace.
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Verdict)

class RuntimeVersionTest : public QObject
{
    Q_OBJECT

private slots:
    void firstLines_data();
    void firstLines();
    void partsCompareAsTheEngineDoes_data();
    void partsCompareAsTheEngineDoes();
    void folderNamesThatStartAVersion_data();
    void folderNamesThatStartAVersion();
};

// A row holds the raw answer, the version expected from it and the verdict. In the row past the
// byte limit, "v21." takes 4 of the 256 bytes, which leaves room for 252 of the 300 nines.
void RuntimeVersionTest::firstLines_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("version");  // "" for unknown
    QTest::addColumn<Verdict>("verdict");

    // The runtimes' own answers.
    QTest::newRow("node 21.7.3") << Kind::Node << QByteArray("v21.7.3\n") << "21.7.3" << Verdict::Below;
    // Equal to the minimum, which is still inside.
    QTest::newRow("node 22.0.0") << Kind::Node << QByteArray("v22.0.0\n") << "22.0.0" << Verdict::Inside;
    QTest::newRow("node release candidate") << Kind::Node << QByteArray("v24.0.0-rc.1\n") << "24.0.0-rc.1" << Verdict::Inside;
    // The second line holds a good version, but the first decides, and it does not start with a
    // version.
    QTest::newRow("node with a warning first")
        << Kind::Node
        << QByteArray("(node:4711) Warning: NODE_OPTIONS is ignored in this build\nv24.11.1\n") << "" << Verdict::Unknown;
    QTest::newRow("node empty") << Kind::Node << QByteArray() << "" << Verdict::Unknown;
    // The carriage return must not end up in the version, or its last part would no longer be a
    // number.
    QTest::newRow("node line end of a CR LF") << Kind::Node << QByteArray("v22.1.0\r\n") << "22.1.0" << Verdict::Inside;
    QTest::newRow("node without its v") << Kind::Node << QByteArray("22.1.0\n") << "" << Verdict::Unknown;
    // The leading "v" alone is not enough; a digit has to follow it.
    QTest::newRow("node v and no number") << Kind::Node << QByteArray("vendor build\n") << "" << Verdict::Unknown;
    // Only the first 256 bytes are looked at, even of a version that runs on.
    QTest::newRow("node first line past the byte limit")
        << Kind::Node << "v21." + QByteArray(300, '9') + "\n" << "21." + QString(252, QLatin1Char('9')) << Verdict::Below;
    // The version is the word after "deno". The numbers of v8 and typescript stand on later lines
    // and play no part.
    QTest::newRow("deno 2.2.15")
        << Kind::Deno << QByteArray("deno 2.2.15 (stable, release, x86_64-apple-darwin)\nv8 13.5.212.10-rusty\ntypescript 5.7.3\n")
        << "2.2.15" << Verdict::Below;
    QTest::newRow("deno 2.3.1")
        << Kind::Deno << QByteArray("deno 2.3.1 (stable, release, x86_64-apple-darwin)\nv8 13.6.233.8-rusty\ntypescript 5.8.3\n")
        << "2.3.1" << Verdict::Inside;
    // "0+abc1234" is no number and ranks below the 0 of the minimum 2.3.0, so this build falls
    // just short.
    QTest::newRow("deno canary of 2.3.0")
        << Kind::Deno << QByteArray("deno 2.3.0+abc1234 (canary, release, x86_64-apple-darwin)\n") << "2.3.0+abc1234"
        << Verdict::Below;
    QTest::newRow("deno answer from a node") << Kind::Deno << QByteArray("v24.11.1\n") << "" << Verdict::Unknown;
    // Bun prints the bare number. As numbers 10 is below 11, so this is the last patch under the
    // minimum.
    QTest::newRow("bun 1.2.10") << Kind::Bun << QByteArray("1.2.10\n") << "1.2.10" << Verdict::Below;
    QTest::newRow("bun 1.2.11") << Kind::Bun << QByteArray("1.2.11\n") << "1.2.11" << Verdict::Inside;
    QTest::newRow("bun 1.3.14") << Kind::Bun << QByteArray("1.3.14\n") << "1.3.14" << Verdict::Inside;
    QTest::newRow("bun 1.4.0") << Kind::Bun << QByteArray("1.4.0\n") << "1.4.0" << Verdict::Above;
    // The text starts like the ceiling 1.3.14 and goes on, and a longer version ranks above its
    // own start.
    QTest::newRow("bun canary past the ceiling") << Kind::Bun << QByteArray("1.3.14-canary.1+0a1b2c\n") << "1.3.14-canary.1+0a1b2c"
                                                 << Verdict::Above;
}

// Judges against windowOf and not the engine's current window, which keeps the verdicts in the
// table fixed.
void RuntimeVersionTest::firstLines()
{
    QFETCH(Kind, kind);
    QFETCH(QByteArray, answer);
    QFETCH(QString, version);
    QFETCH(Verdict, verdict);

    const RuntimeVersion::Version read = RuntimeVersion::read(kind, answer);
    QCOMPARE(read.text, version);
    // A version counts as known exactly when its text is not empty, so an unknown one must leave
    // no partial text behind.
    QCOMPARE(read.known(), !version.isEmpty());
    QCOMPARE(RuntimeVersion::judge(read, windowOf(kind)), verdict);
}

void RuntimeVersionTest::partsCompareAsTheEngineDoes_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order");

    QTest::newRow("a canary is below its release") << "2.3.0+abc1234" << "2.3.0" << -1;
    // The opposite of the canary above: the release is a complete start of this version, so the
    // extra parts place it higher.
    QTest::newRow("a release candidate is above the release") << "24.0.0-rc.1" << "24.0.0" << 1;
    QTest::newRow("numbers, not text") << "22.10.0" << "22.9.0" << 1;
    // No zeros are filled in for missing parts, so "22" and "22.0.0" are not equal.
    QTest::newRow("a shorter start is below") << "22" << "22.0.0" << -1;
    QTest::newRow("equal") << "1.3.14" << "1.3.14" << 0;
    // The empty middle part is not read as 0; it ranks below the 0 on the other side.
    QTest::newRow("an empty part is no number") << "22..1" << "22.0.1" << -1;
    // The first part exceeds 64 bits. It must neither wrap round nor count as no number, since
    // either could place it below 22.
    QTest::newRow("a number too long to hold") << "99999999999999999999999.0" << "22.0.0" << 1;
}

void RuntimeVersionTest::partsCompareAsTheEngineDoes()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    QCOMPARE(RuntimeVersion::compare(RuntimeVersion::partsOf(a), RuntimeVersion::partsOf(b)), order);
    // Swapping the sides must give the exact opposite, so the result has to be -1, 0 or 1 and not
    // just carry the right sign.
    QCOMPARE(RuntimeVersion::compare(RuntimeVersion::partsOf(b), RuntimeVersion::partsOf(a)), -order);
}

// A folder name may give only the start of a version, so the question is whether some version
// beginning that way can lie in the window.
void RuntimeVersionTest::folderNamesThatStartAVersion_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("mayBeInside");

    QTest::newRow("node@20") << Kind::Node << "20" << false;
    QTest::newRow("node@21, one below the minimum's") << Kind::Node << "21" << false;
    // Compared as a full version, "22" would rank below 22.0.0 and be dropped; as a start it can
    // still become 22.0.0.
    QTest::newRow("node@22: 22.x may be 22.0.0 or newer") << Kind::Node << "22" << true;
    // Whatever follows 21.99, the first part stays 21 and below 22.
    QTest::newRow("node 21.99") << Kind::Node << "21.99" << false;
    QTest::newRow("node 22.11.0") << Kind::Node << "22.11.0" << true;
    // The start covers versions on both sides of the ceiling, such as 1.3.0 and 1.3.15; one
    // possible version inside is enough.
    QTest::newRow("bun 1.3 reaches 1.3.14") << Kind::Bun << "1.3" << true;
    QTest::newRow("bun 1.4 is past the ceiling") << Kind::Bun << "1.4" << false;
    // Here the minimum cuts through: 1.2.10 would be too old, but 1.2.11 starts with 1.2 as well.
    QTest::newRow("bun 1.2 reaches 1.2.11") << Kind::Bun << "1.2" << true;
    QTest::newRow("bun 1.1") << Kind::Bun << "1.1" << false;
    // A name without a number cannot be the start of any version in the window, so the answer is
    // no and not "perhaps".
    QTest::newRow("a name that is no number") << Kind::Node << "lts" << false;
}

void RuntimeVersionTest::folderNamesThatStartAVersion()
{
    QFETCH(Kind, kind);
    QFETCH(QString, start);
    QFETCH(bool, mayBeInside);
    QCOMPARE(RuntimeVersion::prefixMayBeInside(RuntimeVersion::partsOf(start), windowOf(kind)), mayBeInside);
}

PLM_TEST_MAIN(RuntimeVersionTest)
#include "tst_runtime_version.moc"
