#include "SignatureStandIns.h"

#include "SetupConstants.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>

namespace SignatureStandIns {

bool install(const QString& dir)
{
    const QDir target(dir);
    for (const char* name : {"pkgutil", "spctl"}) {
        const QString copy = target.filePath(QLatin1String(name));
        QFile::remove(copy);
        if (!QFile::copy(QStringLiteral(PLM_TEST_FIXTURES "/package-signature/") + QLatin1String(name), copy))
            return false;
    }
    return TestFiles::write(target.filePath(QStringLiteral("signature-publisher")),
                            NodeSetup::SetupConstants::expectedPackagePublisher().toUtf8());
}

QStringList acceptedPackageEntries(const QString& pkgutil, const QString& spctl, const QString& packageFile)
{
    const QString publisher = NodeSetup::SetupConstants::expectedPackagePublisher();
    const QString name = QFileInfo(packageFile).fileName();
    return {QStringLiteral("Signature check: %1 --check-signature %2 (exit code 0)\n"
                           "Package \"%3\":\n"
                           "   Status: signed by a developer certificate issued by Apple for distribution\n"
                           "   Notarization: trusted by the Apple notary service\n"
                           "   Signed with a trusted timestamp on: 2025-11-11 20:20:38 +0000\n"
                           "   Certificate Chain:\n"
                           "    1. %4\n"
                           "       Expires: 2027-02-01 22:12:15 +0000\n"
                           "       SHA256 Fingerprint:\n"
                           "           9A 5B 2E 11 7C 40 D3 88 6F 0E 52 A1 3B C9 74 2D 60 18 E5 FA 0C 97\n"
                           "           43 B6 D2 71 8E 35 A9 0F 6C 12\n"
                           "       ------------------------------------------------------------------------\n"
                           "    2. Developer ID Certification Authority\n"
                           "       Expires: 2031-09-17 00:00:00 +0000\n"
                           "       ------------------------------------------------------------------------\n"
                           "    3. Apple Root CA\n"
                           "       Expires: 2035-02-09 21:40:36 +0000")
                .arg(pkgutil, packageFile, name, publisher),
            QStringLiteral("Signature check: %1 --assess --type install -v %2 (exit code 0)\n"
                           "%2: accepted\nsource=Notarized Developer ID\norigin=%3")
                .arg(spctl, packageFile, publisher),
            QStringLiteral("Node.js release inside the installer package: v24.11.1")};
}

QList<RefusedContents> refusedContents()
{
    const QString notPlain = QStringLiteral("The installer package holds a PackageInfo that is not a plain file; it was not installed.");
    const QString link = QStringLiteral("The installer package holds a link at its top level; it was not installed.");
    const QString second = QStringLiteral("The installer package holds more than one Node.js component; it was not installed.");
    const QString unreadable = QStringLiteral("The installer package holds a PackageInfo without a readable identifier; it was not installed.");
    return {
        {QStringLiteral("linked-info"), QStringLiteral("node-v24.11.1.pkg/PackageInfo"), notPlain},
        {QStringLiteral("fifo-info"), QStringLiteral("npm-v11.6.1.pkg/PackageInfo"), notPlain},
        {QStringLiteral("linked-component"), QStringLiteral("node-v24.11.1.pkg"), link},
        {QStringLiteral("link-outside"), QStringLiteral("outside"), link},
        {QStringLiteral("hidden-component"), QStringLiteral(".node.pkg/PackageInfo"), second},
        {QStringLiteral("other-folder"), QStringLiteral("payload/PackageInfo"), second},
        {QStringLiteral("upper-case-identifier"), QStringLiteral("ORG.NODEJS.NODE.PKG"),
         QStringLiteral("The installer package holds a component whose identifier is org.nodejs.node.pkg in other letter "
                        "case; it was not installed.")},
        {QStringLiteral("unreadable-info"), QStringLiteral("npm-v11.6.1.pkg/PackageInfo"), unreadable},
        {QStringLiteral("second-root"), QStringLiteral("npm-v11.6.1.pkg/PackageInfo"), unreadable},
        // Read as the directory names them, bytes and all; shown decoded.
        {QStringLiteral("undecodable-name"), QStringLiteral("\uFFFD.pkg/PackageInfo"), second},
        // Looked into by whoever can: root always (another account cannot, and refuses).
        {QStringLiteral("locked-component"), QStringLiteral("payload.pkg/PackageInfo"), second},
        // Only the root element's own attributes count, as xmllint's /pkg-info/@NAME reads them.
        {QStringLiteral("nested-info"), QStringLiteral("payload/PackageInfo"), unreadable},
        {QStringLiteral("namespaced-identifier"), QStringLiteral("payload/PackageInfo"), unreadable},
        {QStringLiteral("dtd-default-identifier"), QStringLiteral("payload/PackageInfo"), unreadable},
    };
}

} // namespace SignatureStandIns
