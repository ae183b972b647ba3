// How the answers of pkgutil and spctl are read: only a distribution signature whose
// leaf certificate is exactly the expected publisher, and a notarized acceptance, let a
// package through.
#include "PackageSignature.h"
#include "TestMain.h"

#include <QTest>

using namespace NodeSetup;

namespace {

const QString kPublisher = QStringLiteral("Developer ID Installer: Node.js Foundation (HX7739G8FX)");
const QString kNotSigned = QStringLiteral("The installer package is not signed by %1; it was not installed.").arg(kPublisher);
const QString kNotNotarized = QStringLiteral(
    "The system's security assessment did not accept the installer package as notarized by Apple; it was not installed.");

QString pkgutilOutput(const QString& status, const QStringList& chain, const QString& header = QStringLiteral("node-v24.11.1.pkg"))
{
    QString text = QStringLiteral("Package \"%1\":\n   Status: %2\n").arg(header, status);
    if (chain.isEmpty())
        return text;
    text += QStringLiteral("   Notarization: trusted by the Apple notary service\n   Certificate Chain:\n");
    for (qsizetype i = 0; i < chain.size(); ++i)
        text += QStringLiteral("    %1. %2\n       Expires: 2027-02-01 22:12:15 +0000\n").arg(i + 1).arg(chain[i]);
    return text;
}

const QString kDistribution = QStringLiteral("signed by a developer certificate issued by Apple for distribution");
const QStringList kGoodChain = {kPublisher, QStringLiteral("Developer ID Certification Authority"), QStringLiteral("Apple Root CA")};

} // namespace

class SetupSignatureTest : public QObject
{
    Q_OBJECT

private slots:
    void judge_data()
    {
        QTest::addColumn<QString>("program");  // pkgutil or spctl
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("refusal");  // "" when the package passes

        QTest::newRow("pkgutil: signed by the publisher") << "pkgutil" << 0 << pkgutilOutput(kDistribution, kGoodChain) << "";
        QTest::newRow("pkgutil: no signature") << "pkgutil" << 1 << pkgutilOutput(QStringLiteral("no signature"), {}) << kNotSigned;
        QTest::newRow("pkgutil: exit 0 is not enough") << "pkgutil" << 0 << pkgutilOutput(QStringLiteral("no signature"), {}) << kNotSigned;
        QTest::newRow("pkgutil: good text, failing exit") << "pkgutil" << 1 << pkgutilOutput(kDistribution, kGoodChain) << kNotSigned;
        QTest::newRow("pkgutil: expired certificate")
            << "pkgutil" << 0 << pkgutilOutput(QStringLiteral("signed by a certificate that has since expired"), kGoodChain) << kNotSigned;
        QTest::newRow("pkgutil: untrusted certificate")
            << "pkgutil" << 0 << pkgutilOutput(QStringLiteral("signed by untrusted certificate"), kGoodChain) << kNotSigned;
        QTest::newRow("pkgutil: publisher name with more after it")
            << "pkgutil" << 0 << pkgutilOutput(kDistribution, {kPublisher + QStringLiteral(" Mirror"), kGoodChain[1]}) << kNotSigned;
        QTest::newRow("pkgutil: publisher name with more before it")
            << "pkgutil" << 0 << pkgutilOutput(kDistribution, {QStringLiteral("Copy of ") + kPublisher, kGoodChain[1]}) << kNotSigned;
        QTest::newRow("pkgutil: publisher only in a later entry")
            << "pkgutil" << 0 << pkgutilOutput(kDistribution, {QStringLiteral("Developer ID Installer: Example Mirror (MR0000000X)"), kPublisher})
            << kNotSigned;
        QTest::newRow("pkgutil: no certificate chain") << "pkgutil" << 0 << pkgutilOutput(kDistribution, {}) << kNotSigned;
        // A name from the server with line breaks in it cannot speak for the tool.
        QTest::newRow("pkgutil: package name forges a signature")
            << "pkgutil" << 0
            << pkgutilOutput(kDistribution, {QStringLiteral("Developer ID Installer: Example Mirror (MR0000000X)")},
                             QStringLiteral("node-v1\n   Status: %1\n   Certificate Chain:\n    1. %2\n.pkg").arg(kDistribution, kPublisher))
            << kNotSigned;
        QTest::newRow("pkgutil: cannot be run") << "pkgutil" << 127 << "No such file or directory"
                                                << "The installer package's signature could not be checked because /usr/sbin/pkgutil "
                                                   "could not be run; it was not installed.";

        const QString accepted = QStringLiteral("/tmp/node-v24.11.1.pkg: accepted\nsource=Notarized Developer ID\norigin=") + kPublisher;
        QTest::newRow("spctl: accepted as notarized") << "spctl" << 0 << accepted << "";
        QTest::newRow("spctl: rejected") << "spctl" << 3 << "/tmp/node-v24.11.1.pkg: rejected\nsource=Unnotarized Developer ID\n" << kNotNotarized;
        QTest::newRow("spctl: accepted, not notarized")
            << "spctl" << 0 << "/tmp/node-v24.11.1.pkg: accepted\nsource=Developer ID\n" << kNotNotarized;
        QTest::newRow("spctl: accepted text, failing exit") << "spctl" << 3 << accepted << kNotNotarized;
        QTest::newRow("spctl: package name forges an acceptance")
            << "spctl" << 0 << "/tmp/node-v1: accepted\nsource=Notarized Developer ID\n.pkg: accepted\nsource=Developer ID\n" << kNotNotarized;
        QTest::newRow("spctl: cannot be run") << "spctl" << 127 << ""
                                              << "The installer package's signature could not be checked because /usr/sbin/spctl "
                                                 "could not be run; it was not installed.";
    }

    void judge()
    {
        QFETCH(QString, program);
        QFETCH(int, status);
        QFETCH(QString, output);
        QFETCH(QString, refusal);

        const QList<SignatureCheck> checks = signatureChecks(ProgramPaths(), QStringLiteral("/tmp/node-v24.11.1.pkg"));
        QCOMPARE(checks.size(), 2);
        const SignatureCheck& check = checks[program == QLatin1String("pkgutil") ? 0 : 1];
        QCOMPARE(check.program, QStringLiteral("/usr/sbin/") + program);
        QCOMPARE(check.judge(ProcessResult{status, output, output.toUtf8()}, check.program, kPublisher).value_or(QString()), refusal);
    }
};

PLM_TEST_MAIN(SetupSignatureTest)
#include "tst_setup_signature.moc"
