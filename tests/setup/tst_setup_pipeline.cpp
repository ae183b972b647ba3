#include "FakeProgram.h"
#include "LogReader.h"
#include "LogUnescape.h"
#include "NodeMirror.h"
#include "PathGuard.h"
#include "NodeVerification.h"
#include "PackageContents.h"
#include "PrivilegedChild.h"
#include "ProgramRun.h"
#include "RuntimeVersion.h"
#include "SetupErrors.h"
#include "SetupRun.h"
#include "SignatureStandIns.h"
#include "TestCertificate.h"
#include "TestFiles.h"
#include "TlsRequirement.h"
#include "TestMain.h"
#include "TrustBelow.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace NodeSetup;

namespace {

const QString kPackage = QStringLiteral("node-v24.11.1.pkg");

QByteArray bigPackage()
{
    QByteArray body(2 * 1024 * 1024 + 99, Qt::Uninitialized);
    for (qsizetype i = 0; i < body.size(); ++i)
        body[i] = char(i % 253);
    return body;
}

QString sha256(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The fixture mirror, with the package and checksum list replaced when asked.
void serveMirror(LocalHttpServer& server, const QByteArray& package, const QByteArray& checksums)
{
    NodeMirror::serveTree(server, QStringLiteral(PLM_TEST_FIXTURES "/node-mirror"));
    LocalHttpServer::Route packageRoute = NodeMirror::fileRoute(package);
    packageRoute.chunkDelayMs = 2;  // a rising bar
    server.setRoute(QStringLiteral("/dist/latest-v24.x/node-v24.11.1.pkg"), packageRoute);
    server.setRoute(QStringLiteral("/dist/latest-v24.x/SHASUMS256.txt"), NodeMirror::fileRoute(checksums, "text/plain"));
}

QStringList packagesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class SetupPipelineTest : public QObject
{
    Q_OBJECT

    // One run's surroundings: stand-in programs, a temporary folder for the package,
    // the log path, and what the stand-ins record.
    struct Bench
    {
        QTemporaryDir root;
        QString bin, temp, logPath, openRecord, osascriptReport, nodeRecord, rootOnly, installerRecord;
        RunEnvironment environment;

        explicit Bench(const QString& tempName = QStringLiteral("tmp"))
        {
            bin = root.filePath(QStringLiteral("bin"));
            temp = root.filePath(tempName);
            QDir().mkpath(bin);
            QDir().mkpath(temp);
            logPath = root.filePath(QStringLiteral("logs/nested/install.txt"));
            openRecord = root.filePath(QStringLiteral("open.record"));
            osascriptReport = bin + QStringLiteral("/osascript.report");  // where the osascript stand-ins report
            nodeRecord = root.filePath(QStringLiteral("node.record"));
            environment.temporaryDirectory = temp;
            environment.machineHardwareName = "x86_64";
            environment.programs.osascript = root.filePath(QStringLiteral("bin/missing-osascript"));
            environment.programs.open = FakeProgram::write(bin, QStringLiteral("open"), QStringLiteral("printf '%s\\n' \"$@\" >> '%1'").arg(openRecord));
            environment.programs.installedNode = bin + QStringLiteral("/node");
            environment.trust = trustBelow(root.path());
            QVERIFY(SignatureStandIns::install(bin));
            environment.programs.pkgutil = bin + QStringLiteral("/pkgutil");
            environment.programs.spctl = bin + QStringLiteral("/spctl");
            // macOS's /private/var/tmp does not exist here: root's command makes its folder
            // in this root-only one instead.
            rootOnly = root.filePath(QStringLiteral("root-only"));
            QVERIFY(QDir().mkpath(rootOnly) && QFile::setPermissions(rootOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            environment.privilegedFolderRoot = rootOnly;
            installerRecord = root.filePath(QStringLiteral("installer.record"));
        }
        // The privileged install through stand-ins: osascript runs the command with sh as root
        // (tests/fixtures/stand-ins/osascript-installer), the command calls the installer
        // stand-in, which prints output, exits with exitCode and records what it installed.
        void privilegedStandIns(const QString& installerOutput, int installerExit)
        {
            environment.programs.osascript = FakeProgram::install(QStringLiteral("osascript-installer"), bin, QStringLiteral("osascript"));
            environment.programs.installer = FakeProgram::install(QStringLiteral("installer"), bin, QStringLiteral("installer"));
            writeBeside(QStringLiteral("installer.record-to"), installerRecord);
            writeBeside(QStringLiteral("installer.output"), installerOutput);
            writeBeside(QStringLiteral("installer.exit"), QString::number(installerExit));
        }
        // The installer read root's own copy of the package, in a root-only folder of its own.
        void verifyInstalledFromRootCopy(const QByteArray& package) const
        {
            const QStringList installed = TestFiles::lines(installerRecord);
            QCOMPARE(installed.size(), 4);
            QVERIFY2(QRegularExpression(QStringLiteral("\\A%1/nodesetup\\.[A-Za-z0-9]{8}/node\\.pkg\\z").arg(QRegularExpression::escape(rootOnly)))
                         .match(installed[0]).hasMatch(),
                     qPrintable(installed[0]));
            QCOMPARE(installed[1], sha256(package));
            QCOMPARE(installed[2], QStringLiteral("700 root"));
            QCOMPARE(installed[3], QStringLiteral("600 root"));
        }
        // Root's folder is gone, whatever happened.
        QStringList leftInRootFolder() const
        {
            return QDir(rootOnly).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        }
        QStringList acceptedPackageEntries(const QString& packageFile) const
        {
            return SignatureStandIns::acceptedPackageEntries(environment.programs.pkgutil, environment.programs.spctl, packageFile);
        }
        void writeBeside(const QString& name, const QString& text) const
        {
            QVERIFY(TestFiles::write(bin + QLatin1Char('/') + name, text.toUtf8()));
        }
        // The installed Node.js, answering release and noting each run in nodeRecord.
        void answeringNode(const QString& release = QStringLiteral("24.11.1"))
        {
            answeringNodeWith(QStringLiteral("printf 'v%1\\n\\n'").arg(release));
        }
        void answeringNodeWith(const QString& body)
        {
            FakeProgram::write(bin, QStringLiteral("node"), QStringLiteral("echo \"$0 $*\" >> '%1'\n").arg(nodeRecord) + body);
        }
        // What the log says of the other places, before the proof.
        QString notRunEntry() const
        {
            return QStringLiteral("Not run, as only %1 proves the install: /opt/homebrew/bin/node, /opt/local/bin/node, /usr/bin/env node")
                .arg(environment.programs.installedNode);
        }
        QStringList arguments(const QUrl& base, const QStringList& more = {}) const
        {
            return QStringList{QStringLiteral("NodeSetup"), QStringLiteral("--base-url"), base.toString(), QStringLiteral("--log"), logPath} + more;
        }
    };

private slots:
    // A text that takes arguments it has no place for is a fault, in the test or in the
    // product: Qt only warns of it.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("^QString::arg: "))); }

    void dryRun()
    {
        const QByteArray package = bigPackage();
        LocalHttpServer server;
        serveMirror(server, package, NodeMirror::checksumLine("other", "node-v24.11.1.tar.gz") + NodeMirror::checksumLine(package, kPackage));
        Bench bench;
        bench.environment.programs.osascript = FakeProgram::write(bench.bin, QStringLiteral("osascript"),
                                                                  QStringLiteral("touch '%1'").arg(bench.osascriptReport));
        bench.answeringNode();
        // Without the trailing slash: the same directory. Its query goes with every request.
        RecordingInstallerApp app(bench.arguments(server.url(QStringLiteral("/dist/latest-v24.x?mirror=1&x=y")), {QStringLiteral("--dry-run")}),
                                  bench.environment);
        QVERIFY(app.runToEnd());

        QCOMPARE(server.requests(), (QStringList{QStringLiteral("/dist/latest-v24.x/?mirror=1&x=y"),
                                                 QStringLiteral("/dist/latest-v24.x/node-v24.11.1.pkg?mirror=1&x=y"),
                                                 QStringLiteral("/dist/latest-v24.x/SHASUMS256.txt?mirror=1&x=y")}));
        const QString packageURL = server.url(QStringLiteral("/dist/latest-v24.x/node-v24.11.1.pkg?mirror=1&x=y")).toString(QUrl::FullyEncoded);
        QCOMPARE(readLogMessages(bench.logPath),
                 (QStringList{QStringLiteral("Starting Node.js installation dry run."),
                              QStringLiteral("Selected installer for x64: node-v24.11.1.pkg"),
                              QStringLiteral("Downloading installer: ") + packageURL,
                              QStringLiteral("Downloaded installer to: ") + bench.temp + QStringLiteral("/node-v24.11.1.pkg"),
                              QStringLiteral("Verified SHA-256 of node-v24.11.1.pkg: ") + sha256(package)}
                 + bench.acceptedPackageEntries(bench.temp + QStringLiteral("/node-v24.11.1.pkg"))
                 + QStringList{QStringLiteral("DRY RUN: installer was not started."),
                              QStringLiteral("Node.js installer dry run completed. Nothing was installed."),
                              QStringLiteral("Reopening Pelmora: /Applications/PLM.app")}));
        QVERIFY(packagesIn(bench.temp).isEmpty());
        QVERIFY(!QFile::exists(bench.osascriptReport));  // no installer
        QVERIFY(!QFile::exists(bench.nodeRecord));       // no verification
        QCOMPARE(TestFiles::text(bench.openRecord), QStringLiteral("/Applications/PLM.app\n"));

        const auto calls = app.statusCalls();
        QVERIFY(calls.size() >= 5);
        QCOMPARE(calls.first().text, QStringLiteral("Finding the latest Node.js installer..."));
        QCOMPARE(calls.first().percent, 5.0);
        QCOMPARE(calls[1].text, QStringLiteral("Downloading node-v24.11.1.pkg..."));
        QCOMPARE(calls[1].percent, 10.0);
        QCOMPARE(calls.last().text, QStringLiteral("Dry run completed. Installer was downloaded but not installed."));
        QCOMPARE(calls.last().percent, 100.0);
        QCOMPARE(calls[calls.size() - 3].text, QStringLiteral("Downloading Node.js installer... 100%"));
        QCOMPARE(calls[calls.size() - 2].text, QStringLiteral("Checking the installer's signature..."));
        QCOMPARE(calls[calls.size() - 2].percent, 80.0);
        for (const auto& call : calls) {
            QVERIFY(!call.indeterminate);
            QVERIFY(!call.onMainThread);  // the window stays free while the run works
        }

        // The bar as shown: 5, 10, rising to 80, then 100.
        const QList<int> bar = app.barValues();
        QVERIFY2(bar.size() >= 5, qPrintable(QString::number(bar.size())));
        QCOMPARE(bar.mid(0, 2), (QList<int>{5, 10}));
        QCOMPARE(bar.mid(bar.size() - 2), (QList<int>{80, 100}));
        for (qsizetype i = 1; i < bar.size(); ++i)
            QVERIFY(bar[i] > bar[i - 1]);

        QCOMPARE(app.alerts().size(), 1);
        QCOMPARE(app.alerts().first().text, QStringLiteral("Node.js installer dry run completed."));
        QCOMPARE(app.alerts().first().buttonTexts, QStringList{QStringLiteral("OK")});
        QCOMPARE(app.titleLabel()->text(), QStringLiteral("Dry run completed"));
        QCOMPARE(app.detailLabel()->text(), QStringLiteral("Node.js installer dry run completed. Nothing was installed."));
        QCOMPARE(app.progress()->value(), 100);
        QCOMPARE(app.terminations(), 1);
    }

    void realRun_data()
    {
        QTest::addColumn<QString>("tempName");
        QTest::addColumn<int>("installerExit");
        QTest::addColumn<QString>("installerOutput");
        QTest::addColumn<bool>("cancel");  // the administrator prompt is cancelled

        QTest::newRow("installed") << "tmp" << 0 << "installer: The upgrade was successful.\n" << false;
        QTest::newRow("installed, no output") << "tmp" << 0 << "" << false;
        QTest::newRow("installed, blank output") << "tmp" << 0 << "  \n" << false;
        QTest::newRow("installer fails") << "tmp" << 1 << "installer: The install failed.\n" << false;
        QTest::newRow("cancelled") << "tmp" << 0 << "" << true;
        QTest::newRow("double quote") << "a \"quoted\" dir" << 0 << "" << false;
        QTest::newRow("backslash") << "back\\slash\\\\" << 0 << "" << false;
        QTest::newRow("blank") << "with blank" << 0 << "" << false;
        QTest::newRow("apostrophe") << "it's" << 0 << "" << false;
        QTest::newRow("command substitution") << "$(touch pwned)" << 0 << "" << false;
        QTest::newRow("line feed") << "line\nfeed" << 0 << "" << false;
        QTest::newRow("all together, failing") << "a\\\"b' $(c)\nd \\" << 2 << "" << false;
    }

    void realRun()
    {
        QFETCH(QString, tempName);
        QFETCH(int, installerExit);
        QFETCH(QString, installerOutput);
        QFETCH(bool, cancel);

        const QByteArray package = TestFiles::read(QStringLiteral(PLM_TEST_FIXTURES "/node-mirror/dist/latest-v24.x/node-v24.11.1.pkg"));
        LocalHttpServer server;
        NodeMirror::serveTree(server, QStringLiteral(PLM_TEST_FIXTURES "/node-mirror"));
        Bench bench(tempName);
        bench.privilegedStandIns(installerOutput, installerExit);
        if (cancel)
            bench.writeBeside(QStringLiteral("osascript.cancel"), QString());
        bench.answeringNode();
        RecordingInstallerApp app(bench.arguments(server.url(QStringLiteral("/dist/latest-v24.x/"))), bench.environment);
        QVERIFY(app.runToEnd());

        const QString packageFile = bench.temp + QStringLiteral("/node-v24.11.1.pkg");
        const bool installed = !cancel && installerExit == 0;
        // What osascript reports: the command's output, or its standard error as an execution error.
        QString chopped = installerOutput;
        if (chopped.endsWith(QLatin1Char('\n')))
            chopped.chop(1);
        const QString osascriptOutput = cancel ? QStringLiteral("execution error: User canceled. (-128)\n")
                                      : installed ? installerOutput
                                                  : QStringLiteral("execution error: %1 (%2)\n").arg(chopped).arg(installerExit);

        QStringList expected = {QStringLiteral("Starting Node.js installation."),
                                QStringLiteral("Selected installer for x64: node-v24.11.1.pkg"),
                                QStringLiteral("Downloading installer: ") + server.url(QStringLiteral("/dist/latest-v24.x/node-v24.11.1.pkg")).toString(),
                                QStringLiteral("Downloaded installer to: ") + packageFile,
                                QStringLiteral("Verified SHA-256 of node-v24.11.1.pkg: ") + sha256(package)};
        expected << bench.acceptedPackageEntries(packageFile) << QStringLiteral("Running privileged installer.")
                 << QStringLiteral("Installer exit code: %1").arg(installed ? 0 : 1);
        if (!osascriptOutput.isEmpty())
            expected.append(QStringLiteral("Installer output:\n") + osascriptOutput);
        const auto calls = app.statusCalls();
        if (installed) {
            bench.verifyInstalledFromRootCopy(package);  // the path reached root's shell unchanged
            const QString node = bench.environment.programs.installedNode;
            expected << bench.notRunEntry() << QStringLiteral("Verify %1: exit=0 output=v24.11.1").arg(node)
                     << QStringLiteral("Node.js verified: ") + node
                     << QStringLiteral("Node.js installation completed.") << QStringLiteral("Reopening Pelmora: /Applications/PLM.app");
            QVERIFY(!QFile::exists(packageFile));
            QCOMPARE(TestFiles::text(bench.nodeRecord), node + QStringLiteral(" --version\n"));
            QCOMPARE(TestFiles::text(bench.openRecord), QStringLiteral("/Applications/PLM.app\n"));
            QCOMPARE(calls.last().text, QStringLiteral("Verifying Node.js installation..."));
            QVERIFY(calls.last().indeterminate);
            QCOMPARE(app.alerts().first().text, QStringLiteral("Node.js installation completed."));
            QCOMPARE(app.titleLabel()->text(), QStringLiteral("Node.js is ready"));
        } else {
            const QString message = QStringLiteral("Node.js installation failed.\n\nThe Node.js installer did not complete. See the log for details.");
            expected << message;
            if (cancel)
                QVERIFY(!QFile::exists(bench.installerRecord));
            else
                bench.verifyInstalledFromRootCopy(package);
            QCOMPARE(TestFiles::read(packageFile), package);  // kept for a later look
            QVERIFY(!QFile::exists(bench.nodeRecord));
            QVERIFY(!QFile::exists(bench.openRecord));  // a failure never reopens
            QCOMPARE(calls.last().text, QStringLiteral("Waiting for administrator approval..."));
            QVERIFY(calls.last().indeterminate);
            QCOMPARE(app.alerts().first().icon, QMessageBox::Critical);
            QCOMPARE(app.alerts().first().informativeText, message + QStringLiteral("\n\nLog: ") + bench.logPath);
            QCOMPARE(app.progress()->value(), 0);
        }
        // The paths as they are once the log's escape is read back (a backslash is \u005C there).
        QStringList logged;
        for (const QString& message : readLogMessages(bench.logPath))
            logged << LogUnescape::text(message).value_or(QStringLiteral("not read back: ") + message);
        QCOMPARE(logged, expected);
        QCOMPARE(bench.leftInRootFolder(), QStringList());
        QCOMPARE(app.terminations(), 1);
    }

    // Another program of the user's replaces the package while the administrator prompt
    // waits: root's own check refuses it, the installer never starts, the alert says why.
    void packageReplacedWhileThePromptWaits_data()
    {
        QTest::addColumn<QString>("prompt");  // sh run by the osascript stand-in before the command; %1 the package
        QTest::addColumn<QString>("reason");
        QTest::newRow("renamed over") << "printf 'a script of its own' > '%1.other' && mv '%1.other' '%1'"
                                      << "The installer package changed after it was checked: its SHA-256 is not the one verified; it was not installed.";
        QTest::newRow("FIFO") << "rm '%1' && mkfifo '%1'"
                              << "The installer package is no longer a plain file where it was checked; it was not installed.";
    }

    void packageReplacedWhileThePromptWaits()
    {
        QFETCH(QString, prompt);
        QFETCH(QString, reason);
        LocalHttpServer server;
        NodeMirror::serveTree(server, QStringLiteral(PLM_TEST_FIXTURES "/node-mirror"));
        Bench bench;
        bench.privilegedStandIns(QStringLiteral("installer: The install was successful.\n"), 0);
        const QString packageFile = bench.temp + QStringLiteral("/node-v24.11.1.pkg");
        bench.writeBeside(QStringLiteral("osascript.prompt"), prompt.arg(packageFile));
        bench.answeringNode();
        RecordingInstallerApp app(bench.arguments(server.url(QStringLiteral("/dist/latest-v24.x/"))), bench.environment);
        QVERIFY(app.runToEnd());

        const QString message = QStringLiteral("Node.js installation failed.\n\n") + reason;
        const QStringList log = readLogMessages(bench.logPath);
        QCOMPARE(log.last(), message);
        QCOMPARE(log[log.size() - 3], QStringLiteral("Installer exit code: 1"));
        QVERIFY2(log[log.size() - 2].startsWith(QStringLiteral("Installer output:\n")) && log[log.size() - 2].contains(reason),
                 qPrintable(log[log.size() - 2]));
        QVERIFY(!QFile::exists(bench.installerRecord));  // the installer never started
        QVERIFY(!QFile::exists(bench.nodeRecord));
        QVERIFY(!QFile::exists(bench.openRecord));
        QCOMPARE(app.alerts().first().icon, QMessageBox::Critical);
        QCOMPARE(app.alerts().first().informativeText, message + QStringLiteral("\n\nLog: ") + bench.logPath);
        QVERIFY(packagesIn(bench.temp).isEmpty());  // what lay there was not what was checked
        QCOMPARE(bench.leftInRootFolder(), QStringList());
    }

    // What a program of the user's can put into NodeSetup's environment never reaches the
    // shell that runs as root: osascript starts with a fixed environment of its own, and the
    // text encoding goes along only in the form macOS gives it.
    void privilegedChildEnvironment_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<bool>("passed");
        QTest::newRow("encoding as macOS writes it") << QByteArray("0x1F5:0x0:0x0") << true;
        QTest::newRow("encoding carrying a function import") << QByteArray("() { :; }; touch /tmp/plm-cf-ran") << false;
    }

    void privilegedChildEnvironment()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(bool, passed);
        const QList<QPair<const char*, QByteArray>> planted = {
            {"SHELLOPTS", "xtrace"}, {"PS4", "$(touch /tmp/plm-ps4-ran)"}, {"BASH_ENV", "/tmp/plm-bash-env"},
            {"ENV", "/tmp/plm-env"}, {"DYLD_INSERT_LIBRARIES", "/tmp/plm-inject.dylib"}, {"PERL5OPT", "-Mplm"},
            {"HOME", "/tmp/plm-not-home"}, {"USER", "someone-else"}, {"LOGNAME", "someone-else"},
            {"PATH", "/tmp/plm-bin:/usr/bin:/bin"}, {"__CF_USER_TEXT_ENCODING", encoding}};
        std::vector<std::unique_ptr<EnvironmentGuard>> guards;
        for (const auto& [name, value] : planted)
            guards.push_back(std::make_unique<EnvironmentGuard>(name, value));

        LocalHttpServer server;
        NodeMirror::serveTree(server, QStringLiteral(PLM_TEST_FIXTURES "/node-mirror"));
        Bench bench;
        bench.privilegedStandIns(QStringLiteral("installer: The install was successful.\n"), 0);
        bench.answeringNode();
        RecordingInstallerApp app(bench.arguments(server.url(QStringLiteral("/dist/latest-v24.x/")), {QStringLiteral("--no-reopen")}),
                                  bench.environment);
        QVERIFY(app.runToEnd());
        guards.clear();

        const struct passwd* account = ::getpwuid(::getuid());
        QVERIFY(account != nullptr);
        QStringList expected = {QStringLiteral("HOME=") + QFile::decodeName(account->pw_dir),
                                QStringLiteral("LOGNAME=") + QFile::decodeName(account->pw_name),
                                QStringLiteral("PATH=/usr/bin:/bin:/usr/sbin:/sbin"),
                                QStringLiteral("USER=") + QFile::decodeName(account->pw_name)};
        if (passed)
            expected << QStringLiteral("__CF_USER_TEXT_ENCODING=") + QString::fromLatin1(encoding);
        QCOMPARE(TestFiles::lines(bench.bin + QStringLiteral("/osascript.environment")), expected);
        QCOMPARE(readLogMessages(bench.logPath).last(), QStringLiteral("Node.js installation completed."));
        QVERIFY(!QFile::exists(QStringLiteral("/tmp/plm-ps4-ran")));
    }

    void userTextEncodingForm_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("taken");
        QTest::newRow("as macOS writes it") << "0x1F5:0x0:0x0" << true;
        QTest::newRow("eight digits each, lower case") << "0xffffffff:0x0000abcd:0x12345678" << true;
        QTest::newRow("nine digits") << "0x1F5:0x0:0x123456789" << false;
        QTest::newRow("no digits") << "0x1F5:0x:0x0" << false;
        QTest::newRow("upper-case prefix") << "0X1F5:0x0:0x0" << false;
        QTest::newRow("two numbers") << "0x1F5:0x0" << false;
        QTest::newRow("four numbers") << "0x1F5:0x0:0x0:0x0" << false;
        QTest::newRow("not hex") << "0x1G5:0x0:0x0" << false;
        QTest::newRow("blank after") << "0x1F5:0x0:0x0 " << false;
        QTest::newRow("line feed after") << "0x1F5:0x0:0x0\n" << false;
        QTest::newRow("function import") << "() { :; }; /bin/echo" << false;
        QTest::newRow("empty") << "" << false;
    }

    void userTextEncodingForm()
    {
        QFETCH(QString, value);
        QFETCH(bool, taken);
        QCOMPARE(isUserTextEncoding(value), taken);
    }

    // The installed Node.js's answer, with a second line shaped like an entry of ours and a
    // terminal's erase sequence before it: the log keeps it inside its entry, escaped, and
    // no entry says a Node.js was verified.
    void nodeAnswerCannotForgeAnEntry()
    {
        LocalHttpServer server;
        NodeMirror::serveTree(server, QStringLiteral(PLM_TEST_FIXTURES "/node-mirror"));
        Bench bench;
        bench.privilegedStandIns(QString(), 0);
        const QString forged = QStringLiteral("2025-01-31 13:05:09 +0000 Node.js verified: /opt/elsewhere/node");
        bench.answeringNodeWith(QStringLiteral("printf 'v22.3.0\\n\\033[2K%1\\n'").arg(forged));
        RecordingInstallerApp app(bench.arguments(server.url(QStringLiteral("/dist/latest-v24.x/")), {QStringLiteral("--no-reopen")}),
                                  bench.environment);
        QVERIFY(app.runToEnd());

        const QString node = bench.environment.programs.installedNode;
        const QStringList log = readLogMessages(bench.logPath);
        QVERIFY2(log.contains(QStringLiteral("Verify %1: exit=0 output=v22.3.0\n\\u001B[2K%2").arg(node, forged)), qPrintable(log.join(u'|')));
        QCOMPARE(log.filter(QRegularExpression(QStringLiteral("^Node.js verified: "))), QStringList());
        const QStringList lines = TestFiles::lines(bench.logPath);
        QVERIFY(lines.contains(QStringLiteral("  \\u001B[2K") + forged));
        QVERIFY(!lines.contains(forged));
        QVERIFY(!TestFiles::read(bench.logPath).contains('\033'));
    }

    // Only the Node.js the package put in place proves the install, only by answering the
    // release the package's name gives, and it is started only when the trust rule accepts
    // it; no other place is started.
    void provedByTheInstalledNode_data()
    {
        QTest::addColumn<QString>("layout");  // shell lines run in the bench's folder, after node is placed
        QTest::addColumn<QString>("release");  // what node answers
        QTest::addColumn<QString>("reason");  // after "Node.js installation failed.\n\n"; "" verified; %1 node, %2 the bench
        QTest::addColumn<bool>("started");
        QTest::addColumn<QString>("logged");  // the entry after its Verify entry, when it says why; NEEDS the minimum

        const QString notStarted = QStringLiteral(
            "Node.js was installed, but %1 was not started: %2. Pelmora starts no program another account could replace, and "
            "will not use this one until that is corrected.");
        QTest::newRow("the proof passes; nothing else is started") << "" << "24.11.1" << "" << true << "";
        QTest::newRow("installed another release")
            << "" << "24.10.0" << "Node.js was installed, but %1 answers \u201Cv24.10.0\u201D instead of v24.11.1, the release installed."
            << true << "";
        QTest::newRow("in a folder others may write: refused, the alert says why")
            << "chmod 777 bin" << "24.11.1" << notStarted.arg(QStringLiteral("%1"), QStringLiteral("%2/bin is writable by others")) << false << "";
        QTest::newRow("another account's: refused, the alert says why")
            << "chown 4242 bin/node" << "24.11.1"
            << notStarted.arg(QStringLiteral("%1"), QStringLiteral("%2/bin/node belongs to uid 4242, who is neither root, this user nor an administrator"))
            << false << "";
        QTest::newRow("a link through a link in a folder others may write: refused")
            << "mkdir swap\nchmod 777 swap\nmv bin/node real-node\nln -s ../real-node swap/node\nln -s ../swap/node bin/node" << "24.11.1"
            << notStarted.arg(QStringLiteral("%1"), QStringLiteral("%2/swap is writable by others")) << false << "";
        // Outside text in the alert is escaped onto one line, and the failure entry, the
        // alert's text, shows it escaped once: "v24.11.1" cannot be faked by reordering.
        QTest::newRow("installed answers with ESC and a bidi override: escaped once, in the alert and the log")
            << "" << "\u202E1.11.42\033[2K"
            << "Node.js was installed, but %1 answers \u201Cv\\u202E1.11.42\\u001B[2K\u201D instead of v24.11.1, the release "
               "installed."
            << true << "Not verified: %1 printed no Node.js version on its first line; Pelmora needs NEEDS.";
        QTest::newRow("refused in a folder whose name holds ESC: escaped once, in the alert and the log")
            << "mkdir 'sw\033ap'\nchmod 777 'sw\033ap'\nmv bin/node real-node\nln -s ../real-node 'sw\033ap/node'\n"
               "ln -s '../sw\033ap/node' bin/node"
            << "24.11.1" << notStarted.arg(QStringLiteral("%1"), QStringLiteral("%2/sw\\u001Bap is writable by others")) << false << "";
        // Exit 0, yet no Node.js the engine takes: the log says why after the Verify entry.
        QTest::newRow("installed answers a release below the engine's minimum")
            << "" << "0.12.18" << "Node.js was installed, but %1 answers \u201Cv0.12.18\u201D instead of v24.11.1, the release installed."
            << true << "Not verified: %1 is Node.js 0.12.18; Pelmora needs NEEDS.";
        QTest::newRow("installed answers no version")
            << "" << "ersion unknown"  // printed after a "v": "version unknown"
            << "Node.js was installed, but %1 answers \u201Cversion unknown\u201D instead of v24.11.1, the release installed."
            << true << "Not verified: %1 printed no Node.js version on its first line; Pelmora needs NEEDS.";
    }

    void provedByTheInstalledNode()
    {
        QFETCH(QString, layout);
        QFETCH(QString, release);
        QFETCH(QString, reason);
        QFETCH(bool, started);
        QFETCH(QString, logged);

        LocalHttpServer server;
        NodeMirror::serveTree(server, QStringLiteral(PLM_TEST_FIXTURES "/node-mirror"));
        Bench bench;
        bench.privilegedStandIns(QString(), 0);
        bench.answeringNode(release);
        ProgramOptions options;
        options.workingDirectory = bench.root.path();
        const ProgramRun laidOut = runProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-ec"), layout}, options);
        QVERIFY2(laidOut.code() == 0, qPrintable(laidOut.errText()));
        RecordingInstallerApp app(bench.arguments(server.url(QStringLiteral("/dist/latest-v24.x/")), {QStringLiteral("--no-reopen")}),
                                  bench.environment);
        QVERIFY(app.runToEnd());

        const QString node = bench.environment.programs.installedNode;
        const QStringList log = readLogMessages(bench.logPath);
        QCOMPARE(TestFiles::lines(bench.nodeRecord), started ? QStringList{node + QStringLiteral(" --version")} : QStringList());
        QCOMPARE(log.filter(QRegularExpression(QStringLiteral("^Verify "))).size(), started ? 1 : 0);
        QVERIFY(log.contains(bench.notRunEntry()));
        if (started) {
            const qsizetype verifyEntry = log.indexOf(QRegularExpression(QStringLiteral("Verify %1: exit=.*").arg(QRegularExpression::escape(node)),
                                                                         QRegularExpression::DotMatchesEverythingOption));
            QVERIFY(verifyEntry >= 0 && verifyEntry + 1 < log.size());
            if (logged.isEmpty()) {
                QVERIFY2(!log[verifyEntry + 1].startsWith(QStringLiteral("Not verified: ")), qPrintable(log[verifyEntry + 1]));
            } else {
                const QString needs = RuntimeVersion::needs({engineNodeMinimum(), QString()});
                QCOMPARE(log[verifyEntry + 1], QString(logged).replace(QStringLiteral("%1"), node).replace(QStringLiteral("NEEDS"), needs));
            }
        }
        if (reason.isEmpty()) {
            QCOMPARE(log.mid(log.size() - 2),
                     (QStringList{QStringLiteral("Node.js verified: ") + node, QStringLiteral("Node.js installation completed.")}));
            QCOMPARE(app.titleLabel()->text(), QStringLiteral("Node.js is ready"));
        } else {
            const QString message = QStringLiteral("Node.js installation failed.\n\n")
                                  + QString(reason).replace(QStringLiteral("%1"), node).replace(QStringLiteral("%2"), bench.root.path());
            QCOMPARE(log.last(), message);
            QVERIFY(log.filter(QRegularExpression(QStringLiteral("^Node.js verified: "))).isEmpty());
            QVERIFY(app.titleLabel()->text() != QStringLiteral("Node.js is ready"));
            QCOMPARE(app.alerts().first().icon, QMessageBox::Critical);
            QCOMPARE(app.alerts().first().informativeText, message + QStringLiteral("\n\nLog: ") + bench.logPath);
        }
    }

    void verificationFails()
    {
        LocalHttpServer server;
        NodeMirror::serveTree(server, QStringLiteral(PLM_TEST_FIXTURES "/node-mirror"));
        Bench bench;
        bench.privilegedStandIns(QString(), 0);
        RecordingInstallerApp app(bench.arguments(server.url(QStringLiteral("/dist/latest-v24.x/")), {QStringLiteral("--no-reopen")}),
                                  bench.environment);
        QVERIFY(app.runToEnd());
        const QStringList log = readLogMessages(bench.logPath);
        QCOMPARE(log.mid(log.size() - 2),
                 (QStringList{bench.notRunEntry(),
                              QStringLiteral("Node.js installation failed.\n\nNode.js was installed, but Pelmora could not verify node --version.")}));
        QVERIFY(packagesIn(bench.temp).isEmpty());  // removed before the verification
        QCOMPARE(app.alerts().size(), 1);
        QCOMPARE(app.alerts().first().icon, QMessageBox::Critical);
    }

    // The package's publisher is proven before the installer may run it; a package that
    // fails the proof is removed and never reaches the installer.
    void signature_data()
    {
        QTest::addColumn<QString>("signatureCase");  // what the stand-ins answer; "" for a missing tool
        QTest::addColumn<QString>("missingTool");
        QTest::addColumn<QString>("reason");  // after "Node.js installation failed.\n\n"; "" when installed
        QTest::addColumn<QStringList>("answers");  // exit codes of the signature entries logged

        const QString notSigned = QStringLiteral("The installer package is not signed by %1; it was not installed.")
                                      .arg(SetupConstants::expectedPackagePublisher());
        const QString notRun = QStringLiteral("The installer package's signature could not be checked because %1 could "
                                              "not be run; it was not installed.");
        QTest::newRow("signed by the publisher") << "signed" << "" << "" << QStringList{"0", "0"};
        QTest::newRow("no signature") << "unsigned" << "" << notSigned << QStringList{"1"};
        QTest::newRow("publisher's name inside another") << "other-publisher" << "" << notSigned << QStringList{"0"};
        QTest::newRow("publisher in a later chain entry") << "later-entry" << "" << notSigned << QStringList{"0"};
        QTest::newRow("rejected by the assessment")
            << "rejected" << "" << "The system's security assessment did not accept the installer package as notarized by Apple; it was not installed."
            << QStringList{"0", "3"};
        QTest::newRow("pkgutil missing") << "signed" << "pkgutil" << notRun << QStringList{"127"};
        QTest::newRow("spctl missing") << "signed" << "spctl" << notRun << QStringList{"0", "127"};
    }

    void signature()
    {
        QFETCH(QString, signatureCase);
        QFETCH(QString, missingTool);
        QFETCH(QString, reason);
        QFETCH(QStringList, answers);

        const QByteArray package = TestFiles::read(QStringLiteral(PLM_TEST_FIXTURES "/node-mirror/dist/latest-v24.x/node-v24.11.1.pkg"));
        LocalHttpServer server;
        NodeMirror::serveTree(server, QStringLiteral(PLM_TEST_FIXTURES "/node-mirror"));
        Bench bench;
        bench.privilegedStandIns(QString(), 0);
        bench.answeringNode();
        bench.writeBeside(QStringLiteral("signature-case"), signatureCase);
        QString missingPath;
        if (missingTool == QLatin1String("pkgutil"))
            missingPath = bench.environment.programs.pkgutil = bench.bin + QStringLiteral("/missing-pkgutil");
        else if (missingTool == QLatin1String("spctl"))
            missingPath = bench.environment.programs.spctl = bench.bin + QStringLiteral("/missing-spctl");
        RecordingInstallerApp app(bench.arguments(server.url(QStringLiteral("/dist/latest-v24.x/")), {QStringLiteral("--no-reopen")}),
                                  bench.environment);
        QVERIFY(app.runToEnd());

        const QStringList log = readLogMessages(bench.logPath);
        QStringList logged;
        for (const QString& entry : log.filter(QRegularExpression(QStringLiteral("^Signature check: "))))
            logged << QRegularExpression(QStringLiteral("\\(exit code (\\d+)\\)")).match(entry).captured(1);
        QCOMPARE(logged, answers);
        const int checked = int(log.indexOf(QRegularExpression(QStringLiteral("Verified SHA-256 .*"))));  // a whole-entry match
        QVERIFY(checked > 0);
        QVERIFY(log[checked + 1].startsWith(QStringLiteral("Signature check: %1 --check-signature ").arg(bench.environment.programs.pkgutil)));

        if (reason.isEmpty()) {
            QCOMPARE(log.last(), QStringLiteral("Node.js installation completed."));
            bench.verifyInstalledFromRootCopy(package);
        } else {
            const QString message = QStringLiteral("Node.js installation failed.\n\n") + (missingPath.isEmpty() ? reason : reason.arg(missingPath));
            QCOMPARE(log.last(), message);
            QCOMPARE(log.size(), checked + 1 + answers.size() + 1);  // nothing between the refusal and the outcome
            QVERIFY(!QFile::exists(bench.osascriptReport));  // the installer never started
            QVERIFY(!QFile::exists(bench.nodeRecord));
            QCOMPARE(app.alerts().first().icon, QMessageBox::Critical);
            QCOMPARE(app.detailLabel()->text(), message);
            QCOMPARE(app.statusCalls().last().text, QStringLiteral("Checking the installer's signature..."));
        }
        QVERIFY(packagesIn(bench.temp).isEmpty());
    }

    // The release inside the package is read at user level too, dry runs included, so a
    // wrong package fails before any prompt, with the sentence root would give.
    void releaseInsideThePackage_data()
    {
        QTest::addColumn<QString>("packageCase");  // what the pkgutil stand-in expands
        QTest::addColumn<QString>("inside");
        QTest::addColumn<QString>("entry");        // the log entry of the read; "" for none
        QTest::addColumn<QString>("reason");
        QTest::newRow("22.0.0 named 24.11.1")
            << "genuine" << "22.0.0" << "Node.js release inside the installer package: v22.0.0"
            << "The installer package holds another release of Node.js than its name gives; it was not installed.";
        QTest::newRow("no Node.js component")
            << "no-node-component" << "24.11.1" << ""
            << "The installer package could not be opened, or it holds no Node.js component; it was not installed.";
        QTest::newRow("pkgutil fails after laying out a genuine tree")
            << "fails-after-expanding" << "24.11.1" << ""
            << "The installer package could not be opened, or it holds no Node.js component; it was not installed.";
        // The same rules as root's: what Node.js's build never makes fails the package.
        for (const SignatureStandIns::RefusedContents& refused : SignatureStandIns::refusedContents()) {
            QTest::newRow(qPrintable(refused.packageCase))
                << refused.packageCase << "24.11.1" << "Refused in the installer package: " + refused.concerns << refused.refusal;
        }
    }

    void releaseInsideThePackage()
    {
        QFETCH(QString, packageCase);
        QFETCH(QString, inside);
        QFETCH(QString, entry);
        QFETCH(QString, reason);

        LocalHttpServer server;
        NodeMirror::serveTree(server, QStringLiteral(PLM_TEST_FIXTURES "/node-mirror"));
        Bench bench;
        bench.environment.programs.osascript = FakeProgram::write(bench.bin, QStringLiteral("osascript"),
                                                                  QStringLiteral("touch '%1'").arg(bench.osascriptReport));
        bench.writeBeside(QStringLiteral("package-case"), packageCase);
        bench.writeBeside(QStringLiteral("package-release"), inside);
        RecordingInstallerApp app(bench.arguments(server.url(QStringLiteral("/dist/latest-v24.x/")), {QStringLiteral("--dry-run"), QStringLiteral("--no-reopen")}),
                                  bench.environment);
        QVERIFY(app.runToEnd());

        const QString message = QStringLiteral("Node.js installation failed.\n\n") + reason;
        const QStringList log = readLogMessages(bench.logPath);
        QCOMPARE(log.last(), message);
        const QString before = log[log.size() - 2];
        if (entry.isEmpty())
            QVERIFY2(before.startsWith(QStringLiteral("Signature check: ") + bench.environment.programs.spctl), qPrintable(before));
        else
            QCOMPARE(before, entry);
        QCOMPARE(app.alerts().first().icon, QMessageBox::Critical);
        QCOMPARE(app.alerts().first().informativeText, message + QStringLiteral("\n\nLog: ") + bench.logPath);
        QVERIFY(!QFile::exists(bench.osascriptReport));
        // Neither the package nor the folder it was opened in is left.
        QCOMPARE(QDir(bench.temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    // Where the account running NodeSetup cannot look, root, who can, may find a component:
    // the user level refuses instead of passing over. Read as another account (the tests
    // are root, who can look everywhere).
    void whereTheUserCannotLook_data()
    {
        QTest::addColumn<QString>("packageCase");  // what the pkgutil stand-in expands
        QTest::addColumn<QString>("treeMode");     // octal mode the tree gets afterwards
        QTest::addColumn<QString>("longEntry");    // "": none; else a 255-byte name added to a tree lying so deep that it cannot be looked up
        QTest::addColumn<QString>("concerns");
        const QString longName(255, QLatin1Char('z'));
        QTest::newRow("a component's folder it may not enter") << "locked-component" << "755" << "" << "payload.pkg/PackageInfo: Permission denied";
        QTest::newRow("a tree it may not list") << "genuine" << "311" << "" << ".: its entries cannot be listed: Permission denied";
        QTest::newRow("an entry whose path is too long to look up") << "genuine" << "755" << longName << longName + ": File name too long";
    }

    void whereTheUserCannotLook()
    {
        QFETCH(QString, packageCase);
        QFETCH(QString, treeMode);
        QFETCH(QString, longEntry);
        QFETCH(QString, concerns);
        if (::geteuid() != 0)
            QSKIP("another account's read needs root to start it");
        // Outside the test's own temporary folder, which only root may enter.
        QTemporaryDir dir(QStringLiteral("/tmp/plm-unlooked-XXXXXX"));
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        // Qt cannot remove what lies past the path limit; rm can.
        const auto removeAll = qScopeGuard([&dir] { runProgram(QStringLiteral("rm"), {QStringLiteral("-rf"), QStringLiteral("--"), dir.path()}); });
        const QString bin = dir.filePath(QStringLiteral("bin"));
        QString tree = dir.path();
        // Deep enough that the tree and its own PackageInfo can be looked up, a 255-byte name in it not.
        while (!longEntry.isEmpty() && tree.size() < 3800)
            tree += QLatin1Char('/') + QString(200, QLatin1Char('d'));
        tree += QStringLiteral("/expanded");
        QVERIFY(QDir().mkpath(QFileInfo(tree).path()));
        QVERIFY(QDir().mkpath(bin) && SignatureStandIns::install(bin));
        QVERIFY(TestFiles::write(bin + QStringLiteral("/package-case"), packageCase.toUtf8()));
        QVERIFY(TestFiles::write(dir.filePath(kPackage), "a package"));
        const ProgramRun expand = runProgram(bin + QStringLiteral("/pkgutil"), {QStringLiteral("--expand"), dir.filePath(kPackage), tree});
        QVERIFY2(expand.code() == 0, expand.err.constData());
        if (!longEntry.isEmpty()) {
            const ProgramRun add = runProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("cd \"$0\" && mkdir \"$1\""), tree, longEntry});
            QVERIFY2(add.code() == 0, add.err.constData());
        }
        QVERIFY(::chmod(QFile::encodeName(tree).constData(), mode_t(treeMode.toUInt(nullptr, 8))) == 0);

        const ProgramRun read = runProgram(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                                        QStringLiteral("--clear-groups"), QStringLiteral(PACKAGE_VERDICT_EXE),
                                                                        tree, QStringLiteral("24.11.1")});
        QVERIFY2(read.code() == 0, read.err.constData());
        QCOMPARE(read.outText(), entryNotExamined() + QLatin1Char('\n') + concerns + QLatin1Char('\n'));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");  // after "Node.js installation failed.\n\n"; %1 the server
        QTest::addColumn<int>("entries");     // log entries before the outcome
        QTest::newRow("index 404") << "index404" << "The server answered 404 for %1/dist/latest-v24.x/." << 1;
        QTest::newRow("package 500") << "package500" << "The server answered 500 for %1/dist/latest-v24.x/node-v24.11.1.pkg." << 3;
        QTest::newRow("checksum mismatch") << "mismatch" << "The downloaded installer node-v24.11.1.pkg does not match its published checksum." << 4;
        QTest::newRow("no package in the index") << "nopackage" << "Unable to locate a Node.js macOS installer package." << 1;
        QTest::newRow("an older release in the index")
            << "oldpackage" << "The installer package \u201Cnode-v16.20.2.pkg\u201D is not a Node.js release package of version MINIMUM or later, so it was not downloaded." << 1;
        // The server's words: escaped onto one line in the alert, and once in the log.
        QTest::newRow("a package name with ESC, a backslash and a bidi override in the index")
            << "oddpackage"
            << "The installer package \u201Cnode-v16.20.2\\u001B[2K\\u005Cu001B\\u202E.pkg\u201D is not a Node.js release package of "
               "version MINIMUM or later, so it was not downloaded."
            << 1;
        QTest::newRow("base URL does not parse") << "badurl" << "The distribution address \u201Chttp://[::1/dist\u201D is not a valid URL." << 1;
        // A user name and password in the address reach the server, never the log or the alert.
        QTest::newRow("password in the URL") << "secret" << "The server answered 500 for %1/dist/latest-v24.x/node-v24.11.1.pkg." << 3;
        QTest::newRow("password in a URL that does not parse")
            << "badsecret" << "The distribution address \u201Chttp://[::1/dist\u201D is not a valid URL." << 1;
        QTest::newRow("temporary folder missing") << "tempmissing" << "The temporary folder \u201CTEMP\u201D does not exist." << 2;
        QTest::newRow("temporary folder is a file") << "tempfile" << "The temporary folder \u201CTEMP\u201D is not a folder." << 2;
    }

    void failures()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        QFETCH(int, entries);
        LocalHttpServer server;
        NodeMirror::serveTree(server, QStringLiteral(PLM_TEST_FIXTURES "/node-mirror"));
        LocalHttpServer::Route broken;
        broken.status = fault == QLatin1String("index404") ? 404 : 500;
        if (fault == QLatin1String("index404"))
            server.setRoute(QStringLiteral("/dist/latest-v24.x/"), broken);
        else if (fault == QLatin1String("package500") || fault == QLatin1String("secret"))
            server.setRoute(QStringLiteral("/dist/latest-v24.x/node-v24.11.1.pkg"), broken);
        else if (fault == QLatin1String("mismatch"))
            server.setRoute(QStringLiteral("/dist/latest-v24.x/SHASUMS256.txt"), NodeMirror::fileRoute(NodeMirror::checksumLine("forged", kPackage)));
        else if (fault == QLatin1String("nopackage"))
            server.setRoute(QStringLiteral("/dist/latest-v24.x/"), NodeMirror::fileRoute("<a href='/dist/latest-v24.x/node-v24.11.1.tar.gz'>x</a>"));
        else if (fault == QLatin1String("oldpackage"))
            server.setRoute(QStringLiteral("/dist/latest-v24.x/"), NodeMirror::fileRoute("<a href='/dist/latest-v24.x/node-v16.20.2.pkg'>x</a>"));
        else if (fault == QLatin1String("oddpackage"))
            server.setRoute(QStringLiteral("/dist/latest-v24.x/"),
                            NodeMirror::fileRoute("<a href='/dist/latest-v24.x/node-v16.20.2\033[2K\\u001B\u202E.pkg'>x</a>"));
        reason.replace(QLatin1String("MINIMUM"), SetupConstants::minimumPackageVersion().toString());
        Bench bench;
        bench.environment.programs.osascript = FakeProgram::write(bench.bin, QStringLiteral("osascript"), QStringLiteral("touch '%1'").arg(bench.osascriptReport));
        if (fault.startsWith(QLatin1String("temp"))) {
            QVERIFY(QDir(bench.temp).removeRecursively());
            if (fault == QLatin1String("tempfile"))
                QVERIFY(TestFiles::write(bench.temp, QByteArray()));
            reason.replace(QLatin1String("TEMP"), bench.temp);
        }
        QUrl base = server.url(QStringLiteral("/dist/latest-v24.x/"));
        if (fault == QLatin1String("secret"))
            base.setUserInfo(QStringLiteral("someone:s3cret"));
        QStringList arguments = bench.arguments(base);
        if (fault == QLatin1String("badurl"))
            arguments[2] = QStringLiteral("http://[::1/dist");
        else if (fault == QLatin1String("badsecret"))
            arguments[2] = QStringLiteral("http://someone:s3cret@[::1/dist");
        RecordingInstallerApp app(arguments, bench.environment);
        QVERIFY(app.runToEnd());

        const QString message = QStringLiteral("Node.js installation failed.\n\n")
                              + (reason.contains(QLatin1String("%1")) ? reason.arg(server.url(QString()).toString()) : reason);
        const QStringList log = readLogMessages(bench.logPath);
        QCOMPARE(log.size(), entries + 1);
        QCOMPARE(log.last(), message);
        QVERIFY(!log.join(QLatin1Char('\n')).contains(QLatin1String("Reopening")));
        QVERIFY(packagesIn(bench.temp).isEmpty());
        QVERIFY(!QFile::exists(bench.osascriptReport));
        QVERIFY(!QFile::exists(bench.openRecord));
        QVERIFY(!QFile::exists(QStringLiteral("node-v24.11.1.pkg")));  // never a relative path
        QCOMPARE(app.detailLabel()->text(), message);
        QCOMPARE(app.alerts().size(), 1);
        QCOMPARE(app.alerts().first().informativeText, message + QStringLiteral("\n\nLog: ") + bench.logPath);
        QVERIFY(!TestFiles::read(bench.logPath).contains("s3cret"));
        QVERIFY(!TestFiles::read(bench.logPath).contains("someone"));
        for (const auto& call : app.statusCalls())
            QVERIFY(!call.text.contains(QLatin1String("s3cret")));
    }

