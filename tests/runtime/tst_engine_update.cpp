// The two shell pieces of the engine update script, taken out of the script and run as the
// script runs them: the check with bash, the repair with sh as an unprivileged user (the
// user owns the engine folder; nothing needs root). The check decides whether the engine
// needs repairing: only an engine that runs, succeeds and prints a version without an error
// passes, and its time-out ends everything the engine started. The repair, against a local
// HTTPS server with a certificate made for the run, replaces the engine only when its SHA-256
// matches the release's published list; otherwise the old engine stays and one clear
// sentence explains why, with curl's own reason when a transfer failed. It reads no curl
// configuration file, refuses a redirect to plain HTTP, follows no link planted in the
// folder, gives up on a silent server and leaves no temporary file behind, not even when it
// is stopped by a signal. The programs it names by their macOS paths are at the same paths
// here. The rest of the script needs macOS and is not run here.
#include "LocalHttpServer.h"
#include "ProgramRun.h"
#include "TestCertificate.h"
#include "TestFiles.h"
#include "TestMain.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kScriptPath = QStringLiteral(PLM_SOURCE_DIR "/runtime-plugin/runtimejs/mac/quarn-update.applescript");

// The user the repair runs as: not root, owner of the engine folder.
constexpr uid_t kUser = 65534;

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

// Hands path and everything below it to the user, links themselves included.
bool giveToUser(const QString& path)
{
    QStringList paths{path};
    QDirIterator it(path, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    for (const QString& p : paths) {
        if (::lchown(QFile::encodeName(p).constData(), kUser, kUser) != 0) {
            qWarning("cannot give %s to the user: %s", qPrintable(p), strerror(errno));
            return false;
        }
    }
    return true;
}

// A folder the user may enter and read.
bool openToOthers(const QString& path)
{
    return ::chmod(QFile::encodeName(path).constData(), 0755) == 0;
}

// Whether the process is gone: no longer there, or dead and waiting to be reaped.
bool hasEnded(pid_t pid)
{
    const QByteArray stat = [&] {
        QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    const qsizetype name = stat.lastIndexOf(')');
    if (name < 0 || name + 2 >= stat.size())
        return true;
    const char state = stat.at(name + 2);
    return state == 'Z' || state == 'X';
}

} // namespace

class EngineUpdateTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void check_data();
    void check();
    void checkTimeOutEndsEverythingTheEngineStarted();
    void checkKeepsTheAnswerOfAnEngineThatEndsAtOnce();
    void repair_data();
    void repair();
    void repairFollowsNoLink_data();
    void repairFollowsNoLink();
    void repairGivesUpOnASilentServer_data();
    void repairGivesUpOnASilentServer();
    void repairRefusesAnOversizedAnswer_data();
    void repairRefusesAnOversizedAnswer();
    void repairStoppedBySignalLeavesNothingBehind_data();
    void repairStoppedBySignalLeavesNothingBehind();

private:
    QStringList repairArguments(const QString& release, const QString& engineDir) const;
    ProgramOptions repairOptions(const QString& workingDirectory) const;
    ProgramRun runRepair(const QString& release, const QString& engineDir, ProgramOptions options);

    QString m_check;
    QString m_command;
    QTemporaryDir m_shared;  // the certificate and the user's home, readable by the user
    std::unique_ptr<TestCertificate> m_certificate;
    QString m_userHome;
};

void EngineUpdateTest::initTestCase()
{
    m_check = commandFromScript(QStringLiteral("checkEngineCommand"));
    QVERIFY2(!m_check.isEmpty(), "no checkEngineCommand property in the script");
    m_command = commandFromScript(QStringLiteral("replaceEngineCommand"));
    QVERIFY2(!m_command.isEmpty(), "no replaceEngineCommand property in the script");

    // The user reaches the test's folders through the scratch temporary folder and its parent.
    const QString temp = QDir::tempPath();
    QVERIFY(::chmod(QFile::encodeName(temp).constData(), 0711) == 0);
    QVERIFY(::chmod(QFile::encodeName(QFileInfo(temp).absolutePath()).constData(), 0711) == 0);

    QVERIFY(m_shared.isValid());
    QVERIFY(openToOthers(m_shared.path()));
    m_certificate = std::make_unique<TestCertificate>(m_shared.path());
    QVERIFY2(m_certificate->error().isEmpty(), qPrintable(m_certificate->error()));
    // A configuration file that would send every transfer to a closed port: the repair
    // succeeds only if curl never reads it.
    m_userHome = m_shared.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(m_userHome));
    QVERIFY(openToOthers(m_userHome));
    QVERIFY(TestFiles::write(m_userHome + QStringLiteral("/.curlrc"), "proxy = \"http://127.0.0.1:1\"\n"));
}

