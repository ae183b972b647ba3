#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The stand-ins for pkgutil and spctl in tests/fixtures/package-signature. They answer
// for the case written in the file "signature-case" beside them (signed when there is
// none) and name the publisher written in "signature-publisher" (the Node.js project's
// when there is none); pkgutil expands a package as "package-case" and "package-release"
// say (a genuine 24.11.1 when there are none).
namespace SignatureStandIns {

// Copies both stand-ins into dir and writes the build's expected publisher beside them.
// Returns false when a file could not be written.
bool install(const QString& dir);

// The install log entries of a package that the stand-ins at pkgutil and spctl found
// signed and notarized, and of the release its name gives (24.11.1): the two answers,
// then the release read from inside it.
QStringList acceptedPackageEntries(const QString& pkgutil, const QString& spctl, const QString& packageFile);

// A package case of the pkgutil stand-in that holds something Node.js's build never makes,
// with what the refusal is about and the sentence that refuses the package.
struct RefusedContents
{
    QString packageCase;
    QString concerns;
    QString refusal;
};
QList<RefusedContents> refusedContents();

} // namespace SignatureStandIns
