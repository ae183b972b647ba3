// The administrator's one command, run as the system runs it once the prompt is answered:
// with sh, as root, inside a private mount namespace where stand-ins for installer, pkgutil
// and spctl lie over /usr/sbin (scripts/test-tools/with-stand-ins.sh); the rest, xmllint included,
// are the real tools. pkgutil's stand-in expands a package into the tree Node.js's own
// packages have, with the release and contents each row asks for.
// macOS's /private/var/tmp does not exist here, so the command is given a root-only (0700)
// folder in the test's own directory in its place. The package is replaced, or not, after
// its digest was taken: what a program of the user's can do while the prompt waits.
//
// Every row runs with each of dash, bash and zsh as /bin/sh, since macOS's /bin/sh may
// start any of them.
#include "FakeProgram.h"
#include "PrivilegedInstall.h"
#include "SetupErrors.h"
#include "ProgramRun.h"
#include "SignatureStandIns.h"
#include "TestFiles.h"
#include "TestMain.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace NodeSetup;

namespace {

const QString kWithStandIns = QStringLiteral(PLM_SOURCE_DIR "/scripts/test-tools/with-stand-ins.sh");

QByteArray sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

} // namespace

class SetupPrivilegedInstallTest : public QObject
{
    Q_OBJECT

private slots:
    // A value the command cannot carry is refused before any prompt, with what it is.
    void valuesThatCannotBeCarried_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("what");
        const QString nul(QChar(0));
        QTest::newRow("empty package path") << "package" << "" << "installer package's path";
        QTest::newRow("NUL in the package path") << "package" << "/tmp/a" + nul + "b.pkg" << "installer package's path";
        QTest::newRow("empty publisher") << "publisher" << "" << "expected publisher";
        QTest::newRow("empty folder root") << "folder" << "" << "administrator's temporary folder";
        QTest::newRow("empty program path") << "xmllint" << "" << "program path \u201C\u201D";
    }

    void valuesThatCannotBeCarried()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, what);
        PrivilegedInstall install;
        install.packagePath = QStringLiteral("/tmp/node-v24.11.1.pkg");
        install.sha256Hex = QByteArray(64, 'a');
        install.publisher = SetupConstants::expectedPackagePublisher();
        install.release = QStringLiteral("24.11.1");
        install.programs.xmllint = QStringLiteral("/usr/bin/xmllint");
        (field == QLatin1String("package")     ? install.packagePath
         : field == QLatin1String("publisher") ? install.publisher
         : field == QLatin1String("folder")    ? install.folderRoot
                                               : install.programs.xmllint) = value;
        try {
            privilegedInstallCommand(install);
            QFAIL("the command was built");
        } catch (const RuntimeError& error) {
            QCOMPARE(error.description(), QStringLiteral("The %1 cannot be handed to the administrator's command: it is empty or "
                                                         "holds a NUL character; nothing was installed.").arg(what));
        }
    }

    void afterTheChecks_data()
    {
        QTest::addColumn<QString>("shell");          // what /bin/sh is: macOS's may be bash, dash or zsh
        QTest::addColumn<QString>("packageName");
        QTest::addColumn<QString>("swap");           // what lies at the path when root runs
        QTest::addColumn<QString>("signatureCase");  // the stand-ins' answer to root
        QTest::addColumn<QString>("packageCase");    // what pkgutil --expand lays out (the stand-in's cases)
        QTest::addColumn<QString>("inside");         // the release of its Node.js component
        QTest::addColumn<QString>("refusal");        // how standard error ends; "" installs
        QTest::addColumn<int>("installerExit");

        struct Row
        {
            QByteArray name;
            QString packageName, swap, signatureCase, packageCase, inside, refusal;
            int installerExit = 0;
        };
        const QString genuine = QStringLiteral("node-v24.11.1.pkg");
        const QString notAFile = QStringLiteral("The installer package is no longer a plain file where it was checked; it was not installed.");
        const QString noComponent = QStringLiteral("The installer package could not be opened, or it holds no Node.js component; it was not installed.");
        QList<Row> rows = {
            {"genuine", genuine, "", "signed", "genuine", "24.11.1", ""},
            {"genuine, awkward path", "it's \"a\" $(touch x) \\\nb", "", "signed", "genuine", "24.11.1", ""},
            {"renamed over", genuine, "rename", "signed", "genuine", "24.11.1",
             "The installer package changed after it was checked: its SHA-256 is not the one verified; it was not installed."},
            {"FIFO", genuine, "fifo", "signed", "genuine", "24.11.1", notAFile},
            {"link to a genuine copy", genuine, "link", "signed", "genuine", "24.11.1", notAFile},
            // Swapped in between root's first look and its copy: cp copies a link as a link.
            {"a link swapped in before the copy", genuine, "link-at-copy", "signed", "genuine", "24.11.1", notAFile},
            {"another publisher, as root sees it", genuine, "", "other-publisher", "genuine", "24.11.1",
             QStringLiteral("The installer package is not signed by %1; it was not installed.").arg(SetupConstants::expectedPackagePublisher())},
            {"not notarized, as root sees it", genuine, "", "rejected", "genuine", "24.11.1",
             "The system's security assessment did not accept the installer package as notarized by Apple; it was not installed."},
            // A genuine, signed package of an older release, served under the newer name.
            {"22.0.0 named 24.11.1", genuine, "", "signed", "genuine", "22.0.0",
             "v22.0.0\nThe installer package holds another release of Node.js than its name gives; it was not installed."},
            {"24.11.10 named 24.11.1", genuine, "", "signed", "genuine", "24.11.10",
             "v24.11.10\nThe installer package holds another release of Node.js than its name gives; it was not installed."},
            {"no Node.js component", genuine, "", "signed", "no-node-component", "24.11.1", noComponent},
            {"cannot be opened", genuine, "", "signed", "unopenable", "24.11.1", noComponent},
            {"pkgutil fails after laying out a genuine tree", genuine, "", "signed", "fails-after-expanding", "24.11.1", noComponent},
            {"installer fails", genuine, "", "signed", "genuine", "24.11.1", "", 3},
        };
        // What Node.js's build never makes fails the package instead of being passed over:
        // the line before the sentence names what it is about.
        for (const SignatureStandIns::RefusedContents& refused : SignatureStandIns::refusedContents())
            rows.append({refused.packageCase.toUtf8(), genuine, "", "signed", refused.packageCase, "24.11.1",
                         refused.concerns + QLatin1Char('\n') + refused.refusal});

        for (const char* shell : {"dash", "bash", "zsh"}) {
            for (const Row& row : rows) {
                QTest::addRow("%s: %s", shell, row.name.constData())
                    << QString::fromLatin1(shell) << row.packageName << row.swap << row.signatureCase << row.packageCase
                    << row.inside << row.refusal << row.installerExit;
            }
        }
    }

    void afterTheChecks()
    {
        if (::geteuid() != 0)
            QSKIP("the command runs as root, and this test is not root");
        if (const QString refusal = privateMountNamespaceRefusal(); !refusal.isEmpty())
            QSKIP(qPrintable(refusal + QStringLiteral(", so /usr/sbin cannot carry the stand-ins")));
        QFETCH(QString, shell);
        QFETCH(QString, packageName);
        QFETCH(QString, swap);
        QFETCH(QString, signatureCase);
        QFETCH(QString, packageCase);
        QFETCH(QString, inside);
        QFETCH(QString, refusal);
        QFETCH(int, installerExit);

        QTemporaryDir dir;
        const QString stage = dir.filePath(QStringLiteral("stage"));
        const QString sbin = stage + QStringLiteral("/usr/sbin");
        const QString user = dir.filePath(QStringLiteral("user"));
        const QString rootOnly = dir.filePath(QStringLiteral("root-only"));  // in place of /private/var/tmp
        const QString record = dir.filePath(QStringLiteral("installer.record"));
        QVERIFY(QDir().mkpath(sbin) && QDir().mkpath(user) && QDir().mkpath(rootOnly));
        QVERIFY(QFile::setPermissions(rootOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(SignatureStandIns::install(sbin));
        QVERIFY(TestFiles::write(sbin + QStringLiteral("/signature-case"), signatureCase.toUtf8()));
        QVERIFY(TestFiles::write(sbin + QStringLiteral("/package-case"), packageCase.toUtf8()));
        QVERIFY(TestFiles::write(sbin + QStringLiteral("/package-release"), inside.toUtf8()));
        FakeProgram::install(QStringLiteral("installer"), sbin, QStringLiteral("installer"));
        QVERIFY(TestFiles::write(sbin + QStringLiteral("/installer.record-to"), record.toUtf8()));
        const QByteArray installerSays = installerExit == 0 ? "installer: The install was successful.\n" : "installer: The install failed.\n";
        QVERIFY(TestFiles::write(sbin + QStringLiteral("/installer.output"), installerSays));
        QVERIFY(TestFiles::write(sbin + QStringLiteral("/installer.exit"), QByteArray::number(installerExit)));
        // The shell, at /bin/sh for the command and for the shell it starts (/bin is
        // /usr/bin here), and started as sh, as macOS's /bin/sh starts each of them.
        const QString shellProgram = QStandardPaths::findExecutable(shell, {QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
        if (shellProgram.isEmpty())
            QSKIP(qPrintable(shell + QStringLiteral(" is not installed (scripts/install-deps.sh installs it)")));
        QVERIFY(QDir().mkpath(stage + QStringLiteral("/usr/bin")));
        QVERIFY(QFile::copy(shellProgram, stage + QStringLiteral("/usr/bin/sh")));
        if (swap == QLatin1String("link-at-copy")) {
            // cp as root's command calls it (-RP -- FROM TO) leaves a link to the user's file,
            // as a link swapped in just before would be copied; any other call is the real cp's.
            QVERIFY(QFile::copy(QStringLiteral("/usr/bin/cp"), stage + QStringLiteral("/usr/bin/cp.real")));
            FakeProgram::write(stage + QStringLiteral("/usr/bin"), QStringLiteral("cp"),
                               QStringLiteral("if [ \"$1\" = -RP ]; then exec /usr/bin/ln -s \"$3\" \"$4\"; fi\nexec /usr/bin/cp.real \"$@\""));
        }
        const ProgramRun which = runProgram(QStringLiteral("/bin/sh"),
                                            {kWithStandIns, stage, QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                             QStringLiteral("echo \"${BASH_VERSION:+bash}${ZSH_VERSION:+zsh}\"")});
        QVERIFY2(which.code() == 0, which.err.constData());
        QCOMPARE(which.outText(), (shell == QLatin1String("dash") ? QString() : shell) + QLatin1Char('\n'));

        // The package the user-level checks accepted, and its digest.
        const QByteArray genuine = TestFiles::read(QStringLiteral(PLM_TEST_FIXTURES "/node-mirror/dist/latest-v24.x/node-v24.11.1.pkg"));
        QVERIFY(!genuine.isEmpty());
        const QString package = user + QLatin1Char('/') + packageName;
        QVERIFY(TestFiles::write(package, genuine));
        PrivilegedInstall install;
        install.packagePath = package;
        install.sha256Hex = sha256Hex(genuine);
        install.publisher = SetupConstants::expectedPackagePublisher();
        install.release = QStringLiteral("24.11.1");
        install.folderRoot = rootOnly;

        // Then, while the prompt waits, another program of the user's replaces it.
        if (swap == QLatin1String("rename")) {
            QVERIFY(TestFiles::write(user + QStringLiteral("/other.pkg"), genuine + "and a script of its own"));
            QVERIFY(::rename(QFile::encodeName(user + QStringLiteral("/other.pkg")).constData(), QFile::encodeName(package).constData()) == 0);
        } else if (swap == QLatin1String("fifo")) {
            QVERIFY(QFile::remove(package));
            QVERIFY(::mkfifo(QFile::encodeName(package).constData(), 0600) == 0);
        } else if (swap == QLatin1String("link")) {
            QVERIFY(QFile::rename(package, user + QStringLiteral("/elsewhere.pkg")));
            QVERIFY(QFile::link(user + QStringLiteral("/elsewhere.pkg"), package));
        }

        ProgramOptions options;
        options.timeoutMs = 60000;  // a FIFO that is read waits for ever: a hang fails here
        // The umask osascript's shell has on macOS; root's command sets its own.
        const mode_t umaskBefore = ::umask(022);
        const ProgramRun run = runProgram(QStringLiteral("/bin/sh"),
                                          {kWithStandIns, stage, QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                           privilegedInstallCommand(install)},
                                          options);
        ::umask(umaskBefore);
        QVERIFY2(run.finished, "the command did not end");

        if (installerExit != 0) {
            // The installer's own failure: its output on standard error, its status the command's.
            QCOMPARE(run.code(), installerExit);
            QCOMPARE(run.err, installerSays);
            QCOMPARE(run.outText(), QString());
            QVERIFY(QFile::exists(record));
        } else if (refusal.isEmpty()) {
            QVERIFY2(run.code() == 0, run.err.constData());
            QCOMPARE(run.out, installerSays);
            // The installer read root's copy, in a folder of root's own, not the user's file.
            const QStringList installed = TestFiles::lines(record);
            QCOMPARE(installed.size(), 4);
            QVERIFY2(QRegularExpression(QStringLiteral("\\A%1/nodesetup\\.[A-Za-z0-9]{8}/node\\.pkg\\z")
                                            .arg(QRegularExpression::escape(rootOnly)))
                         .match(installed[0])
                         .hasMatch(),
                     qPrintable(installed[0]));
            QCOMPARE(installed[1].toLatin1(), sha256Hex(genuine));
            QCOMPARE(installed[2], QStringLiteral("700 root"));
            QCOMPARE(installed[3], QStringLiteral("600 root"));  // root's copy, readable by root alone
        } else {
            QCOMPARE(run.code(), 1);
            QVERIFY2(run.errText().endsWith(refusal + QLatin1Char('\n')), run.err.constData());
            QVERIFY(!QFile::exists(record));  // the installer never started
            QCOMPARE(run.outText(), QString());
        }
        // The private folder is gone on every path.
        QCOMPARE(QDir(rootOnly).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
        QVERIFY(!QFile::exists(QStringLiteral("x")));  // nothing of the path was run
    }
};

PLM_TEST_MAIN(SetupPrivilegedInstallTest)
#include "tst_setup_privileged_install.moc"