void EngineUpdateTest::init()
{
    if (QByteArray(QTest::currentTestFunction()).startsWith("repair") && ::geteuid() != 0)
        QSKIP("the repair runs as another user, which takes root to arrange");
}

QStringList EngineUpdateTest::repairArguments(const QString& release, const QString& engineDir) const
{
    return {QStringLiteral("--reuid=%1").arg(kUser), QStringLiteral("--regid=%1").arg(kUser),
            QStringLiteral("--clear-groups"), QStringLiteral("/bin/sh"), QStringLiteral("-c"), m_command,
            QStringLiteral("sh"), release, engineDir};
}

ProgramOptions EngineUpdateTest::repairOptions(const QString& workingDirectory) const
{
    ProgramOptions options;
    for (const char* name : {"HOME", "CURL_HOME", "XDG_CONFIG_HOME"})
        options.environment.insert(QString::fromLatin1(name), m_userHome);
    options.environment.insert(QStringLiteral("CURL_CA_BUNDLE"), m_certificate->certificatePath());
    options.workingDirectory = workingDirectory;
    return options;
}

ProgramRun EngineUpdateTest::runRepair(const QString& release, const QString& engineDir, ProgramOptions options)
{
    return runProgram(QStringLiteral("setpriv"), repairArguments(release, engineDir), options);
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

    ProgramOptions options;
    options.timeoutMs = 30000;
    const ProgramRun bash =
        runProgram(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), m_check, QStringLiteral("bash"), engineDir}, options);
    QVERIFY2(bash.finished, "the check kept waiting for the engine");
    if (reason.isEmpty()) {
        QCOMPARE(bash.code(), 0);
        QCOMPARE(bash.errText(), QString());
    } else {
        // A failed check leads to the repair, with the reason in the alert.
        QVERIFY(bash.code() != 0);
        QCOMPARE(bash.errText().trimmed(), reason.contains(QLatin1String("%1")) ? reason.arg(engineDir) : reason);
    }
}

void EngineUpdateTest::checkTimeOutEndsEverythingTheEngineStarted()
{
    QTemporaryDir root;
    // A wrapper that never answers, and whose child holds the output open and would outlive it.
    writeExecutable(root.filePath(QStringLiteral("quarn2")), "#!/bin/sh\nsleep 60 &\necho $! >child.pid\nwait\n",
                    kRunnable);

    // The check's time limit made short for the test; the script's own is 30 seconds.
    ProgramOptions options = ProgramOptions::withEnvironment({{QStringLiteral("ENGINE_CHECK_TIME"), QStringLiteral("2")}});
    options.timeoutMs = 30000;
    const ProgramRun bash =
        runProgram(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), m_check, QStringLiteral("bash"), root.path()}, options);
    bool isNumber = false;
    const pid_t child = pid_t(TestFiles::read(root.filePath(QStringLiteral("child.pid"))).trimmed().toInt(&isNumber));
    const auto endChild = qScopeGuard([&] {
        if (isNumber && child > 0 && !hasEnded(child))
            ::kill(child, SIGKILL);
    });
    QVERIFY2(bash.finished, "the check kept waiting for the engine");
    QVERIFY(bash.code() != 0);
    QCOMPARE(bash.errText().trimmed(), QStringLiteral("The engine did not answer within 2 seconds."));
    QVERIFY2(isNumber && child > 0, "the engine did not start its child");
    QTRY_VERIFY2_WITH_TIMEOUT(hasEnded(child), "the engine's child outlived the check", 10000);
}

