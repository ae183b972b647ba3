// The administrator's command for any package path. The AppleScript is one line, and its
// string literal, read back the way AppleScript reads one, gives the shell text unchanged;
// the shell text, split into words the way sh splits it, is exactly the fixed frame with
// the path as one word of its own; nothing of the path stands outside single quotes. A
// path that no command can carry (a NUL character, empty) is refused with an error, never
// built into a command.
#include "PrivilegedInstall.h"
#include "SetupErrors.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>
#include <optional>

using namespace NodeSetup;

namespace {

const QString kHead = QStringLiteral("do shell script \"");
const QString kTail = QStringLiteral("\" with administrator privileges");

// The value of an AppleScript string literal body; nothing when an unescaped quote or a
// lone backslash ends it early.
std::optional<QString> readLiteralBody(const QString& body)
{
    QString value;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        if (c == QLatin1Char('"'))
            return std::nullopt;
        if (c == QLatin1Char('\\')) {
            if (++i >= body.size())
                return std::nullopt;
            const QChar escaped = body.at(i);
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
    return value;
}

// The words of a command line as sh splits it, for the forms a quoting function may use:
// single-quoted parts, backslash-escaped characters and plain characters, words apart by
// blanks. Nothing when a character the shell would act on stands unquoted.
std::optional<QStringList> shellWords(const QString& text)
{
    QStringList words;
    QString word;
    bool inWord = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(' ')) {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
        } else if (c == QLatin1Char('\'')) {
            const qsizetype end = text.indexOf(QLatin1Char('\''), i + 1);
            if (end < 0)
                return std::nullopt;
            word += text.mid(i + 1, end - i - 1);
            i = end;
            inWord = true;
        } else if (c == QLatin1Char('\\')) {
            if (++i >= text.size())
                return std::nullopt;
            word += text.at(i);
            inWord = true;
        } else if (c.isLetterOrNumber() || QStringLiteral("-_./:=,+@%").contains(c)) {
            word += c;
            inWord = true;
        } else {
            return std::nullopt;
        }
    }
    if (inWord)
        words.append(word);
    return words;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    PrivilegedInstall install;
    install.packagePath = path;
    install.sha256Hex = QByteArray(64, 'a');
    install.publisher = QStringLiteral("Developer ID Installer: Example's \"Signer\" (X1)");
    install.release = QStringLiteral("24.11.1");

    QString script;
    QString command;
    try {
        script = buildInstallScript(install);
        command = privilegedInstallCommand(install);
    } catch (const RuntimeError&) {
        if (!path.isEmpty() && !path.contains(QChar(0)))
            std::abort();  // a path that a command can carry was refused
        return 0;
    }
    if (path.isEmpty() || path.contains(QChar(0)))
        std::abort();

    if (!script.startsWith(kHead) || !script.endsWith(kTail) || script.contains(QLatin1Char('\n'))
        || script.contains(QLatin1Char('\r')))
        std::abort();
    const std::optional<QString> literal = readLiteralBody(script.mid(kHead.size(), script.size() - kHead.size() - kTail.size()));
    if (!literal || *literal != command)
        std::abort();

    const std::optional<QStringList> words = shellWords(command);
    if (!words || words->size() != 11)
        std::abort();
    const QStringList& w = *words;
    if (w[0] != QLatin1String("/usr/bin/env") || w[1] != QLatin1String("-i")
        || w[2] != QLatin1String("PATH=/usr/bin:/bin:/usr/sbin:/sbin") || w[3] != QLatin1String("/bin/sh")
        || w[4] != QLatin1String("-c") || w[7] != path || w[8] != QString(64, QLatin1Char('a'))
        || w[9] != install.publisher || w[10] != install.release)
        std::abort();
    // The script root's shell runs is the same for every path: it reaches the path only as "$1".
    PrivilegedInstall reference = install;
    reference.packagePath = QStringLiteral("/tmp/node-v24.11.1.pkg");
    static const QString kScript = shellWords(privilegedInstallCommand(reference)).value_or(QStringList(11)).at(5);
    if (w[5] != kScript)
        std::abort();
    return 0;
}
