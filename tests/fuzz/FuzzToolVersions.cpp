// A .tool-versions file of any bytes: the nodejs line found is one line without its comment,
// blanks collapsed, "nodejs" and the versions it lists in order, none of them empty or
// holding a blank.
#include "managers/Asdf.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<VersionManagers::ToolVersionsLine> found = VersionManagers::toolVersionsNode(content);
    if (!found)
        return 0;
    if (found->versions.isEmpty() || found->line.contains('\n') || found->line.contains('#'))
        std::abort();
    for (const QByteArray& version : found->versions) {
        if (version.isEmpty() || version.simplified() != version || version.contains(' '))
            std::abort();
    }
    if (found->line != "nodejs " + found->versions.join(' '))
        std::abort();
    return 0;
}