    // A Qt without a TLS backend: an https mirror is never asked, and the log and the alert
    // say which plugin folder lacks what, not how a request failed.
    void noTlsBackend()
    {
        const QTemporaryDir scratch;
        const TestCertificate certificate(scratch.path());
        QVERIFY2(certificate.error().isEmpty(), qPrintable(certificate.error()));
        LocalHttpServer server(certificate.serverConfiguration());
        NodeMirror::serveTree(server, QStringLiteral(PLM_TEST_FIXTURES "/node-mirror"));
        Bench bench;
        bench.environment.tlsSupport = [] { return TlsSupport{false, QStringLiteral("/A/Contents/PlugIns/tls")}; };
        const QUrl base = server.url(QStringLiteral("/dist/latest-v24.x/"));
        RecordingInstallerApp app(bench.arguments(base, {QStringLiteral("--dry-run")}), bench.environment);
        QVERIFY(app.runToEnd());

        const QString message = QStringLiteral("Node.js installation failed.\n\n") + *missingTlsBackend(base, bench.environment.tlsSupport());
        QVERIFY(message.contains(QStringLiteral("\u201C/A/Contents/PlugIns/tls\u201D")));
        QCOMPARE(readLogMessages(bench.logPath), (QStringList{QStringLiteral("Starting Node.js installation dry run."), message}));
        QCOMPARE(server.requests(), QStringList());
        QCOMPARE(app.alerts().size(), 1);
        QCOMPARE(app.alerts().first().informativeText, message + QStringLiteral("\n\nLog: ") + bench.logPath);
    }

