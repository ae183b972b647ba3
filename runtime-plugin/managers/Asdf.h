#pragma once

#include "ReleasePicking.h"
#include "VersionManagers.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

// asdf: its folders, and the nodejs line of ~/.tool-versions walked as asdf walks it.
namespace VersionManagers {

Pick asdfCandidate(const Places& places, const RuntimeVersion::Window& window);

// The line of a .tool-versions file that names nodejs: the line without its comment, and the
// versions it lists in order. nullopt when no line names nodejs. A pure function of the bytes
// handed in: the bounded file read stays with asdfCandidate.
struct ToolVersionsLine
{
    QByteArray line;  // "nodejs 20.1.0 22.3.0"
    QList<QByteArray> versions;
};
std::optional<ToolVersionsLine> toolVersionsNode(QByteArrayView content);

} // namespace VersionManagers
