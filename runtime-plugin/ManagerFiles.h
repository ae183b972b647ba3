#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The version managers' own small files, read as each manager reads them. Pure functions of
// the bytes handed in: the folders and the bounded file reads stay with the caller.
namespace ManagerFiles {

// An nvm alias file: the first line that is not blank once a "#" comment is removed, without
// blanks at its end; "" when there is none.
QByteArray nvmAliasValue(QByteArrayView content);

// nvm's "lts/-N" (the Nth LTS line before the newest): N, or nullopt for any other name.
std::optional<int> nvmLtsBack(QStringView name);

// The line of a .tool-versions file that names nodejs: the line without its comment, and the
// versions it lists in order. nullopt when no line names nodejs.
struct ToolVersionsLine
{
    QByteArray line;  // "nodejs 20.1.0 22.3.0"
    QList<QByteArray> versions;
};
std::optional<ToolVersionsLine> toolVersionsNode(QByteArrayView content);

// volta's tools/user/platform.json: the Node.js release its default names ("" when it names
// none), or a problem saying why the file gives no answer.
struct VoltaDefault
{
    QString version;
    QString problem;
};
VoltaDefault voltaDefault(QByteArrayView content);

} // namespace ManagerFiles
