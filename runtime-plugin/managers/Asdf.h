#pragma once

#include "ReleasePicking.h"
#include "VersionManagers.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <initializer_list>
#include <optional>

// asdf: its folders, the nodejs line of ~/.tool-versions walked as asdf walks it, and the
// version files of other managers when ~/.asdfrc asks for them.
namespace VersionManagers {

Pick asdfCandidate(const Places& places, const RuntimeVersion::Window& window);

// The line of a .tool-versions file that names the tool (asdf's "nodejs"; mise also takes
// "node"): the line without its comment, and the versions it lists in order. nullopt when no
// line names it. The readers are pure functions of the bytes handed in: the bounded file
// reads stay with asdfCandidate.
struct ToolVersionsLine
{
    QByteArray line;  // "nodejs 20.1.0 22.3.0"
    QList<QByteArray> versions;
};
std::optional<ToolVersionsLine> toolVersionsNode(QByteArrayView content, std::initializer_list<QByteArrayView> tools = {"nodejs"});

// Whether an asdfrc turns legacy_version_file on ("legacy_version_file = yes").
bool asdfLegacyVersionFile(QByteArrayView content);

// A .nvmrc or .node-version as asdf-nodejs reads it: the whole file, lower case, one "v" in
// front and the line ends at its end removed; "lts-<name>" read as "lts/<name>", an LTS code
// name as its major line ("lts/iron" -> "20").
QByteArray asdfLegacyVersion(QByteArrayView content);

} // namespace VersionManagers
