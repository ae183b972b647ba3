/*
 * Turns escaped log text back into the UTF-16 or bytes it stands for, and refuses input that is
 * not a valid escape sequence. text() undoes the escapes, and utf8() builds on its result,
 * encoding characters and turning the surrogates that stand for raw bytes back into those bytes.
 */
#include "LogUnescape.h"

namespace LogUnescape {

namespace {

// Gives nothing when fewer than the wanted digits remain. "1B" gives 1 * 16 + 11 = 27.
std::optional<uint> hexAt(QStringView text, qsizetype at, int digits)
{
    if (at + digits > text.size())
        return std::nullopt;
    uint value = 0;
    for (int k = 0; k < digits; ++k) {
        // Upper-case digits only: that is what the escape writes.
        const char16_t c = text[at + k].unicode();
        if (c >= u'0' && c <= u'9')
            value = value * 16 + uint(c - u'0');
        else if (c >= u'A' && c <= u'F')
            value = value * 16 + uint(c - u'A' + 10);
        else
            return std::nullopt;
    }
    return value;
}

// U+00E9 takes the two-byte branch and gives C3 A9. Surrogates must be dealt with by the caller,
// as they would be encoded here like other units.
void appendUtf8(QByteArray& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

} // namespace

// Tab is the one control character let through; line feed and carriage return count as acting.
bool actsOnDisplay(char16_t c)
{
    const auto in = [c](char16_t first, char16_t last) { return c >= first && c <= last; };
    return (c < 0x20 && c != u'\t') || in(0x7F, 0x9F) || c == 0x061C || in(0x200B, 0x200F) || in(0x2028, 0x202E)
        || c == 0x2060 || in(0x2066, 0x2069) || c == 0xFEFF;
}

std::optional<QString> text(QStringView logged)
{
    QString out;
    for (qsizetype i = 0; i < logged.size(); ++i) {
        if (logged[i] != u'\\') {
            out += logged[i];
            continue;
        }
        // A backslash at the very end gets a null kind, hence no digits, and fails like an unknown
        // escape or a doubled backslash.
        const QChar kind = i + 1 < logged.size() ? logged[i + 1] : QChar();
        const int digits = kind == u'u' ? 4 : kind == u'x' ? 2 : 0;
        const std::optional<uint> value = digits ? hexAt(logged, i + 2, digits) : std::nullopt;
        if (!value)
            return std::nullopt;
        out += QChar(char16_t(digits == 2 ? 0xDC00 + *value : *value));
        // Stops on the last digit; the loop's own increment steps past it.
        i += 1 + digits;
    }
    return out;
}

std::optional<QByteArray> utf8(QStringView logged)
{
    const std::optional<QString> decoded = text(logged);
    if (!decoded)
        return std::nullopt;
    QByteArray out;
    for (qsizetype i = 0; i < decoded->size(); ++i) {
        const char16_t c = decoded->at(i).unicode();
        // Pairs come first because their low half may lie in the byte range: D83D DC80 is U+1F480,
        // not a stray unit followed by byte 80.
        if (QChar::isHighSurrogate(c) && i + 1 < decoded->size() && decoded->at(i + 1).isLowSurrogate()) {
            appendUtf8(out, QChar::surrogateToUcs4(c, decoded->at(++i).unicode()));
        } else if (c >= 0xDC80 && c <= 0xDCFF) {
            out += char(c - 0xDC00);
        } else if (QChar::isSurrogate(c)) {
            return std::nullopt;  // no UTF-8 gives it
        } else {
            appendUtf8(out, c);
        }
    }
    return out;
}

} // namespace LogUnescape