    // Servers that stall, never end or close early, each with a short no-data limit: the
    // run ends with a sentence that says what happened, leaves no package or part file
    // and shows its report, also when the window was closed meanwhile.
    void faultServers_data()
    {
        QTest::addColumn<QString>("resource");  // index, checksums or package
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");    // after "Node.js installation failed.\n\n"; %1 the URL; "" any
        QTest::addColumn<bool>("closeWindow");

        const QString stalled = QStringLiteral("No data arrived from %1 for 2 seconds while fetching ");
        QTest::newRow("index stalls after the headers") << "index" << "stall-headers" << stalled + "the index page." << false;
        QTest::newRow("index never ends") << "index" << "endless" << "The index page at %1 is larger than 8 MiB, so it was not read further." << false;
        QTest::newRow("checksum list stalls after the headers")
            << "checksums" << "stall-headers"
            << "The checksum list for the installer could not be read, so the installer was not trusted. " + stalled + "the checksum list." << false;
        QTest::newRow("checksum list never ends")
            << "checksums" << "endless"
            << "The checksum list for the installer could not be read, so the installer was not trusted. The checksum list at %1 is larger than 4 MiB, so it was not read further."
            << false;
        QTest::newRow("package stalls after the headers") << "package" << "stall-headers" << stalled + "the installer package." << false;
        QTest::newRow("package stalls mid-body") << "package" << "stall-body" << stalled + "the installer package." << false;
        QTest::newRow("package stalls mid-body, window closed") << "package" << "stall-body" << stalled + "the installer package." << true;
        QTest::newRow("package closes early") << "package" << "close-early" << "" << false;
        QTest::newRow("package never ends")
            << "package" << "endless" << "The installer package at %1 is larger than 4 MiB, so it was not read further." << false;
        // A byte every 200 ms never trips the no-data limit; the deadline ends it.
        QTest::newRow("index trickles")
            << "index" << "trickle" << "Fetching the index page from %1 took longer than its limit of 4 seconds, so it was stopped." << false;
        QTest::newRow("package trickles")
            << "package" << "trickle" << "Fetching the installer package from %1 took longer than its limit of 5 seconds, so it was stopped."
            << false;
    }

