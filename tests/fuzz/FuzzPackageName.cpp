// The package search over any page, checked against the two search patterns as regular
// expressions: the architecture package first, else any installer package, leftmost
// match, greedy. Then the release check: a name that passes it is node-v, three numbers of
// at least 24.0.0 and .pkg, with nothing else but an architecture suffix, so it can carry
// no line break or other character of its own. Byte 0 picks the architecture word; the
// rest is the page (UTF-8).
#include "PackageDiscovery.h"
#include "SetupErrors.h"

#include <QRegularExpression>
#include <QString>
#include <QVersionNumber>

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

    try {
        const QString name = latestPackageName(page, architecture, QVersionNumber(24, 0, 0));
        QString version = name;
        if (!version.startsWith(QLatin1String("node-v")) || !version.endsWith(QLatin1String(".pkg")))
            std::abort();
        version = version.mid(6, version.size() - 10);
        for (const QString suffix : {QStringLiteral("-darwin-arm64"), QStringLiteral("-darwin-x64")}) {
            if (version.endsWith(suffix))
                version.chop(suffix.size());
        }
        const QStringList parts = version.split(QLatin1Char('.'));
        if (parts.size() != 3)
            std::abort();
        for (const QString& part : parts) {
            if (part.isEmpty())
                std::abort();
            for (QChar c : part) {
                if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                    std::abort();
            }
        }
        if (QVersionNumber::fromString(version) < QVersionNumber(24, 0, 0))
            std::abort();
    } catch (const RuntimeError&) {
        // no package, or not a release package of the line
    }
    return 0;
}
