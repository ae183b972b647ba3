// A runtime's answer to --version of any bytes, read as the engine reads it. Byte 0 picks
// the runtime; the rest is the answer. A version read is a word of the first line starting
// with a digit, split into the parts partsOf gives; the first line is at most 256 bytes with
// no line feed; and the answer, escaped for the log, holds nothing a terminal, a line
// reader or a bidi display would act on, and reads back to the bytes it was.
#include "LogEscape.h"
#include "LogUnescape.h"
#include "RuntimeVersion.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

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
        if (LogUnescape::actsOnDisplay(c.unicode()))
            std::abort();
        if (c.isHighSurrogate() ? !(i + 1 < logged.size() && logged[++i].isLowSurrogate()) : c.isLowSurrogate())
            std::abort();
    }
    if (LogUnescape::utf8(logged) != line)
        std::abort();
    return 0;
}