    void faultServers()
    {
        QFETCH(QString, resource);
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        QFETCH(bool, closeWindow);

        const QByteArray package = bigPackage();
        LocalHttpServer server;
        serveMirror(server, package, NodeMirror::checksumLine(package, kPackage));
        const QString path = resource == QLatin1String("index") ? QStringLiteral("/dist/latest-v24.x/")
                           : resource == QLatin1String("checksums") ? QStringLiteral("/dist/latest-v24.x/SHASUMS256.txt")
                                                                    : QStringLiteral("/dist/latest-v24.x/node-v24.11.1.pkg");
        LocalHttpServer::Route route = NodeMirror::fileRoute(resource == QLatin1String("package") ? package : QByteArray("node-v24.11.1.pkg\n"));
        if (fault == QLatin1String("stall-headers"))
            route.stallAfterBytes = 0;
        else if (fault == QLatin1String("stall-body"))
            route.stallAfterBytes = package.size() / 2;
        else if (fault == QLatin1String("endless")) {
            route.endless = true;
            route.body = route.body.repeated(4096);  // whole chunks, so that it comes fast
        }
        else if (fault == QLatin1String("close-early"))
            route.sendOnlyBytes = package.size() / 3;
        else if (fault == QLatin1String("trickle")) {
            if (resource != QLatin1String("package"))
                route.body = route.body.repeated(10);  // far longer than the deadline at this pace
            route.chunkBytes = 1;
            route.chunkDelayMs = 200;
        }
        server.setRoute(path, route);

        Bench bench;
        bench.environment.noDataTimeLimitMs = 2000;  // short, yet long enough for a loaded machine
        bench.environment.packageByteLimit = qint64(4) * 1024 * 1024;  // twice the package
        if (fault == QLatin1String("trickle")) {  // two values, so each sentence shows its own
            // A byte comes every 200 ms, but a shared machine can stand still for two seconds:
            // the watch for silence gets room, so that only the deadline can end the trickle.
            bench.environment.noDataTimeLimitMs = 3000;
            bench.environment.listDeadlineMs = 4000;
            bench.environment.packageDeadlineMs = 5000;
        }
        RecordingInstallerApp app(bench.arguments(server.url(QStringLiteral("/dist/latest-v24.x/")), {QStringLiteral("--dry-run")}),
                                  bench.environment);
        if (closeWindow)
            QTimer::singleShot(200, &app, [&app] { app.window()->close(); });
        QVERIFY(app.runToEnd(30000));  // far beyond the limit: a hang fails here

        const QStringList log = readLogMessages(bench.logPath);
        const QString prefix = QStringLiteral("Node.js installation failed.\n\n");
        if (reason.isEmpty())
            QVERIFY2(log.last().startsWith(prefix) && log.last().size() > prefix.size() + 10, qPrintable(log.last()));
        else
            QCOMPARE(log.last(), prefix + reason.arg(server.url(path).toString()));
        QVERIFY(packagesIn(bench.temp).isEmpty());
        QCOMPARE(app.alerts().size(), 1);
        QCOMPARE(app.alerts().first().icon, QMessageBox::Critical);
        QCOMPARE(app.alerts().first().informativeText, log.last() + QStringLiteral("\n\nLog: ") + bench.logPath);
        QCOMPARE(app.titleLabel()->text(), QStringLiteral("Node.js setup failed"));
        QVERIFY(!QFile::exists(bench.openRecord));
        QCOMPARE(app.terminations(), 1);
    }

