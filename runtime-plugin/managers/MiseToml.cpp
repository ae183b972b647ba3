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

// toml++ 3.3 reaches a point it marks unreachable (undefined behaviour) when it asks whether
// some characters are blanks: those of these ranges, wherever the parser meets them outside
// a string (found by fuzz_mise_toml). A file holding one is not handed to it at all.
std::optional<char32_t> mishandledCharacter(QByteArrayView content)
{
    for (const char32_t c : QString::fromUtf8(content).toUcs4()) {
        if ((c > 0xA0 && c < 0x49A) || (c >= 0x2C5E && c < 0x3058 && c != 0x3000) || (c >= 0xFB06 && c < 0xFEFF))
            return c;
    }
    return std::nullopt;
}

QString quoted(const QString& version)
{
    return QLatin1Char('"') + version + QLatin1Char('"');
}

} // namespace

MiseToolsNode miseToolsNode(QByteArrayView content)
{
    MiseToolsNode found;
    if (const std::optional<char32_t> c = mishandledCharacter(content)) {
        found.problem = QStringLiteral("holds U+%1, a character the TOML reader cannot take safely")
                            .arg(QString::number(uint(*c), 16).toUpper().rightJustified(4, QLatin1Char('0')));
        return found;
    }
    const toml::parse_result parsed = toml::parse(std::string_view(content.data(), size_t(content.size())));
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
