// The log escape over any bytes, taken as UTF-8 and as UTF-16, in each of its forms: what it
// writes holds nothing that could steer a terminal, end a line or reorder the text (line
// feeds aside where they are kept, each later line indented in the Indent form), and it
// reads back to exactly what it was given.
#include "LogEscape.h"
#include "LogUnescape.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using LogEscape::LineEnds;

void requireShowable(const QString& logged, LineEnds lineEnds)
{
    for (qsizetype i = 0; i < logged.size(); ++i) {
        const char16_t c = logged[i].unicode();
        const bool lineFeed = c == u'\n' || (c == u'\r' && i + 1 < logged.size() && logged[i + 1] == u'\n');
        if (lineFeed) {
            if (lineEnds == LineEnds::Escape)
                std::abort();
            if (c == u'\n' && lineEnds == LineEnds::Indent && QStringView(logged).sliced(i + 1, qMin<qsizetype>(2, logged.size() - i - 1)) != u"  ")
                std::abort();
            continue;
        }
        if (LogUnescape::actsOnDisplay(c))
            std::abort();
        if (QChar::isHighSurrogate(c) ? !(i + 1 < logged.size() && logged[++i].isLowSurrogate()) : QChar::isLowSurrogate(c))
            std::abort();
    }
}

// The Indent form's two blanks taken off, where they follow a line feed.
QString unindented(const QString& logged, LineEnds lineEnds)
{
    return lineEnds == LineEnds::Indent ? QString(logged).replace(QStringLiteral("\n  "), QStringLiteral("\n")) : logged;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(text.data(), data, size_t(text.size()) * sizeof(QChar));  // any UTF-16, lone surrogates too

    for (const LineEnds lineEnds : {LineEnds::Escape, LineEnds::Keep, LineEnds::Indent}) {
        const QString fromBytes = LogEscape::escapedUtf8(bytes, lineEnds);
        requireShowable(fromBytes, lineEnds);
        if (LogUnescape::utf8(unindented(fromBytes, lineEnds)) != bytes)
            std::abort();
        if (fromBytes != LogEscape::escaped(LogEscape::decodedUtf8(bytes), lineEnds))
            std::abort();

        const QString fromText = LogEscape::escaped(text, lineEnds);
        requireShowable(fromText, lineEnds);
        if (LogUnescape::text(unindented(fromText, lineEnds)) != text)
            std::abort();
    }
    // Text without a control is shown as it is, its backslashes aside.
    if (LogEscape::holdsControl(text) != (LogEscape::escaped(text) != QString(text).replace(u'\\', QStringLiteral("\\u005C"))))
        std::abort();
    return 0;
}