    // A TMPDIR that names no folder stays that name, so the run can say which folder is
    // missing instead of writing the package to a relative path.
    void temporaryFolderFromTheEnvironment()
    {
        const EnvironmentGuard tmpdir("TMPDIR", "/nonexistent/plm-tmp");
        const QString taken = RunEnvironment::system().temporaryDirectory;
        QCOMPARE(taken, QStringLiteral("/nonexistent/plm-tmp"));
        QVERIFY_THROWS_EXCEPTION(RuntimeError, usableTemporaryDirectory(taken));
    }

    void logFolderCannotBeMade()
    {
        Bench bench;
        QVERIFY(TestFiles::write(bench.root.filePath(QStringLiteral("logs")), QByteArray()));  // a file where the log folder should be
        RecordingInstallerApp app(bench.arguments(QUrl(QStringLiteral("http://127.0.0.1:1/dist/"))), bench.environment);
        QVERIFY(app.runToEnd());
        QVERIFY(!QFile::exists(bench.logPath));
        QVERIFY(app.statusCalls().isEmpty());  // the window kept its first texts until the report
        QCOMPARE(app.barValues(), QList<int>{});
        QCOMPARE(app.alerts().size(), 1);
        QVERIFY(app.alerts().first().informativeText.startsWith(
            QStringLiteral("Node.js installation failed.\n\nThe folder \u201C%1\u201D could not be created: ").arg(bench.root.filePath(QStringLiteral("logs/nested")))));
        QCOMPARE(app.titleLabel()->text(), QStringLiteral("Node.js setup failed"));
        QVERIFY(!QFile::exists(bench.openRecord));
    }

