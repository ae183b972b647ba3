// The two shell pieces of the engine update script, taken out of the script and run with sh.
// The check decides whether the engine needs repairing: only an engine that runs, succeeds
// and prints a version without an error passes. The repair, against a local server,
// replaces the engine only when its SHA-256 matches the release's published list;
// otherwise the old engine stays and one clear sentence explains why. It gives up on a
// silent server and leaves no temporary file behind, not even when it is stopped by a
// signal. The rest of the script needs macOS and is not run here.
#include "LocalHttpServer.h"
#include "ProgramRun.h"
#include "TestFiles.h"
#include "TestMain.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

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

// The shell text of one of the script's string properties.
QString commandFromScript(const QString& name)
{
    const QString script = QString::fromUtf8(TestFiles::read(kScriptPath));
    const QRegularExpression property(
        QStringLiteral("^property %1 : \"((?:[^\"\\\\]|\\\\.)*)\"").arg(name),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = property.match(script);
    return match.hasMatch() ? unescapeAppleScript(match.captured(1)) : QString();
}

QStringList leftInFolder(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden);
}

void writeExecutable(const QString& path, const QByteArray& content, QFile::Permissions permissions)
{
    QVERIFY(TestFiles::write(path, content));
    QVERIFY(QFile::setPermissions(path, permissions));
}

const QFile::Permissions kRunnable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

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
    void check_data();
    void check();
    void repair_data();
    void repair();
    void repairGivesUpOnASilentServer();
    void repairStoppedBySignalLeavesNothingBehind_data();
    void repairStoppedBySignalLeavesNothingBehind();

private:
    ProgramRun runRepair(const QString& release, const QString& engineDir, const ProgramOptions& options = {});

    QString m_check;
    QString m_command;
};

void EngineUpdateTest::initTestCase()
{
    m_check = commandFromScript(QStringLiteral("checkEngineCommand"));
    QVERIFY2(!m_check.isEmpty(), "no checkEngineCommand property in the script");
    m_command = commandFromScript(QStringLiteral("replaceEngineCommand"));
    QVERIFY2(!m_command.isEmpty(), "no replaceEngineCommand property in the script");
}

ProgramRun EngineUpdateTest::runRepair(const QString& release, const QString& engineDir, const ProgramOptions& options)
{
    return runProgram(QStringLiteral("sh"), {QStringLiteral("-c"), m_command, QStringLiteral("sh"), release, engineDir},
                      options);
}

void EngineUpdateTest::check_data()
{
    QTest::addColumn<QByteArray>("engine");  // the engine's script; "" for no engine
    QTest::addColumn<bool>("executable");
    QTest::addColumn<bool>("folder");        // the engine folder exists
    QTest::addColumn<QString>("reason");     // what the alert will quote; "" when the engine works

    QTest::newRow("working engine") << QByteArray("echo 2025.06.30\n") << true << true << QString();
    QTest::newRow("version output with an error in small letters")
        << QByteArray("echo 'error: this build is out of date'\n") << true << true
        << "error: this build is out of date";
    QTest::newRow("no engine") << QByteArray() << true << true << "The engine quarn2 is missing.";
    QTest::newRow("engine that is not executable")
        << QByteArray("echo 2025.06.30\n") << false << true << "The engine quarn2 cannot be run: it is not an executable file.";
    QTest::newRow("exit 1 without output")
        << QByteArray("exit 1\n") << true << true << "The engine failed with exit status 1.";
    QTest::newRow("exit 2 with a version")
        << QByteArray("echo 2025.06.30\nexit 2\n") << true << true << "The engine failed with exit status 2.\n2025.06.30";
    QTest::newRow("success without output") << QByteArray("exit 0\n") << true << true << "The engine printed no version.";
    QTest::newRow("no engine folder") << QByteArray() << true << false << "The engine folder %1 does not exist.";
    // A wrapper whose child keeps the output open: the check still ends at its time limit.
    QTest::newRow("engine that never answers")
        << QByteArray("sleep 10 &\nwait\n") << true << true << "The engine did not answer within 1 seconds.";
}

