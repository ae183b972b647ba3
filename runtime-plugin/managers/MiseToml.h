#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

// The Node.js that a mise TOML file asks for. The only file that parses TOML, through toml++
// built without exceptions: nothing the parser does can throw past this function.
namespace VersionManagers {

struct MiseToolsNode
{
    // node's entry under [tools], in mise's order: a string gives one, a list gives its
    // entries, a table or a list of tables the "version" of each. Empty when the file names
    // no Node.js (and has no problem).
    QStringList versions;
    QString said;  // the entry as a note shows it: node = "lts", node = ["22", "24"]
    // Why the file gives no answer: "is no TOML (... at line 3, column 7)", or an entry in a
    // form mise does not take; "" otherwise.
    QString problem;
};

// A pure function of the bytes handed in: the bounded file read stays with miseCandidate.
MiseToolsNode miseToolsNode(QByteArrayView content);

} // namespace VersionManagers
