#include "LogEscape.h"

namespace LogEscape {

namespace {

bool mustEscape(char32_t c, LineEnds lineEnds)
{
    if (c == U'\t')
        return false;
    if (c == U'\n' || c == U'\r')
        return lineEnds == LineEnds::Escape;
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || (c >= 0xD800 && c <= 0xDFFF);
}

// \uXXXX or \xNN, in upper-case hex digits.
void appendHex(QString& out, QLatin1StringView prefix, uint value, int digits)
{
    out += prefix;
    out += QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

void appendCodePoint(QString& out, char32_t c, LineEnds lineEnds)
{
    if (mustEscape(c, lineEnds))
        appendHex(out, QLatin1StringView("\\u"), uint(c), 4);
    else if (c > 0xFFFF)
        out.append(QChar::fromUcs4(c));
    else
        out.append(QChar(char16_t(c)));
}

// The length of the well-formed UTF-8 sequence at bytes[i] and its code point, or 0 when the
// bytes there are no such sequence (the table of well-formed byte sequences of Unicode 3.9).
int decodeAt(QByteArrayView bytes, qsizetype i, char32_t& c)
{
    const auto at = [&](qsizetype k) { return uchar(bytes[i + k]); };
    const uchar b0 = at(0);
    if (b0 < 0x80) {
        c = b0;
        return 1;
    }
    int length = 0;
    uchar low = 0x80, high = 0xBF;  // the range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        c = b0 & 0x0F;
        if (b0 == 0xE0)
            low = 0xA0;  // no overlong form
        else if (b0 == 0xED)
            high = 0x9F;  // no surrogate
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        c = b0 & 0x07;
        if (b0 == 0xF0)
            low = 0x90;
        else if (b0 == 0xF4)
            high = 0x8F;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (i + length > bytes.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        const uchar b = at(k);
        if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF))
            return 0;
        c = (c << 6) | (b & 0x3F);
    }
    return length;
}

} // namespace

QString escaped(QStringView text, LineEnds lineEnds)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out.append(c);
            out.append(text[++i]);
        } else {
            appendCodePoint(out, c.unicode(), lineEnds);
        }
    }
    return out;
}

QString escapedUtf8(QByteArrayView bytes, LineEnds lineEnds)
{
    QString out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        char32_t c = 0;
        if (const int length = decodeAt(bytes, i, c)) {
            appendCodePoint(out, c, lineEnds);
            i += length;
        } else {
            appendHex(out, QLatin1StringView("\\x"), uchar(bytes[i]), 2);
            ++i;
        }
    }
    return out;
}

} // namespace LogEscape