// An engine that ends at once: the watchdog is then stopped before it has dropped the traps
// it inherited, and bash may report the engine's job as done. Neither may change what the
// check says (the version, and nothing else) or leave a file behind. The windows are short,
// so many checks run side by side to hit them.
void EngineUpdateTest::checkKeepsTheAnswerOfAnEngineThatEndsAtOnce()
{
    QTemporaryDir root;
    writeExecutable(root.filePath(QStringLiteral("quarn2")), "#!/bin/sh\necho 2025.06.30\n", kRunnable);
    const QString temp = root.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(temp));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), temp);

    constexpr int kSideBySide = 8;
    constexpr int kRounds = 20;
    QStringList wrong;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::unique_ptr<QProcess>> checks;
        for (int i = 0; i < kSideBySide; ++i) {
            auto& check = checks.emplace_back(std::make_unique<QProcess>());
            check->setProcessEnvironment(environment);
            check->start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), m_check, QStringLiteral("bash"), root.path()});
        }
        for (auto& check : checks) {
            if (!check->waitForFinished(30000)) {
                check->kill();
                check->waitForFinished();
                QFAIL("the check kept waiting for the engine");
            }
            const QString said = QString::fromUtf8(check->readAllStandardOutput() + check->readAllStandardError()).trimmed();
            if (check->exitCode() != 0 || said != QLatin1String("2025.06.30"))
                wrong << said;
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1 of %2 checks failed a working engine; the first said: %3")
                                             .arg(wrong.size()).arg(kSideBySide * kRounds).arg(wrong.value(0))));
    QCOMPARE(leftInFolder(temp), QStringList());
}

void EngineUpdateTest::repair_data()
{
    const QByteArray release = "new engine\x7f" "ELF release build\n";
    const QByteArray releaseHash = sha256Hex(release);
    // The real lists hold every asset of the release; the engine's line is not the first.
    const QByteArray others = sha256Hex("zip") + "  yt-dlp_macos.zip\n" + sha256Hex("linux") + "  yt-dlp\n";
    const QByteArray goodList = others + releaseHash + "  yt-dlp_macos\n";

    QTest::addColumn<QByteArray>("engine");     // what the server hands out
    QTest::addColumn<int>("engineStatus");
    QTest::addColumn<QByteArray>("sums");
    QTest::addColumn<int>("sumsStatus");
    QTest::addColumn<bool>("oldEngine");        // a quarn2 exists before the repair
    QTest::addColumn<QString>("error");         // "" when the repair succeeds
    QTest::addColumn<QString>("curlSays");      // how curl's reason, on the line after the error, begins
    QTest::addColumn<QString>("redirect");      // "latest" answers with a redirect to the files: "https", "http" or ""
    QTest::addColumn<bool>("folder");           // the engine folder exists before the repair

    QTest::newRow("good list") << release << 200 << goodList << 200 << true << QString() << QString() << QString() << true;
    QTest::newRow("good list, binary marker, no engine yet")
        << release << 200 << (others + releaseHash + " *yt-dlp_macos\n") << 200 << false << QString() << QString()
        << QString() << true;
    QTest::newRow("good list behind redirects")
        << release << 200 << goodList << 200 << true << QString() << QString() << QStringLiteral("https") << true;
    QTest::newRow("no engine folder yet") << release << 200 << goodList << 200 << false << QString() << QString()
                                          << QString() << false;
    QTest::newRow("bad hash") << release << 200 << (others + sha256Hex("tampered") + "  yt-dlp_macos\n") << 200 << true
                              << "The downloaded engine does not match its published checksum." << QString() << QString()
                              << true;
    QTest::newRow("hash of another asset") << release << 200 << (releaseHash + "  yt-dlp_macos.zip\n") << 200 << true
                                           << "The checksum list of the release has no entry for the engine." << QString()
                                           << QString() << true;
    QTest::newRow("missing list") << release << 200 << QByteArray("Not Found") << 404 << true
                                  << "The checksum list of the release could not be downloaded."
                                  << QStringLiteral("curl: (22) ") << QString() << true;
    QTest::newRow("missing engine") << QByteArray("Not Found") << 404 << goodList << 200 << true
                                    << "The engine could not be downloaded." << QStringLiteral("curl: (22) ") << QString()
                                    << true;
    // The plain server has the genuine files: only the refusal keeps them from being fetched.
    QTest::newRow("redirect to plain HTTP") << release << 200 << goodList << 200 << true
                                            << "The engine could not be downloaded." << QStringLiteral("curl: (1) ")
                                            << QStringLiteral("http") << true;
}

