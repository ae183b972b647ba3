// A node_version.h of any bytes: the release read is "" or three plain numbers joined by dots,
// each written in the file on its own #define line.
#include "managers/N.h"

#include <QByteArray>
#include <QRegularExpression>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString release = VersionManagers::nodeVersionHeaderRelease(content);
    if (release.isEmpty())
        return 0;
    static const QRegularExpression shape(QStringLiteral("^[0-9]{1,9}\\.[0-9]{1,9}\\.[0-9]{1,9}$"));
    if (!shape.match(release).hasMatch())
        std::abort();
    if (!content.contains("#define NODE_MAJOR_VERSION " + release.section(QLatin1Char('.'), 0, 0).toLatin1()))
        std::abort();
    return 0;
}
