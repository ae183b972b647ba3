#pragma once

#include "SetupConstants.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace NodeSetup {

// The one command that runs as root. The package lies in the user's temporary folder,
// where any program of the user's can replace it while the administrator prompt waits;
// so root installs only a copy it has made in a folder of its own and verified there
// again: the same SHA-256 as the download, the expected publisher's signature, the
// system's assessment, the release inside. What root does is root-install.sh, beside this
// file; the command carries its text with this struct's values assigned in front of it.
// Everything in the command is ours but the package path, which is carried as one quoted
// shell word.
struct PrivilegedInstall
{
    QString packagePath;   // the package the user-level checks accepted
    QByteArray sha256Hex;  // its SHA-256 as computed while it was written, 64 hex digits
    QString publisher;     // the first entry its certificate chain must show
    QString release;       // "X.Y.Z" of the accepted name, which its Node.js component must give
    ProgramPaths programs; // pkgutil, spctl, xmllint and installer
    QString folderRoot = QString::fromLatin1(SetupConstants::kPrivilegedFolderRoot);
};

// The shell text: /usr/bin/env -i with the fixed search path runs /bin/sh -c with
// root-install.sh's text, the values it reads assigned in front of it (the programs, the
// folder root, the component's identifier, every refusal sentence), and the package
// path, digest, publisher and release as $1 to $4. The script makes a folder by mktemp -d
// under folderRoot, copies the package in (a link or anything but a plain file refused),
// compares its SHA-256, asks pkgutil and spctl about the copy, expands the copy there and
// compares the version of its Node.js component with the release, runs installer -pkg
// <copy> -target / and removes the folder on every way out. Each refusal prints its
// sentence (privilegedRefusals) on standard error and exits with 1; a failing installer's
// output goes to standard error and its status is the command's.
// Throws RuntimeError when a value cannot be carried (a NUL character, a digest that is
// not 64 hex digits, a release that is not digits and dots). Pure.
QString privilegedInstallCommand(const PrivilegedInstall& install);

// One line of AppleScript: do shell script "<the shell text>" with administrator
// privileges, the text escaped for an AppleScript string (every backslash doubled first,
// then every double quote preceded by a backslash, a line feed written \n and a carriage
// return \r). Throws as above. Pure.
QString buildInstallScript(const PrivilegedInstall& install);

// Every sentence with which the command refuses a package.
QStringList privilegedRefusals(const QString& publisher);

// The refusal sentence the command's output holds, if any.
std::optional<QString> privilegedRefusalIn(const QString& output, const QString& publisher);

// text as one shell word: as it is when it holds only letters, digits and /._-:,+@%,
// else single-quoted ('\'' for each apostrophe).
QString shellWord(const QString& text);

} // namespace NodeSetup