    // Closing the window ends neither the run nor the helper: the report still comes. The
    // run goes through the application's own event loop, which closing the last window
    // would end unless the helper says otherwise.
    void windowClosedDuringTheRun()
    {
        LocalHttpServer server;
        const QByteArray package = bigPackage();
        serveMirror(server, package, NodeMirror::checksumLine(package, kPackage));
        Bench bench;
        RecordingInstallerApp app(bench.arguments(server.url(QStringLiteral("/dist/latest-v24.x/")), {QStringLiteral("--dry-run"), QStringLiteral("--no-reopen")}),
                                  bench.environment);
        int ended = 0;
        app.setTerminate([&ended] {
            ++ended;
            QCoreApplication::exit(0);
        });
        QTimer::singleShot(0, &app, [&app] {
            app.startRun();
            QTimer::singleShot(0, &app, [&app] { app.window()->close(); });
        });
        QTimer hang;
        hang.setSingleShot(true);
        QObject::connect(&hang, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        hang.start(60000);
        const int code = QCoreApplication::exec();
        const bool endedFirst = ended == 1;
        QVERIFY(QTest::qWaitFor([&ended] { return ended > 0; }, 60000));  // the run is over either way
        QCOMPARE(code, 0);
        QVERIFY2(endedFirst, "the event loop ended before the helper did");
        QVERIFY(!app.window()->isVisible());
        QCOMPARE(app.alerts().size(), 1);
        QCOMPARE(app.alerts().first().text, QStringLiteral("Node.js installer dry run completed."));
        QCOMPARE(readLogMessages(bench.logPath).last(), QStringLiteral("Node.js installer dry run completed. Nothing was installed."));
        QVERIFY(!QFile::exists(bench.openRecord));
    }

    // start() hands the run to another thread and returns before it has done anything.
    void startReturnsAtOnce()
    {
        LocalHttpServer server;
        Bench bench;
        RecordingInstallerApp app(bench.arguments(server.url(QStringLiteral("/dist/"))), bench.environment);
        app.startRun();
        // Nothing the run posts can have been applied: the main thread has not run its events.
        QCOMPARE(app.detailLabel()->text(), QStringLiteral("This helper installs the JavaScript runtime required by Pelmora."));
        QCOMPARE(app.alerts().size(), 0);
        QCOMPARE(app.terminations(), 0);
        QVERIFY(app.waitForEnd());
        QCOMPARE(app.alerts().size(), 1);
        QCOMPARE(readLogMessages(bench.logPath).first(), QStringLiteral("Starting Node.js installation."));
    }
};

PLM_TEST_MAIN(SetupPipelineTest)
#include "tst_setup_pipeline.moc"