void EngineUpdateTest::repair()
{
    QFETCH(QByteArray, engine);
    QFETCH(int, engineStatus);
    QFETCH(QByteArray, sums);
    QFETCH(int, sumsStatus);
    QFETCH(bool, oldEngine);
    QFETCH(QString, error);
    QFETCH(QString, curlSays);
    QFETCH(QString, redirect);
    QFETCH(bool, folder);

    LocalHttpServer server(m_certificate->serverConfiguration());
    LocalHttpServer plain;
    LocalHttpServer& filesServer = redirect == QLatin1String("http") ? plain : server;
    const QString files = redirect.isEmpty() ? QStringLiteral("/rel") : QStringLiteral("/assets");
    if (!redirect.isEmpty()) {
        for (const QString& name : {QStringLiteral("yt-dlp_macos"), QStringLiteral("SHA2-256SUMS")}) {
            LocalHttpServer::Route to;
            to.status = 302;
            to.redirectTo = filesServer.url(files + QLatin1Char('/') + name).toEncoded();
            server.setRoute(QStringLiteral("/rel/") + name, to);
        }
    }
    LocalHttpServer::Route engineRoute;
    engineRoute.status = engineStatus;
    engineRoute.body = engine;
    filesServer.setRoute(files + QStringLiteral("/yt-dlp_macos"), engineRoute);
    LocalHttpServer::Route sumsRoute;
    sumsRoute.status = sumsStatus;
    sumsRoute.body = sums;
    sumsRoute.contentType = "text/plain";
    filesServer.setRoute(files + QStringLiteral("/SHA2-256SUMS"), sumsRoute);

    QTemporaryDir root;
    QVERIFY(openToOthers(root.path()));
    const QString engineDir = root.filePath(QStringLiteral("Corvane Software/Pelmora"));
    if (folder)
        QVERIFY(QDir().mkpath(engineDir));
    const QString quarn2 = engineDir + QStringLiteral("/quarn2");
    const QByteArray old = "#!/bin/sh\necho old engine\n";
    if (oldEngine)
        writeExecutable(quarn2, old, kRunnable);
    QVERIFY(giveToUser(root.path()));

    // Started elsewhere: the repair finds the engine folder by its argument.
    const ProgramRun sh = runRepair(server.url(QStringLiteral("/rel")).toString(), engineDir, repairOptions(root.path()));
    QVERIFY(sh.finished);
    if (redirect == QLatin1String("https"))
        QVERIFY(server.requests().contains(QStringLiteral("/assets/SHA2-256SUMS")));
    QCOMPARE(plain.requests(), QStringList());
    const QStringList alert = sh.errText().trimmed().split(QLatin1Char('\n'));

    if (error.isEmpty()) {
        QCOMPARE(sh.errText(), QString());
        QCOMPARE(sh.exitCode, 0);
        QCOMPARE(TestFiles::read(quarn2), engine);
        // Readable and runnable by everyone: the engine reads itself when it starts.
        QCOMPARE(QFileInfo(quarn2).permissions() & 0x7777,
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser
                     | QFile::ExeUser | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        QCOMPARE(QFileInfo(quarn2).ownerId(), kUser);
    } else {
        QVERIFY(sh.exitCode != 0);
        QCOMPARE(alert.first(), error);
        if (curlSays.isEmpty()) {
            QCOMPARE(alert.size(), 1);
        } else {
            QCOMPARE(alert.size(), 2);
            QVERIFY2(alert.last().startsWith(curlSays), qPrintable(alert.last()));
        }
        QCOMPARE(QFileInfo::exists(quarn2), oldEngine);
        if (oldEngine)
            QCOMPARE(TestFiles::read(quarn2), old);
    }
    // No download, list or error file is left behind either way.
    const QStringList expectedFiles = QFileInfo::exists(quarn2) ? QStringList{QStringLiteral("quarn2")} : QStringList();
    QCOMPARE(leftInFolder(engineDir), expectedFiles);
}

void EngineUpdateTest::repairFollowsNoLink_data()
{
    QTest::addColumn<QString>("link");    // its name in the engine folder
    QTest::addColumn<QString>("target");  // "file" or "folder", both the user's and writable
    QTest::addColumn<bool>("stale");      // older than the hour after which leftovers go

    QTest::newRow("engine is a link to a file") << QStringLiteral("quarn2") << QStringLiteral("file") << false;
    QTest::newRow("engine is a link to a folder") << QStringLiteral("quarn2") << QStringLiteral("folder") << false;
    QTest::newRow("stale download is a link to a file")
        << QStringLiteral("quarn2.download.Ab12Cd") << QStringLiteral("file") << true;
}

void EngineUpdateTest::repairFollowsNoLink()
{
    QFETCH(QString, link);
    QFETCH(QString, target);
    QFETCH(bool, stale);

    const QByteArray release = "new engine\n";
    LocalHttpServer server(m_certificate->serverConfiguration());
    LocalHttpServer::Route engineRoute;
    engineRoute.body = release;
    server.setRoute(QStringLiteral("/rel/yt-dlp_macos"), engineRoute);
    LocalHttpServer::Route sumsRoute;
    sumsRoute.body = sha256Hex(release) + "  yt-dlp_macos\n";
    server.setRoute(QStringLiteral("/rel/SHA2-256SUMS"), sumsRoute);

    QTemporaryDir root;
    QVERIFY(openToOthers(root.path()));
    const QString engineDir = root.filePath(QStringLiteral("Pelmora"));
    QVERIFY(QDir().mkpath(engineDir));
    const QString file = root.filePath(QStringLiteral("notes.txt"));
    const QByteArray notes = "the user's own file\n";
    QVERIFY(TestFiles::write(file, notes));
    const QString folder = root.filePath(QStringLiteral("Shared"));
    QVERIFY(QDir().mkpath(folder));
    const QString linkPath = engineDir + QLatin1Char('/') + link;
    QVERIFY(QFile::link(target == QLatin1String("file") ? file : folder, linkPath));
    if (stale) {
        const timespec twoHoursAgo{::time(nullptr) - 2 * 3600, 0};
        const timespec times[2] = {twoHoursAgo, twoHoursAgo};
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(linkPath).constData(), times, AT_SYMLINK_NOFOLLOW) == 0);
    }
    QVERIFY(giveToUser(root.path()));

    const ProgramRun sh = runRepair(server.url(QStringLiteral("/rel")).toString(), engineDir, repairOptions(root.path()));
    QVERIFY(sh.finished);
    QCOMPARE(sh.errText(), QString());
    QCOMPARE(sh.exitCode, 0);
    const QString quarn2 = engineDir + QStringLiteral("/quarn2");
    QVERIFY2(!QFileInfo(quarn2).isSymLink(), "the engine is still a link");
    QCOMPARE(TestFiles::read(quarn2), release);
    // What the link led to is as it was.
    QCOMPARE(TestFiles::read(file), notes);
    QCOMPARE(leftInFolder(folder), QStringList());
    QCOMPARE(leftInFolder(engineDir), QStringList{QStringLiteral("quarn2")});
}