void EngineUpdateTest::check()
{
    QFETCH(QByteArray, engine);
    QFETCH(bool, executable);
    QFETCH(bool, folder);
    QFETCH(QString, reason);

    QTemporaryDir root;
    const QString engineDir = root.filePath(QStringLiteral("Application Support/Pelmora"));
    if (folder)
        QVERIFY(QDir().mkpath(engineDir));
    if (!engine.isEmpty())
        writeExecutable(engineDir + QStringLiteral("/quarn2"), "#!/bin/sh\n" + engine,
                        executable ? kRunnable : QFile::ReadOwner | QFile::WriteOwner);

    // The check's time limit made short for the test; the script's own is 30 seconds.
    ProgramOptions options = ProgramOptions::withEnvironment({{QStringLiteral("ENGINE_CHECK_TIME"), QStringLiteral("1")}});
    options.timeoutMs = 30000;
    const ProgramRun sh =
        runProgram(QStringLiteral("sh"), {QStringLiteral("-c"), m_check, QStringLiteral("sh"), engineDir}, options);
    QVERIFY2(sh.finished, "the check kept waiting for the engine");
    if (reason.isEmpty()) {
        QCOMPARE(sh.code(), 0);
        QCOMPARE(sh.errText(), QString());
    } else {
        // A failed check leads to the repair, with the reason in the alert.
        QVERIFY(sh.code() != 0);
        QCOMPARE(sh.errText().trimmed(), reason.contains(QLatin1String("%1")) ? reason.arg(engineDir) : reason);
    }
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
    QTest::addColumn<bool>("folder");           // the engine folder exists before the repair

    QTest::newRow("good list") << release << 200 << (others + releaseHash + "  yt-dlp_macos\n") << 200 << true << QString() << false << true;
    QTest::newRow("good list, binary marker, no engine yet")
        << release << 200 << (others + releaseHash + " *yt-dlp_macos\n") << 200 << false << QString() << false << true;
    QTest::newRow("good list behind redirects")
        << release << 200 << (others + releaseHash + "  yt-dlp_macos\n") << 200 << true << QString() << true << true;
    QTest::newRow("bad hash") << release << 200 << (others + sha256Hex("tampered") + "  yt-dlp_macos\n") << 200 << true
                              << "The downloaded engine does not match its published checksum." << false << true;
    QTest::newRow("hash of another asset") << release << 200 << (releaseHash + "  yt-dlp_macos.zip\n") << 200 << true
                                           << "The checksum list of the release has no entry for the engine." << false << true;
    QTest::newRow("missing list") << release << 200 << QByteArray("Not Found") << 404 << true
                                  << "The checksum list of the release could not be downloaded." << false << true;
    QTest::newRow("missing engine") << QByteArray("Not Found") << 404 << (others + releaseHash + "  yt-dlp_macos\n") << 200
                                    << true << "The engine could not be downloaded." << false << true;
    QTest::newRow("no engine folder yet") << release << 200 << (others + releaseHash + "  yt-dlp_macos\n") << 200 << false
                                          << QString() << false << false;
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
    QFETCH(bool, folder);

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

    QTemporaryDir root;
    const QString engineDir = root.filePath(QStringLiteral("Corvane Software/Pelmora"));
    if (folder)
        QVERIFY(QDir().mkpath(engineDir));
    const QString quarn2 = engineDir + QStringLiteral("/quarn2");
    const QByteArray old = "#!/bin/sh\necho old engine\n";
    if (oldEngine)
        writeExecutable(quarn2, old, kRunnable);

    // Started elsewhere: the repair finds the engine folder by its argument.
    ProgramOptions options;
    options.workingDirectory = root.path();
    const ProgramRun sh = runRepair(server.url(QStringLiteral("/rel")).toString(), engineDir, options);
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
    QCOMPARE(leftInFolder(engineDir), expectedFiles);
}

void EngineUpdateTest::repairGivesUpOnASilentServer()
{
    // Takes connections and never says a word.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    QTemporaryDir engineDir;
    writeExecutable(engineDir.filePath(QStringLiteral("quarn2")), "#!/bin/sh\necho old engine\n", kRunnable);

    // The limits made short for the test; the script's own are minutes.
    ProgramOptions options = ProgramOptions::withEnvironment(
        {{QStringLiteral("ENGINE_STALL_TIME"), QStringLiteral("1")}, {QStringLiteral("ENGINE_MAX_TIME"), QStringLiteral("3")}});
    options.timeoutMs = 30000;
    const ProgramRun sh =
        runRepair(QStringLiteral("http://127.0.0.1:%1/rel").arg(silent.serverPort()), engineDir.path(), options);
    QVERIFY2(sh.finished, "the repair kept waiting for the silent server");
    QVERIFY(sh.code() != 0);
    QCOMPARE(sh.errText().trimmed(), QStringLiteral("The engine could not be downloaded."));
    QCOMPARE(leftInFolder(engineDir.path()), QStringList{QStringLiteral("quarn2")});
}

void EngineUpdateTest::repairStoppedBySignalLeavesNothingBehind_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void EngineUpdateTest::repairStoppedBySignalLeavesNothingBehind()
{
    QFETCH(int, signal);

    // The first 64 KiB of the engine, then nothing for a minute.
    LocalHttpServer server;
    LocalHttpServer::Route stalling;
    stalling.body = QByteArray(512 * 1024, 'x');
    stalling.chunkDelayMs = 60000;
    server.setRoute(QStringLiteral("/rel/yt-dlp_macos"), stalling);
    QTemporaryDir engineDir;
    const QByteArray old = "#!/bin/sh\necho old engine\n";
    writeExecutable(engineDir.filePath(QStringLiteral("quarn2")), old, kRunnable);

    QProcess sh;
    sh.start(QStringLiteral("sh"), {QStringLiteral("-c"), m_command, QStringLiteral("sh"),
                                    server.url(QStringLiteral("/rel")).toString(), engineDir.path()});
    QVERIFY(sh.waitForStarted());
    const auto downloadStarted = [&] {
        const QFileInfoList files =
            QDir(engineDir.path()).entryInfoList({QStringLiteral("quarn2.download.*")}, QDir::Files);
        return !files.isEmpty() && files.first().size() > 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(downloadStarted(), 20000);

    // To the shell alone, as when the command running it is stopped.
    QVERIFY(::kill(pid_t(sh.processId()), signal) == 0);
    QVERIFY2(sh.waitForFinished(10000), "the repair went on after the signal");
    QVERIFY(sh.exitStatus() != QProcess::NormalExit || sh.exitCode() != 0);
    QCOMPARE(leftInFolder(engineDir.path()), QStringList{QStringLiteral("quarn2")});
    QCOMPARE(TestFiles::read(engineDir.filePath(QStringLiteral("quarn2"))), old);
}

PLM_TEST_MAIN(EngineUpdateTest)
#include "tst_engine_update.moc"
