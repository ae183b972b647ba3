// Any bytes as the small files of the home the managers read: a .nvmrc or .node-version as
// asdf-nodejs, fnm and nvm read it, ~/.asdfrc, and a shell start file looked at for fnm's hook.
// Each reader returns, and what it gives has the shape its caller relies on.
#include "managers/Asdf.h"
#include "managers/Fnm.h"
#include "managers/Nvm.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));

    const QByteArray asdf = VersionManagers::asdfLegacyVersion(content);
    if (asdf != asdf.trimmed() && !content.trimmed().toLower().startsWith('v'))
        std::abort();
    if (asdf.size() > content.size() || asdf != asdf.toLower())
        std::abort();

    const QByteArray fnm = VersionManagers::fnmVersionFileValue(content);
    if (fnm != fnm.trimmed() || !content.contains(fnm))
        std::abort();

    const QByteArray nvm = VersionManagers::nvmRcValue(content);
    if (nvm != nvm.trimmed() || nvm.contains('#') || (nvm.contains('=') && !nvm.startsWith('=')) || !content.contains(nvm))
        std::abort();

    if (VersionManagers::fnmUsesOnCd(content) && !(content.contains("fnm env") && content.contains("--use-on-cd")))
        std::abort();
    if (VersionManagers::asdfLegacyVersionFile(content) && !content.contains("legacy_version_file"))
        std::abort();
    return 0;
}