void EngineUpdateTest::repairGivesUpOnASilentServer_data()
{
    QTest::addColumn<bool>("tls");  // false: the server takes the connection and never answers its greeting
    QTest::newRow("silent from the start") << false;
    QTest::newRow("silent after the headers") << true;
}

void EngineUpdateTest::repairGivesUpOnASilentServer()
{
    QFETCH(bool, tls);

    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    LocalHttpServer server(m_certificate->serverConfiguration());
    LocalHttpServer::Route stalling;
    stalling.body = QByteArray(1024, 'x');
    stalling.stallAfterBytes = 0;
    server.setRoute(QStringLiteral("/rel/yt-dlp_macos"), stalling);
    const QString release =
        tls ? server.url(QStringLiteral("/rel")).toString() : QStringLiteral("https://127.0.0.1:%1/rel").arg(silent.serverPort());

    QTemporaryDir engineDir;
    QVERIFY(openToOthers(engineDir.path()));
    writeExecutable(engineDir.filePath(QStringLiteral("quarn2")), "#!/bin/sh\necho old engine\n", kRunnable);
    QVERIFY(giveToUser(engineDir.path()));

    // The limits made short for the test; the script's own are minutes.
    ProgramOptions options = repairOptions(engineDir.path());
    options.environment.insert(QStringLiteral("ENGINE_STALL_TIME"), QStringLiteral("1"));
    options.environment.insert(QStringLiteral("ENGINE_MAX_TIME"), QStringLiteral("3"));
    options.timeoutMs = 30000;
    const ProgramRun sh = runRepair(release, engineDir.path(), options);
    QVERIFY2(sh.finished, "the repair kept waiting for the silent server");
    QVERIFY(sh.code() != 0);
    const QStringList alert = sh.errText().trimmed().split(QLatin1Char('\n'));
    QCOMPARE(alert.first(), QStringLiteral("The engine could not be downloaded."));
    QCOMPARE(alert.size(), 2);
    QVERIFY2(alert.last().startsWith(QLatin1String("curl: (28) ")), qPrintable(alert.last()));
    QCOMPARE(leftInFolder(engineDir.path()), QStringList{QStringLiteral("quarn2")});
}

