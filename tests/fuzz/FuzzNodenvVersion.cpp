// A nodenv version file of any bytes: the word read lies inside the first 1024 bytes, is a
// piece of the file as it stands, and holds no blank, line end or NUL.
#include "managers/Nodenv.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray word = VersionManagers::nodenvVersionWord(content);
    if (word.size() > 1024 || !content.first(qMin<qsizetype>(content.size(), 1024)).contains(word))
        std::abort();
    for (const char c : word)
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0')
            std::abort();
    return 0;
}
