// The install script for any package path: its fixed frame is intact, and the string
// literal in it, read back the way AppleScript reads a literal, gives the path unchanged,
// so nothing in a path can end the literal early or reach the shell unquoted.
#include "InstallScript.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

using namespace NodeSetup;

namespace {

// The path inside an AppleScript literal body back as it was; "" with ok false for text
// that is not a valid literal body (a lone backslash, an unescaped quote).
QString unescapeAppleScriptString(const QString& literalBody, bool* ok)
{
    QString text;
    text.reserve(literalBody.size());
    for (qsizetype i = 0; i < literalBody.size(); ++i) {
        const QChar c = literalBody.at(i);
        if (c == QLatin1Char('"')) {
            if (ok)
                *ok = false;
            return QString();
        }
        if (c == QLatin1Char('\\')) {
            if (i + 1 >= literalBody.size()
                || (literalBody.at(i + 1) != QLatin1Char('\\') && literalBody.at(i + 1) != QLatin1Char('"'))) {
                if (ok)
                    *ok = false;
                return QString();
            }
            text += literalBody.at(++i);
            continue;
        }
        text += c;
    }
    if (ok)
        *ok = true;
    return text;
}

const QString kHead = QStringLiteral("do shell script \"/usr/sbin/installer -pkg \" & quoted form of ");
const QString kTail = QStringLiteral(" & \" -target /\" with administrator privileges");

// Reads one AppleScript string literal at the start of text; returns its value and sets
// end to the position after its closing quote, or -1 when it is not a whole literal.
QString readLiteral(const QString& text, qsizetype& end)
{
    end = -1;
    if (!text.startsWith(QLatin1Char('"')))
        return {};
    QString value;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"')) {
            end = i + 1;
            return value;
        }
        if (c == QLatin1Char('\\')) {
            if (++i >= text.size())
                return {};
            const QChar escaped = text.at(i);
            if (escaped == QLatin1Char('n'))
                value += QLatin1Char('\n');
            else if (escaped == QLatin1Char('r'))
                value += QLatin1Char('\r');
            else if (escaped == QLatin1Char('t'))
                value += QLatin1Char('\t');
            else
                value += escaped;
            continue;
        }
        value += c;
    }
    return {};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString script = buildInstallScript(path);

    if (kHead.size() != 61 || kTail.size() != 45)
        std::abort();
    if (!script.startsWith(kHead) || !script.endsWith(kTail))
        std::abort();
    const QString literal = script.mid(kHead.size(), script.size() - kHead.size() - kTail.size());
    qsizetype end = -1;
    const QString value = readLiteral(literal, end);
    if (end != literal.size() || value != path)
        std::abort();
    bool ok = false;
    if (unescapeAppleScriptString(literal.mid(1, literal.size() - 2), &ok) != path || !ok)
        std::abort();
    return 0;
}
