#pragma once

#include "ReleasePicking.h"
#include "VersionManagers.h"

#include <QByteArrayView>
#include <QString>

// volta: its folders and the default its tools/user/platform.json names.
namespace VersionManagers {

Pick voltaCandidate(const Places& places, const RuntimeVersion::Window& window);

// volta's tools/user/platform.json: the Node.js release its default names ("" when it names
// none), or a problem saying why the file gives no answer. A pure function of the bytes
// handed in: the bounded file read stays with voltaCandidate.
struct VoltaDefault
{
    QString version;
    QString problem;
};
VoltaDefault voltaDefault(QByteArrayView content);

} // namespace VersionManagers
