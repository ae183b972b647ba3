// The repair step of the engine update script, taken out of the script and run with sh
// against a local server: the download replaces the engine only when its SHA-256 matches
// the release's published list; otherwise the old engine stays and one clear sentence
// explains why. The rest of the script needs macOS and is not run here.
#include "LocalHttpServer.h"
#include "ProgramRun.h"
#include "TestFiles.h"
#include "TestMain.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kScriptPath = QStringLiteral(PLM_SOURCE_DIR "/runtime-plugin/runtimejs/mac/quarn-update.applescript");

// The text of an AppleScript string literal, its escapes undone.
QString unescapeAppleScript(const QString& literal)
{
    QString out;
    for (qsizetype i = 0; i < literal.size(); ++i) {
        QChar c = literal.at(i);
        if (c == QLatin1Char('\\') && i + 1 < literal.size()) {
            c = literal.at(++i);
            if (c == QLatin1Char('n'))
                c = QLatin1Char('\n');
            else if (c == QLatin1Char('t'))
                c = QLatin1Char('\t');
            else if (c == QLatin1Char('r'))
                c = QLatin1Char('\r');
        }
        out += c;
    }
    return out;
}

QString repairCommandFromScript()
{
    const QString script = QString::fromUtf8(TestFiles::read(kScriptPath));
    static const QRegularExpression property(
        QStringLiteral("^property replaceEngineCommand : \"((?:[^\"\\\\]|\\\\.)*)\""),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = property.match(script);
    return match.hasMatch() ? unescapeAppleScript(match.captured(1)) : QString();
}

QByteArray sha256Hex(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

} // namespace

class EngineUpdateTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void repair_data();
    void repair();

private:
    QString m_command;
};

void EngineUpdateTest::initTestCase()
{
    m_command = repairCommandFromScript();
    QVERIFY2(!m_command.isEmpty(), "no replaceEngineCommand property in the script");
}

void EngineUpdateTest::repair_data()
{
    const QByteArray release = "new engine\x7f" "ELF release build\n";
    const QByteArray releaseHash = sha256Hex(release);
    // The real lists hold every asset of the release; the engine's line is not the first.
    const QByteArray others = sha256Hex("zip") + "  yt-dlp_macos.zip\n" + sha256Hex("linux") + "  yt-dlp\n";

    QTest::addColumn<QByteArray>("engine");     // what the server hands out
    QTest::addColumn<int>("engineStatus");
    QTest::addColumn<QByteArray>("sums");
    QTest::addColumn<int>("sumsStatus");
    QTest::addColumn<bool>("oldEngine");        // a quarn2 exists before the repair
    QTest::addColumn<QString>("error");         // "" when the repair succeeds
    QTest::addColumn<bool>("redirected");       // "latest" answers with a redirect to the files

    QTest::newRow("good list") << release << 200 << (others + releaseHash + "  yt-dlp_macos\n") << 200 << true << QString() << false;
    QTest::newRow("good list, binary marker, no engine yet")
        << release << 200 << (others + releaseHash + " *yt-dlp_macos\n") << 200 << false << QString() << false;
    QTest::newRow("good list behind redirects")
        << release << 200 << (others + releaseHash + "  yt-dlp_macos\n") << 200 << true << QString() << true;
    QTest::newRow("bad hash") << release << 200 << (others + sha256Hex("tampered") + "  yt-dlp_macos\n") << 200 << true
                              << "The downloaded engine does not match its published checksum." << false;
    QTest::newRow("hash of another asset") << release << 200 << (releaseHash + "  yt-dlp_macos.zip\n") << 200 << true
                                           << "The checksum list of the release has no entry for the engine." << false;
    QTest::newRow("missing list") << release << 200 << QByteArray("Not Found") << 404 << true
                                  << "The checksum list of the release could not be downloaded." << false;
    QTest::newRow("missing engine") << QByteArray("Not Found") << 404 << (others + releaseHash + "  yt-dlp_macos\n") << 200
                                    << true << "The engine could not be downloaded." << false;
}

void EngineUpdateTest::repair()
{
    QFETCH(QByteArray, engine);
    QFETCH(int, engineStatus);
    QFETCH(QByteArray, sums);
    QFETCH(int, sumsStatus);
    QFETCH(bool, oldEngine);
    QFETCH(QString, error);
    QFETCH(bool, redirected);

    LocalHttpServer server;
    const QString files = redirected ? QStringLiteral("/assets") : QStringLiteral("/rel");
    if (redirected) {
        for (const QString& name : {QStringLiteral("yt-dlp_macos"), QStringLiteral("SHA2-256SUMS")}) {
            LocalHttpServer::Route redirect;
            redirect.status = 302;
            redirect.redirectTo = server.url(files + QLatin1Char('/') + name).toEncoded();
            server.setRoute(QStringLiteral("/rel/") + name, redirect);
        }
    }
    LocalHttpServer::Route engineRoute;
    engineRoute.status = engineStatus;
    engineRoute.body = engine;
    server.setRoute(files + QStringLiteral("/yt-dlp_macos"), engineRoute);
    LocalHttpServer::Route sumsRoute;
    sumsRoute.status = sumsStatus;
    sumsRoute.body = sums;
    sumsRoute.contentType = "text/plain";
    server.setRoute(files + QStringLiteral("/SHA2-256SUMS"), sumsRoute);

    QTemporaryDir engineDir;
    const QString quarn2 = engineDir.filePath(QStringLiteral("quarn2"));
    const QByteArray old = "#!/bin/sh\necho old engine\n";
    if (oldEngine) {
        QVERIFY(TestFiles::write(quarn2, old));
        QVERIFY(QFile::setPermissions(quarn2, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    ProgramOptions options;
    options.workingDirectory = engineDir.path();
    const ProgramRun sh = runProgram(QStringLiteral("sh"), {QStringLiteral("-c"), m_command, QStringLiteral("sh"),
                                                           server.url(QStringLiteral("/rel")).toString()},
                                     options);
    QVERIFY(sh.finished);
    if (redirected)
        QVERIFY(server.requests().contains(QStringLiteral("/assets/SHA2-256SUMS")));
    const QString stderrText = sh.errText().trimmed();

    if (error.isEmpty()) {
        QCOMPARE(stderrText, QString());
        QCOMPARE(sh.exitCode, 0);
        QCOMPARE(TestFiles::read(quarn2), engine);
        // Readable and runnable by everyone: the engine reads itself when it starts.
        QCOMPARE(QFileInfo(quarn2).permissions() & 0x7777,
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser
                     | QFile::ExeUser | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    } else {
        QCOMPARE(stderrText, error);
        QVERIFY(sh.exitCode != 0);
        QCOMPARE(QFileInfo::exists(quarn2), oldEngine);
        if (oldEngine)
            QCOMPARE(TestFiles::read(quarn2), old);
    }
    // No download or list is left behind either way.
    const QStringList expectedFiles = QFileInfo::exists(quarn2) ? QStringList{QStringLiteral("quarn2")} : QStringList();
    QCOMPARE(QDir(engineDir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden),
             expectedFiles);
}

PLM_TEST_MAIN(EngineUpdateTest)
#include "tst_engine_update.moc"
