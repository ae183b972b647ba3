// The built NodeSetup program, started the way /usr/bin/open starts it, against a local
// mirror, on a virtual display and in a private mount namespace where stand-ins sit at the
// product's fixed program paths: a dry run and a real run.
#include "FakeProgram.h"
#include "LocalHttpServer.h"
#include "LogReader.h"
#include "NodeMirror.h"
#include "PackageDiscovery.h"
#include "PrivilegedInstall.h"
#include "ProgramRun.h"
#include "SignatureStandIns.h"
#include "TestCertificate.h"
#include "TestFiles.h"
#include "TlsRequirement.h"
#include "TestMain.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace NodeSetup;

namespace {

const QString kScript = QStringLiteral(PLM_SOURCE_DIR "/scripts/test-tools/nodesetup-xvfb-run.sh");
const QString kWithStandIns = QStringLiteral(PLM_SOURCE_DIR "/scripts/test-tools/with-stand-ins.sh");
const QString kPackage = QStringLiteral("node-v24.11.1.pkg");

QString packageSha()
{
    const QByteArray package = TestFiles::read(QStringLiteral(PLM_TEST_FIXTURES "/node-mirror/dist/latest-v24.x/node-v24.11.1.pkg"));
    return QString::fromLatin1(QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex());
}

} // namespace

class SetupEndToEndTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    LocalHttpServer m_server;

    // Why the program cannot be run as a user would see it here, or "".
    QString missingTools() const
    {
        for (const char* tool : {"xvfb-run", "xdotool", "Xvfb"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                return QStringLiteral("%1 is not installed (Debian packages xvfb and xdotool)").arg(QLatin1String(tool));
        }
        if (const QString refusal = privateMountNamespaceRefusal(); !refusal.isEmpty())
            return refusal + QStringLiteral(", so the fixed program paths cannot be replaced");
        return QString();
    }

    // A stage for scripts/test-tools/with-stand-ins.sh: the signature stand-ins at /usr/sbin.
    QString stage(const QString& name) const
    {
        const QString stage = m_dir.filePath(name);
        if (!QDir().mkpath(stage + QStringLiteral("/usr/sbin")) || !SignatureStandIns::install(stage + QStringLiteral("/usr/sbin")))
            return QString();
        return stage;
    }

    // NodeSetup with these arguments, on a virtual display, with the stand-ins of stage.
    static ProgramRun runNodeSetup(const QString& stage, const QStringList& arguments, const QString& tempDir,
                                   const QString& workingDirectory = QString())
    {
        return run(QStringLiteral("/bin/sh"), QStringList{kWithStandIns, stage, QStringLiteral("/bin/sh"), kScript, QStringLiteral(NODESETUP_EXE)} + arguments,
                   tempDir, workingDirectory);
    }

    // Runs a command with the child's own temporary folder, everything it writes in one stream.
    static ProgramRun run(const QString& program, const QStringList& arguments, const QString& tempDir,
                          const QString& workingDirectory = QString())
    {
        ProgramOptions options = ProgramOptions::withEnvironment({{QStringLiteral("TMPDIR"), tempDir}});
        options.environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        options.channels = QProcess::MergedChannels;
        options.timeoutMs = 180000;
        options.workingDirectory = workingDirectory;
        return runProgram(program, arguments, options);
    }

    QStringList expectedStart(const QString& tempDir, bool dryRun) const
    {
        const QString architecture = architectureWord(machineHardwareName());
        return QStringList{dryRun ? QStringLiteral("Starting Node.js installation dry run.") : QStringLiteral("Starting Node.js installation."),
                QStringLiteral("Selected installer for %1: node-v24.11.1.pkg").arg(architecture),
                QStringLiteral("Downloading installer: ") + m_server.url(QStringLiteral("/dist/latest-v24.x/node-v24.11.1.pkg")).toString(),
                QStringLiteral("Downloaded installer to: ") + tempDir + QStringLiteral("/node-v24.11.1.pkg"),
                QStringLiteral("Verified SHA-256 of node-v24.11.1.pkg: ") + packageSha()}
             + SignatureStandIns::acceptedPackageEntries(QStringLiteral("/usr/sbin/pkgutil"), QStringLiteral("/usr/sbin/spctl"),
                                                tempDir + QLatin1Char('/') + kPackage);
    }

private slots:
    void initTestCase()
    {
        NodeMirror::serveTree(m_server, QStringLiteral(PLM_TEST_FIXTURES "/node-mirror"));
        QVERIFY(QFile::exists(QStringLiteral(NODESETUP_EXE)));
    }

    void dryRunOnAVirtualDisplay()
    {
        const QString missing = missingTools();
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        const QString tempDir = m_dir.filePath(QStringLiteral("dry-tmp"));
        QVERIFY(QDir().mkpath(tempDir));
        const QString stage = this->stage(QStringLiteral("dry-stage"));
        QVERIFY(!stage.isEmpty());
        const QString log = m_dir.filePath(QStringLiteral("dry/logs/install.txt"));
        const ProgramRun result = runNodeSetup(stage,
                                               {QStringLiteral("--dry-run"), QStringLiteral("--no-reopen"), QStringLiteral("--base-url"),
                                                m_server.url(QStringLiteral("/dist/latest-v24.x/")).toString(), QStringLiteral("--log"), log},
                                               tempDir);
        QVERIFY2(result.code() == 0, result.out.constData());
        const QStringList expected = expectedStart(tempDir, true)
                                   + QStringList{QStringLiteral("DRY RUN: installer was not started."),
                                                 QStringLiteral("Node.js installer dry run completed. Nothing was installed.")};
        QCOMPARE(readLogMessages(log), expected);
        QVERIFY(QDir(tempDir).entryList({QStringLiteral("*.pkg")}, QDir::Files).isEmpty());
    }

    // The command line belongs to the helper: an option of Qt's own after "--log" is the
    // log file's name (taken relative to the working folder).
    void aValueThatLooksLikeAQtOption()
    {
        const QString missing = missingTools();
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        const QString work = m_dir.filePath(QStringLiteral("reverse"));
        QVERIFY(QDir().mkpath(work));
        const QString stage = this->stage(QStringLiteral("reverse-stage"));
        QVERIFY(!stage.isEmpty());
        const ProgramRun result = runNodeSetup(stage,
                                               {QStringLiteral("--log"), QStringLiteral("-reverse"), QStringLiteral("--dry-run"),
                                                QStringLiteral("--no-reopen"), QStringLiteral("--base-url"),
                                                m_server.url(QStringLiteral("/dist/latest-v24.x/")).toString()},
                                               work, work);
        QVERIFY2(result.code() == 0, result.out.constData());
        const QStringList messages = readLogMessages(work + QStringLiteral("/-reverse"));
        QVERIFY(!messages.isEmpty());
        QCOMPARE(messages.first(), QStringLiteral("Starting Node.js installation dry run."));
        QCOMPARE(messages.last(), QStringLiteral("Node.js installer dry run completed. Nothing was installed."));
    }

    // A temporary folder on a full disk (a small tmpfs in a private mount namespace): the
    // failure names the package's file and the system's reason, and leaves nothing there.
    void fullDisk()
    {
        const QString missing = missingTools();
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        if (!privateMountNamespaceRefusal().isEmpty())
            QSKIP("unshare -m is not permitted here, so no small disk can be mounted");

        LocalHttpServer server;
        NodeMirror::serveTree(server, QStringLiteral(PLM_TEST_FIXTURES "/node-mirror"));
        const QByteArray package(2 * 1024 * 1024, 'p');  // four times the disk
        server.setRoute(QStringLiteral("/dist/latest-v24.x/node-v24.11.1.pkg"), NodeMirror::fileRoute(package));
        server.setRoute(QStringLiteral("/dist/latest-v24.x/SHASUMS256.txt"),
                        NodeMirror::fileRoute(NodeMirror::checksumLine(package, QStringLiteral("node-v24.11.1.pkg"))));

        const QString tempDir = m_dir.filePath(QStringLiteral("full-tmp"));
        const QString leftOver = m_dir.filePath(QStringLiteral("full-left-over"));
        QVERIFY(QDir().mkpath(tempDir));
        const QString log = m_dir.filePath(QStringLiteral("full/logs/install.txt"));
        const QString inside = QStringLiteral(
            "T=\"$1\"; L=\"$2\"; shift 2\n"
            "mount -t tmpfs -o size=512k none \"$T\" || exit 99\n"
            "\"$@\"; status=$?\n"
            "ls -A \"$T\" > \"$L\"\n"
            "exit $status\n");
        const ProgramRun result = run(QStringLiteral("unshare"),
                                      {QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"), QStringLiteral("sh"),
                                       QStringLiteral("-c"), inside, QStringLiteral("sh"), tempDir, leftOver, QStringLiteral("/bin/sh"), kScript,
                                       QStringLiteral(NODESETUP_EXE), QStringLiteral("--dry-run"), QStringLiteral("--no-reopen"),
                                       QStringLiteral("--base-url"), server.url(QStringLiteral("/dist/latest-v24.x/")).toString(),
                                       QStringLiteral("--log"), log},
                                      tempDir);
        QVERIFY2(result.code() == 0, result.out.constData());
        QCOMPARE(readLogMessages(log).last(),
                 QStringLiteral("Node.js installation failed.\n\nThe installer package could not be written to %1/node-v24.11.1.pkg: "
                                "No space left on device.")
                     .arg(tempDir));
        QCOMPARE(TestFiles::text(leftOver), QString());  // neither the package nor a part file
    }

    // Qt's TLS plugins hidden (an empty folder bound over theirs in a private mount
    // namespace), as in an application that ships none: the run ends at once with the
    // sentence naming the folder, and the HTTPS mirror is never asked.
    void withoutATlsBackend()
    {
        const QString missing = missingTools();
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        const QString tlsPlugins = QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/tls");
        if (!QFileInfo(tlsPlugins).isDir())
            QSKIP(qPrintable(tlsPlugins + QStringLiteral(" does not exist: this Qt has no TLS plugins to hide")));
        const TestCertificate certificate(m_dir.path());
        QVERIFY2(certificate.error().isEmpty(), qPrintable(certificate.error()));
        LocalHttpServer server(certificate.serverConfiguration());
        NodeMirror::serveTree(server, QStringLiteral(PLM_TEST_FIXTURES "/node-mirror"));

        const QString empty = m_dir.filePath(QStringLiteral("no-tls-plugins"));
        const QString tempDir = m_dir.filePath(QStringLiteral("no-tls-tmp"));
        QVERIFY(QDir().mkpath(empty) && QDir().mkpath(tempDir));
        const QString log = m_dir.filePath(QStringLiteral("no-tls/logs/install.txt"));
        const QUrl base = server.url(QStringLiteral("/dist/latest-v24.x/"));
        const QString inside = QStringLiteral("mount --bind \"$1\" \"$2\" || exit 99\nshift 2\nexec \"$@\"\n");
        const ProgramRun result = run(QStringLiteral("unshare"),
                                      {QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"), QStringLiteral("sh"),
                                       QStringLiteral("-c"), inside, QStringLiteral("sh"), empty, tlsPlugins, QStringLiteral("/bin/sh"), kScript,
                                       QStringLiteral(NODESETUP_EXE), QStringLiteral("--dry-run"), QStringLiteral("--no-reopen"),
                                       QStringLiteral("--base-url"), base.toString(), QStringLiteral("--log"), log},
                                      tempDir);
        QVERIFY2(result.code() == 0, result.out.constData());
        QCOMPARE(readLogMessages(log),
                 (QStringList{QStringLiteral("Starting Node.js installation dry run."),
                              QStringLiteral("Node.js installation failed.\n\n") + *missingTlsBackend(base, {false, tlsPlugins})}));
        QCOMPARE(server.requests(), QStringList());
    }

    void realRunInAPrivateMountNamespace()
    {
        const QString missing = missingTools();
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));

        const QString stage = this->stage(QStringLiteral("real-stage"));
        const QString tempDir = m_dir.filePath(QStringLiteral("real-tmp"));
        QVERIFY(!stage.isEmpty() && QDir().mkpath(stage + QStringLiteral("/usr/bin")) && QDir().mkpath(stage + QStringLiteral("/usr/local/bin"))
                && QDir().mkpath(tempDir));
        const QString osascriptRecord = m_dir.filePath(QStringLiteral("osascript.record"));
        const QString openRecord = m_dir.filePath(QStringLiteral("open.record"));
        // The package must be where the script says, while the installer runs.
        FakeProgram::write(stage + QStringLiteral("/usr/bin"), QStringLiteral("osascript"),
                           QStringLiteral("printf '%s\\n' \"$2\" > '%1'\nls '%2/node-v24.11.1.pkg' >> '%1'\necho 'installer: The install was successful.'")
                               .arg(osascriptRecord, tempDir));
        FakeProgram::write(stage + QStringLiteral("/usr/bin"), QStringLiteral("open"), QStringLiteral("printf '%s\\n' \"$@\" >> '%1'").arg(openRecord));
        FakeProgram::write(stage + QStringLiteral("/usr/local/bin"), QStringLiteral("node"), QStringLiteral("echo v24.11.1"));

        const QString log = m_dir.filePath(QStringLiteral("real/logs/install.txt"));
        const ProgramRun result = runNodeSetup(
            stage, {QStringLiteral("--base-url"), m_server.url(QStringLiteral("/dist/latest-v24.x")).toString(), QStringLiteral("--log"), log}, tempDir);
        QVERIFY2(result.code() == 0, result.out.constData());

        const QStringList expected
            = expectedStart(tempDir, false)
            + QStringList{QStringLiteral("Running privileged installer."), QStringLiteral("Installer exit code: 0"),
                          QStringLiteral("Installer output:\ninstaller: The install was successful.\n"),
                          QStringLiteral("Not run, as only /usr/local/bin/node proves the install: /opt/homebrew/bin/node, "
                                         "/opt/local/bin/node, /usr/bin/env node"),
                          QStringLiteral("Verify /usr/local/bin/node: exit=0 output=v24.11.1"),
                          QStringLiteral("Node.js verified: /usr/local/bin/node"), QStringLiteral("Node.js installation completed."),
                          QStringLiteral("Reopening Pelmora: /Applications/PLM.app")};
        QCOMPARE(readLogMessages(log), expected);
        // The one command for root, with the product's programs and folder, the downloaded
        // package and the digest taken while it was written.
        PrivilegedInstall install;
        install.packagePath = tempDir + QStringLiteral("/node-v24.11.1.pkg");
        install.sha256Hex = packageSha().toLatin1();
        install.publisher = SetupConstants::expectedPackagePublisher();
        install.release = QStringLiteral("24.11.1");
        QCOMPARE(TestFiles::text(osascriptRecord), buildInstallScript(install) + QStringLiteral("\n%1/node-v24.11.1.pkg\n").arg(tempDir));
        QCOMPARE(TestFiles::text(openRecord), QStringLiteral("/Applications/PLM.app\n"));
        QVERIFY(!QFile::exists(tempDir + QStringLiteral("/node-v24.11.1.pkg")));
        // Nothing of the namespace is left outside it.
        QVERIFY(!QFile::exists(QStringLiteral("/usr/bin/osascript")));
        QVERIFY(!QFile::exists(QStringLiteral("/usr/sbin/pkgutil")));
    }
};

PLM_TEST_MAIN(SetupEndToEndTest)
#include "tst_setup_end_to_end.moc"
