// The package search over any page, checked against the two search patterns as regular
// expressions: the architecture package first, else any installer package, leftmost
// match, greedy. Byte 0 picks the architecture word; the rest is the page (UTF-8).
#include "PackageDiscovery.h"

#include <QRegularExpression>
#include <QString>

#include <cstdint>
#include <cstdlib>

using namespace NodeSetup;

namespace {

QString byPatterns(const QString& page, const QString& architecture)
{
    const QRegularExpression forArchitecture(QStringLiteral("node-v[^\"'<>/]+-darwin-") + architecture
                                             + QStringLiteral("\\.pkg"));
    const QRegularExpression anyPackage(QStringLiteral("node-v[^\"'<>/]+\\.pkg"));
    for (const QRegularExpression* pattern : {&forArchitecture, &anyPackage}) {
        const QRegularExpressionMatch match = pattern->match(page);
        if (match.hasMatch())
            return match.captured(0);
    }
    return QString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QString architecture = (data[0] & 1) ? QStringLiteral("arm64") : QStringLiteral("x64");
    const QString page = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    const std::optional<QString> found = findPackageName(page, architecture);
    const QString expected = byPatterns(page, architecture);
    if (found.value_or(QString()) != expected || (found.has_value() && found->isEmpty()))
        std::abort();
    return 0;
}
