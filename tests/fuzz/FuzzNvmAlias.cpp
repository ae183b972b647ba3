// An nvm alias file of any bytes, read as nvm reads it: the value is one line of the file,
// without its comment and its blanks at the end, and it is "" exactly when no line holds
// anything else. The same bytes as an alias name: "lts/-N" gives N only for a plain number.
#include "managers/Nvm.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

bool anyLineHoldsSomething(const QByteArray& content)
{
    for (const QByteArray& line : content.split('\n')) {
        const qsizetype comment = line.indexOf('#');
        for (const char c : comment < 0 ? line : line.first(comment))
            if (!isBlank(c))
                return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray value = VersionManagers::nvmAliasValue(content);
    if (value.contains('\n') || value.contains('#') || (!value.isEmpty() && isBlank(value.back())))
        std::abort();
    if (!content.contains(value) || value.isEmpty() == anyLineHoldsSomething(content))
        std::abort();

    const QString name = QString::fromUtf8(content);
    if (const std::optional<int> back = VersionManagers::nvmLtsBack(name)) {
        if (*back < 1 || !name.startsWith(QLatin1String("lts/-")) || !name.contains(QString::number(*back)))
            std::abort();
    }
    return 0;
}
