#include "PackageChecksum.h"

#include "SetupErrors.h"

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

void requirePublishedChecksum(QByteArrayView list, const QString& packageName, QByteArrayView actualHex)
{
    const std::optional<QByteArray> expected = checksumFor(list, packageName.toUtf8());
    if (!expected)
        throw RuntimeError(QStringLiteral("The checksum list does not name %1, so the installer was not trusted.").arg(packageName));
    if (QByteArrayView(*expected) != actualHex.toByteArray().toLower())
        throw RuntimeError(QStringLiteral("The downloaded installer %1 does not match its published checksum.").arg(packageName));
}

} // namespace NodeSetup
