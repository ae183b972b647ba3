/*
 * Reads a Content-Range header strictly into three numbers and decides whether the slice it
 * describes can be appended to a download in progress.
 */
#include "ContentRange.h"

namespace NodeSetup {

namespace {

// Decimal digits only; 18 of them always fit in a qint64.
std::optional<qint64> parseCount(QByteArrayView digits)
{
    constexpr qsizetype kMaxDigits = 18;
    if (digits.isEmpty() || digits.size() > kMaxDigits)
        return std::nullopt;
    qint64 value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

std::optional<ContentRange> parseContentRange(QByteArrayView header)
{
    header = header.trimmed();
    constexpr QByteArrayView kUnit = "bytes ";
    if (header.size() < kUnit.size() || QByteArrayView(header.first(kUnit.size())).compare(kUnit, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QByteArrayView spec = header.sliced(kUnit.size());
    const qsizetype dash = spec.indexOf('-');
    const qsizetype slash = spec.indexOf('/');
    // A missing slash is -1, below any dash found, so this test rejects it too and keeps the
    // length taken below from being negative.
    if (dash < 0 || slash < dash)
        return std::nullopt;
    const auto first = parseCount(spec.first(dash));
    // In "0-99/200" the dash is at 1 and the slash at 4, leaving 4 - 1 - 1 = 2 characters: "99".
    const auto last = parseCount(spec.sliced(dash + 1, slash - dash - 1));
    const auto total = parseCount(spec.sliced(slash + 1));
    if (!first || !last || !total || *first > *last || *last >= *total)
        return std::nullopt;
    return ContentRange{*first, *last, *total};
}

bool continuesDownload(const ContentRange& range, qint64 written, qint64 askedLast, qint64 total)
{
    // With 100 bytes written, 199 asked for and a total of 500, 100-149/500 continues the download
    // although it is short; 99-199/500 does not.
    return range.first == written && range.last <= askedLast && range.total == total;
}

} // namespace NodeSetup
