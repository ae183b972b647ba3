// volta's platform.json of any bytes: either a problem or a default (which may be "", none
// named), never both; a default is exactly the text of node.runtime.
#include "managers/Volta.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));
    const VersionManagers::VoltaDefault found = VersionManagers::voltaDefault(content);
    if (!found.problem.isEmpty() && !found.version.isEmpty())
        std::abort();
    if (!found.version.isEmpty()) {
        const QJsonValue runtime = QJsonDocument::fromJson(content).object().value(QLatin1String("node")).toObject().value(
            QLatin1String("runtime"));
        if (!runtime.isString() || runtime.toString() != found.version)
            std::abort();
    }
    return 0;
}
