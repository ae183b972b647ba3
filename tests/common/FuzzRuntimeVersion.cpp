// A runtime's answer to --version of any bytes, read as the engine reads it. Byte 0 picks
// the runtime; the rest is the answer. A version read is a word of the first line starting
// with a digit, split into the parts partsOf gives; the first line is at most 256 bytes with
// no line feed; and the answer, escaped for the log, holds nothing a terminal or a line
// reader would act on.
#include "LogEscape.h"
#include "RuntimeVersion.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

bool actsOnATerminal(char16_t c)
{
    return (c < 0x20 && c != u'\t') || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const RuntimeVersion::Kind kinds[] = {RuntimeVersion::Kind::Node, RuntimeVersion::Kind::Deno, RuntimeVersion::Kind::Bun};
    const RuntimeVersion::Kind kind = kinds[data[0] % 3];
    const QByteArray answer(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    const QByteArray line = RuntimeVersion::firstLine(answer);
    if (line.size() > RuntimeVersion::kFirstLineByteLimit || line.contains('\n') || !answer.startsWith(line))
        std::abort();

    const RuntimeVersion::Version version = RuntimeVersion::read(kind, answer);
    if (version.known() != !version.text.isEmpty())
        std::abort();
    if (version.known()) {
        const QChar first = version.text.front();
        if (first < u'0' || first > u'9' || version.text.contains(u' ') || version.text.contains(u'\t'))
            std::abort();
        if (version.parts != RuntimeVersion::partsOf(version.text) || RuntimeVersion::compare(version.parts, version.parts) != 0)
            std::abort();
    }
    RuntimeVersion::judge(version, RuntimeVersion::engineWindow(kind));
    RuntimeVersion::prefixMayBeInside(version.parts, {QStringLiteral("22.0.0"), QStringLiteral("24.1")});

    const QString logged = LogEscape::escapedUtf8(line);
    for (qsizetype i = 0; i < logged.size(); ++i) {
        const QChar c = logged[i];
        if (actsOnATerminal(c.unicode()))
            std::abort();
        if (c.isHighSurrogate() ? !(i + 1 < logged.size() && logged[++i].isLowSurrogate()) : c.isLowSurrogate())
            std::abort();
    }
    return 0;
}
