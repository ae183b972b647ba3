#include "PackageChecksum.h"

#include "HttpTransfer.h"
#include "InstallLog.h"
#include "SetupConstants.h"
#include "SetupErrors.h"

#include <QCryptographicHash>
#include <QFile>

namespace NodeSetup {

namespace {

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

constexpr qsizetype kDigestHexLength = 64;

} // namespace

std::optional<QByteArray> checksumFor(QByteArrayView list, QByteArrayView fileName)
{
    if (fileName.isEmpty())
        return std::nullopt;
    qsizetype lineStart = 0;
    while (lineStart < list.size()) {
        qsizetype lineEnd = list.indexOf('\n', lineStart);
        if (lineEnd < 0)
            lineEnd = list.size();
        QByteArrayView line = list.sliced(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.size() != kDigestHexLength + 2 + fileName.size())
            continue;
        const QByteArrayView digest = line.first(kDigestHexLength);
        const char separator = line[kDigestHexLength];
        const char marker = line[kDigestHexLength + 1];
        if (separator != ' ' || (marker != ' ' && marker != '*'))
            continue;
        if (line.sliced(kDigestHexLength + 2) != fileName)
            continue;
        bool hex = true;
        for (char c : digest)
            hex = hex && isHexDigit(c);
        if (hex)
            return digest.toByteArray().toLower();
    }
    return std::nullopt;
}

QByteArray sha256OfFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PlatformError(QStringLiteral("The file %1 could not be read: %2").arg(path, file.errorString()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        throw PlatformError(QStringLiteral("The file %1 could not be read: %2").arg(path, file.errorString()));
    return hash.result().toHex();
}

void verifyPackageChecksum(const QUrl& directory, const QString& packageName, const QString& packageFile,
                           const InstallLog& log)
{
    const auto reject = [&](const QString& why) {
        QFile::remove(packageFile);  // never leave an unproven package for anyone to run
        throw RuntimeError(why);
    };
    const QUrl listUrl = directory.resolved(QUrl(QString::fromLatin1(SetupConstants::kChecksumListName)));
    QByteArray list;
    try {
        list = fetchBytes(listUrl);
    } catch (const SetupError& error) {
        reject(QStringLiteral("The checksum list for the installer could not be read, so the installer was not trusted. %1")
                   .arg(error.description()));
    }
    const std::optional<QByteArray> expected = checksumFor(list, packageName.toUtf8());
    if (!expected)
        reject(QStringLiteral("The checksum list does not name %1, so the installer was not trusted.").arg(packageName));
    QByteArray actual;
    try {
        actual = sha256OfFile(packageFile);
    } catch (const SetupError& error) {
        reject(error.description());
    }
    if (actual != *expected)
        reject(QStringLiteral("The downloaded installer %1 does not match its published checksum.").arg(packageName));
    log.log(QStringLiteral("Verified SHA-256 of %1: %2").arg(packageName, QString::fromLatin1(actual)));
}

} // namespace NodeSetup
