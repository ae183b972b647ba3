// The checksum list reader over any list: "name NUL list". The answer is the digest of
// the first well-formed line for exactly that name (64 hex digits, a blank, a blank or
// '*', the name; LF or CR LF line ends), in lower case, or none.
#include "PackageChecksum.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>

using namespace NodeSetup;

namespace {

std::optional<QByteArray> firstEntry(const QByteArray& list, const QByteArray& name)
{
    if (name.isEmpty())
        return std::nullopt;
    for (QByteArray line : list.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.size() < 66 || line.mid(66) != name || line.at(64) != ' '
            || (line.at(65) != ' ' && line.at(65) != '*'))
            continue;
        const QByteArray digest = line.left(64);
        if (std::all_of(digest.begin(), digest.end(), [](char c) { return std::isxdigit(uchar(c)) != 0; }))
            return digest.toLower();
    }
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype split = input.indexOf('\0');
    if (split < 0)
        return 0;
    const QByteArray name = input.left(split);
    const QByteArray list = input.mid(split + 1);

    const std::optional<QByteArray> found = checksumFor(list, name);
    if (found != firstEntry(list, name))
        std::abort();
    return 0;
}
