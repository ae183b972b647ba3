#include "MiseToml.h"

// toml++ checks its own state with assertions that abort, or (with NDEBUG) tells the
// optimiser to take them for granted; one does not hold for some malformed input ("[[[s[e",
// found by fuzz_mise_toml), on which the parser goes on to report an error of its own.
// Neither an abort nor a false assumption is wanted on a file of the user's: the checks are
// switched off here, NDEBUG or not.
#undef NDEBUG
#define TOML_ASSERT(expr) static_cast<void>(0)
// toml++ 3.3 (Debian 12 and 13) has only toml.h; later releases keep it beside toml.hpp.
#include <toml.h>

#include <algorithm>
#include <string_view>

namespace VersionManagers {

namespace {

// The names mise takes for Node.js under [tools].
constexpr std::string_view kNodeKeys[] = {"node", "core:node", "nodejs"};

// A version string of one entry: itself, or a table's "version".
std::optional<QString> versionOf(const toml::node& entry)
{
    if (const auto* text = entry.as_string())
        return QString::fromStdString(text->get());
    if (const auto* table = entry.as_table()) {
        if (const auto* version = table->get_as<std::string>("version"))
            return QString::fromStdString(version->get());
    }
    return std::nullopt;
}

// toml++ 3.3 reaches code it marks unreachable (undefined behaviour) when it asks whether a
// character of these ranges is a blank, as it does where one stands outside a string and a
// comment, which TOML does not allow anyway (found by fuzz_mise_toml). Each is read as U+FFFD
// instead: where TOML allows it the file means the same (no version holds one), elsewhere it
// is the same error.
bool mishandled(char32_t c)
{
    return (c > 0xA0 && c < 0x49A) || (c >= 0x2C5E && c < 0x3058 && c != 0x3000) || (c >= 0xFB06 && c < 0xFEFF);
}

QByteArray withoutMishandled(QByteArrayView content)
{
    const QList<uint> characters = QString::fromUtf8(content).toUcs4();
    if (std::none_of(characters.begin(), characters.end(), [](uint c) { return mishandled(c); }))
        return content.toByteArray();  // bytes that are no UTF-8 stay for toml++ to refuse
    QList<uint> replaced = characters;
    std::replace_if(replaced.begin(), replaced.end(), [](uint c) { return mishandled(c); }, 0xFFFDu);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(replaced.constData()), replaced.size()).toUtf8();
}

// toml++ makes a table of each part of a dotted key and walks and frees them recursively, so a
// key of some thousands of parts ("x.x.x...", a few KiB) overruns the stack. A key or table
// header stands on one line, and toml++ bounds the nesting of arrays and inline tables itself,
// so a bound on the dots of each line bounds the depth. A comment line holds no key.
constexpr qsizetype kDotsPerLineLimit = 256;

// The number (from 1) of the first line with more dots than that; 0 for none.
qsizetype lineWithTooManyDots(QByteArrayView content)
{
    qsizetype line = 1;
    qsizetype dots = 0;
    bool comment = false;
    bool blankSoFar = true;
    for (const char c : content) {
        if (c == '\n') {
            ++line;
            dots = 0;
            comment = false;
            blankSoFar = true;
            continue;
        }
        if (blankSoFar && c == '#')
            comment = true;
        blankSoFar = blankSoFar && (c == ' ' || c == '\t');
        if (c == '.' && !comment && ++dots > kDotsPerLineLimit)
            return line;
    }
    return 0;
}

QString quoted(const QString& version)
{
    return QLatin1Char('"') + version + QLatin1Char('"');
}

} // namespace

MiseToolsNode miseToolsNode(QByteArrayView content)
{
    MiseToolsNode found;
    if (const qsizetype line = lineWithTooManyDots(content)) {
        found.problem = QStringLiteral("is not read: line %1 holds more than %2 dots, so its keys may nest deeper than the reader allows")
                            .arg(line)
                            .arg(kDotsPerLineLimit);
        return found;
    }
    const QByteArray text = withoutMishandled(content);
    const toml::parse_result parsed = toml::parse(std::string_view(text.constData(), size_t(text.size())));
    if (!parsed) {
        const toml::parse_error& error = parsed.error();
        found.problem = QStringLiteral("is no TOML (%1 at line %2, column %3)")
                            .arg(QString::fromUtf8(error.description().data(), qsizetype(error.description().size())))
                            .arg(error.source().begin.line)
                            .arg(error.source().begin.column);
        return found;
    }
    const toml::table* tools = parsed.table().get_as<toml::table>("tools");
    if (!tools)
        return found;
    for (const std::string_view key : kNodeKeys) {
        const toml::node* entry = tools->get(key);
        if (!entry)
            continue;
        const QString name = QString::fromLatin1(key.data(), qsizetype(key.size()));
        const QString wrongForm = QStringLiteral("gives %1 in a form mise does not take").arg(name);
        if (const auto* list = entry->as_array()) {
            QStringList shown;
            for (const toml::node& element : *list) {
                const std::optional<QString> version = versionOf(element);
                if (!version)
                    return {{}, {}, wrongForm};
                found.versions.append(*version);
                shown.append(quoted(*version));
            }
            found.said = QStringLiteral("%1 = [%2]").arg(name, shown.join(QStringLiteral(", ")));
        } else if (const std::optional<QString> version = versionOf(*entry)) {
            found.versions = {*version};
            found.said = QStringLiteral("%1 = %2").arg(name, quoted(*version));
        } else {
            return {{}, {}, wrongForm};
        }
        if (found.versions.isEmpty())
            found.problem = QStringLiteral("gives %1 an empty list").arg(name);
        return found;
    }
    return found;
}

} // namespace VersionManagers
