#include "LogEscape.h"

namespace LogEscape {

namespace {

// Always written as \uXXXX, besides a backslash and a lone surrogate; a line feed or
// carriage return reaches this only where the caller escapes line ends.
bool mustEscape(char32_t c)
{
    if (c < 0x20)
        return c != U'\t';
    if (c < 0x7F)
        return false;
    return c <= 0x9F                       // DEL and C1
        || c == 0x061C                     // Arabic letter mark
        || (c >= 0x200B && c <= 0x200F)    // zero-width space, joiners, LRM, RLM
        || (c >= 0x2028 && c <= 0x202E)    // line and paragraph separators, embeddings, overrides
        || c == 0x2060                     // word joiner
        || (c >= 0x2066 && c <= 0x2069)    // isolates
        || c == 0xFEFF;                    // zero-width no-break space, byte-order mark
}

// \uXXXX or \xNN, in upper-case hex digits.
void appendHex(QString& out, QLatin1StringView prefix, uint value, int digits)
{
    out += prefix;
    out += QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

// The lone surrogates decodedUtf8() stands a byte that does not decode with.
constexpr char16_t kUndecodedByte = 0xDC00;

bool isUndecodedByte(char16_t c)
{
    return c >= kUndecodedByte + 0x80 && c <= kUndecodedByte + 0xFF;
}

void appendCodeUnit(QString& out, char16_t c)
{
    if (isUndecodedByte(c))
        appendHex(out, QLatin1StringView("\\x"), uint(c - kUndecodedByte), 2);
    else if (c == u'\\' || mustEscape(c) || QChar::isSurrogate(c))
        appendHex(out, QLatin1StringView("\\u"), uint(c), 4);
    else
        out.append(QChar(c));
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
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out.append(text[i]);
            out.append(text[++i]);
        } else if (lineEnds != LineEnds::Escape
                   && (c == u'\n' || (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n'))) {
            // A carriage return alone would put the cursor back over what the line said.
            out.append(QChar(c));
            if (c == u'\n' && lineEnds == LineEnds::Indent)
                out.append(QLatin1StringView("  "));
        } else {
            appendCodeUnit(out, c);
        }
    }
    return out;
}

QString decodedUtf8(QByteArrayView bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        char32_t c = 0;
        if (const int length = decodeAt(bytes, i, c)) {
            if (c > 0xFFFF)
                out.append(QChar::fromUcs4(c));
            else
                out.append(QChar(char16_t(c)));
            i += length;
        } else {
            out.append(QChar(char16_t(kUndecodedByte + uchar(bytes[i]))));
            ++i;
        }
    }
    return out;
}

QString escapedUtf8(QByteArrayView bytes, LineEnds lineEnds)
{
    return escaped(decodedUtf8(bytes), lineEnds);
}

bool holdsControl(QStringView text)
{
    // Every message of a host passes here. Printable ASCII, the usual text, is skipped eight
    // characters to a test (the compiler makes it a vector compare); the rest is looked at
    // one by one.
    const char16_t* const units = text.utf16();
    qsizetype i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        unsigned outside = 0;
        for (int k = 0; k < 8; ++k)
            outside |= unsigned(char16_t(units[i + k] - 0x20) >= 0x5F);
        if (outside)
            break;
    }
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x20 && c < 0x7F)
            continue;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (mustEscape(c) || QChar::isSurrogate(c))  // line ends included
            return true;
    }
    return false;
}

} // namespace LogEscape
