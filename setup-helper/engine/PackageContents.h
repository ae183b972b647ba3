#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace NodeSetup {

// Which release an expanded installer package holds, decided from what lies at its top
// level. Node.js builds its package with pkgbuild and productbuild: pkgutil --expand gives
// Distribution, Resources/ and one folder per component, the one for Node.js itself with a
// PackageInfo whose identifier is org.nodejs.node.pkg and whose version is "v" + the
// release. Anything else that could make the installer take another component for Node.js
// fails the package instead of being passed over, since Node.js's own build makes none of
// it. Root's command reads the package by the same rules (root-install.sh); this is the
// read at user level, pure, so the edge (PackageRelease.cpp) only lists and reads files.

// The two attributes of a PackageInfo's root element, as root's shell reads them with
// xmllint's string(/pkg-info/@NAME) inside $(...): "" for an attribute that is not there or
// a root element other than pkg-info (without a namespace), line feeds at the end dropped.
// xmllint, without --dtdattr, adds no attribute from a DTD's defaults, so neither does this.
struct PackageInfoFields
{
    QString identifier;
    QString version;
};

// nullopt when the text is not well-formed XML. Pure.
std::optional<PackageInfoFields> readPackageInfo(const QByteArray& xml);

// One place at the top of the expanded tree where a component's PackageInfo may lie: the
// tree itself (name "") and every entry in it, hidden ones included, not followed.
// Unexamined: the entry, or its PackageInfo, is there but could not be looked at (root,
// who can, may find a component there), so the package is refused.
struct ExpandedEntry
{
    enum class Kind { Folder, Link, Other, Unexamined };
    enum class Info { None, PlainFile, NotPlainFile, Unexamined };

    QString name;
    Kind kind = Kind::Other;
    Info info = Info::None;                 // what lies at name/PackageInfo, for a folder
    std::optional<PackageInfoFields> fields; // a plain PackageInfo's attributes; nullopt: unreadable
    QString problem;                         // why an Unexamined entry or PackageInfo could not be looked at
};

// The verdict on an expanded package: the version its Node.js component gives (when one was
// met), and the sentence that refuses the package with what that sentence is about (an
// entry, an identifier; "" when the version found or nothing more says it), for the log.
struct ComponentVerdict
{
    QString version;
    QString refusal;  // "" when the package holds exactly one Node.js component of release
    QString concerns;
};

// Entries in the order root's shell meets them (the tree, then its names as the shell's
// globs * and .* list them). release is "X.Y.Z"; the version may carry a "v". Pure.
ComponentVerdict judgeExpandedPackage(const QList<ExpandedEntry>& entries, const QString& release);

// The sentences that refuse a package for what it holds.
QString otherRelease();
QString noNodeComponent();
QString linkInPackage();
QString packageInfoNotPlain();
QString packageInfoUnreadable();
QString identifierInOtherCase();
QString secondNodeComponent();
QString entryNotExamined();
QStringList packageContentRefusals();

// Whether a version read from PackageInfo ("v" optional) is exactly release ("X.Y.Z").
bool isRelease(const QString& version, const QString& release);

// Whether text is an identifier root's shell can judge: ASCII letters, digits, '.', '_'
// and '-' only, not empty. Others are refused rather than compared.
bool isPlainIdentifier(QStringView text);

} // namespace NodeSetup