// A server (or where it redirects to) that sends more than the download may hold: curl
// stops, the alert quotes it, and nothing takes the engine's place.
void EngineUpdateTest::repairRefusesAnOversizedAnswer_data()
{
    QTest::addColumn<QString>("oversized");   // which download is too big
    QTest::addColumn<QString>("engineLimit"); // ENGINE_MAX_SIZE for the run; "" for the script's own
    QTest::addColumn<bool>("oldEngine");
    QTest::addColumn<QString>("error");

    // The engine's own limit is 256 MiB; made small here so the test need not send that much.
    QTest::newRow("engine over its limit, none before") << "engine" << "4096" << false << "The engine could not be downloaded.";
    QTest::newRow("checksum list over 1 MiB") << "sums" << "" << true
                                              << "The checksum list of the release could not be downloaded.";
}

void EngineUpdateTest::repairRefusesAnOversizedAnswer()
{
    QFETCH(QString, oversized);
    QFETCH(QString, engineLimit);
    QFETCH(bool, oldEngine);
    QFETCH(QString, error);

    const QByteArray release = oversized == QLatin1String("engine") ? QByteArray(4097, 'x') : QByteArray("new engine\n");
    QByteArray sums = sha256Hex(release) + "  yt-dlp_macos\n";
    if (oversized == QLatin1String("sums"))
        sums += QByteArray(1024 * 1024, '#');
    LocalHttpServer server(m_certificate->serverConfiguration());
    LocalHttpServer::Route engineRoute;
    engineRoute.body = release;
    server.setRoute(QStringLiteral("/rel/yt-dlp_macos"), engineRoute);
    LocalHttpServer::Route sumsRoute;
    sumsRoute.body = sums;
    server.setRoute(QStringLiteral("/rel/SHA2-256SUMS"), sumsRoute);

    QTemporaryDir engineDir;
    QVERIFY(openToOthers(engineDir.path()));
    const QString quarn2 = engineDir.filePath(QStringLiteral("quarn2"));
    const QByteArray old = "#!/bin/sh\necho old engine\n";
    if (oldEngine)
        writeExecutable(quarn2, old, kRunnable);
    QVERIFY(giveToUser(engineDir.path()));

    ProgramOptions options = repairOptions(engineDir.path());
    if (!engineLimit.isEmpty())
        options.environment.insert(QStringLiteral("ENGINE_MAX_SIZE"), engineLimit);
    const ProgramRun sh = runRepair(server.url(QStringLiteral("/rel")).toString(), engineDir.path(), options);
    QVERIFY(sh.finished);
    QVERIFY(sh.code() != 0);
    const QStringList alert = sh.errText().trimmed().split(QLatin1Char('\n'));
    QCOMPARE(alert.first(), error);
    QCOMPARE(alert.size(), 2);
    QVERIFY2(alert.last().startsWith(QLatin1String("curl: (63) ")), qPrintable(alert.last()));
    if (oldEngine) {
        QCOMPARE(leftInFolder(engineDir.path()), QStringList{QStringLiteral("quarn2")});
        QCOMPARE(TestFiles::read(quarn2), old);
    } else {
        QCOMPARE(leftInFolder(engineDir.path()), QStringList());
    }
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
    LocalHttpServer server(m_certificate->serverConfiguration());
    LocalHttpServer::Route stalling;
    stalling.body = QByteArray(512 * 1024, 'x');
    stalling.chunkDelayMs = 60000;
    server.setRoute(QStringLiteral("/rel/yt-dlp_macos"), stalling);
    QTemporaryDir engineDir;
    QVERIFY(openToOthers(engineDir.path()));
    const QByteArray old = "#!/bin/sh\necho old engine\n";
    writeExecutable(engineDir.filePath(QStringLiteral("quarn2")), old, kRunnable);
    QVERIFY(giveToUser(engineDir.path()));

    QProcess sh;
    const ProgramOptions options = repairOptions(engineDir.path());
    sh.setProcessEnvironment(options.environment);
    sh.setWorkingDirectory(options.workingDirectory);
    // setpriv becomes the shell, so its process is the shell's.
    sh.start(QStringLiteral("setpriv"), repairArguments(server.url(QStringLiteral("/rel")).toString(), engineDir.path()));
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
