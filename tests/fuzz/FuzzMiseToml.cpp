// A mise configuration of any bytes through the TOML reader: it returns (toml++ is built
// without exceptions, so nothing is thrown), and what it gives is one of three: a problem and
// no versions, versions with the entry as a note shows it, or nothing at all.
#include "managers/MiseToml.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));
    const VersionManagers::MiseToolsNode found = VersionManagers::miseToolsNode(content);
    if (!found.problem.isEmpty() && !found.versions.isEmpty())
        std::abort();
    if (found.problem.isEmpty() && found.versions.isEmpty() != found.said.isEmpty())
        std::abort();
    for (const QString& version : found.versions) {
        if (!found.said.contains(version))
            std::abort();
    }
    return 0;
}
