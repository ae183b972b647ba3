#include "PrivilegedInstall.h"

#include "PackageContents.h"
#include "PackageSignature.h"
#include "SetupErrors.h"

#include <algorithm>

namespace NodeSetup {

namespace {

const QString kNotAFile = QStringLiteral(
    "The installer package is no longer a plain file where it was checked; it was not installed.");
const QString kNoFolder = QStringLiteral(
    "A folder that only the administrator can write to could not be made for the installer package; "
    "it was not installed.");
const QString kNoCopy = QStringLiteral(
    "The installer package could not be copied into a folder that only the administrator can write to; "
    "it was not installed.");
const QString kNoDigest = QStringLiteral(
    "The SHA-256 of the copy of the installer package could not be computed as administrator; it was not installed.");
const QString kChanged = QStringLiteral(
    "The installer package changed after it was checked: its SHA-256 is not the one verified; it was not installed.");

// pkgutil's answer about the copy, read as the user-level check reads it: the status of a
// distribution signature, and the publisher as the first entry of the certificate chain.
// The copy's name is ours, so no line of the answer can come from the server.
const QString kPkgutilJudge = QStringLiteral(
    "{ sub(/^[ \\t]+/, \"\"); sub(/[ \\t\\r]+$/, \"\") }; "
    "/^Status:/ { status = $0 }; "
    "chain && $0 != \"\" { first = $0; chain = 0 }; "
    "$0 == \"Certificate Chain:\" { chain = 1; first = \"\" }; "
    "END { exit !(status == \"Status: signed by a developer certificate issued by Apple for distribution\" "
    "&& first == (\"1. \" ENVIRON[\"PUBLISHER\"])) }");

// spctl's verdict about the copy: accepted, with the source "Notarized Developer ID".
const QString kSpctlJudge = QStringLiteral(
    "{ sub(/^[ \\t]+/, \"\"); sub(/[ \\t\\r]+$/, \"\") }; "
    "/: rejected$/ { rejected = 1 }; "
    "/: accepted$/ { accepted = 1 }; "
    "$0 == \"source=Notarized Developer ID\" { notarized = 1 }; "
    "END { exit !(accepted && notarized && !rejected) }");

void requireCarriable(const QString& text, const QString& what)
{
    if (text.isEmpty() || text.contains(QChar(0)))
        throw RuntimeError(QStringLiteral("The %1 cannot be handed to the administrator's command: it is empty or "
                                          "holds a NUL character; nothing was installed.")
                               .arg(what));
}

QByteArray checkedDigest(const QByteArray& hex)
{
    bool ok = hex.size() == 64;
    for (char c : hex)
        ok = ok && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
    if (!ok)
        throw RuntimeError(QStringLiteral("The installer package's SHA-256 is not 64 hex digits, so the administrator's "
                                          "command could not check it; nothing was installed."));
    return hex.toLower();
}

QString tool(const char* path)
{
    return shellWord(QString::fromLatin1(path));
}

// The sentence for a package whose signature does not name the publisher, with the
// publisher taken from the command's third argument.
QString notSignedWord()
{
    const QString marker(QChar(1));
    const QString sentence = notSigned(marker);
    const qsizetype at = sentence.indexOf(marker);
    return shellWord(sentence.left(at)) + QStringLiteral("\"$3\"") + shellWord(sentence.mid(at + 1));
}

// The release the accepted name gives, as the command can carry it: digits and dots only.
QString checkedRelease(const QString& release)
{
    const bool ok = !release.isEmpty() && std::all_of(release.begin(), release.end(), [](QChar c) {
        return c == QLatin1Char('.') || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    });
    if (!ok)
        throw RuntimeError(QStringLiteral("The release \u201C%1\u201D is not digits and dots, so the administrator's "
                                          "command could not check the package against it; nothing was installed.")
                               .arg(release));
    return release;
}

// A case pattern that matches text in any ASCII letter case: each letter as [xX].
QString anyLetterCase(const QString& text)
{
    QString pattern;
    for (const QChar c : text) {
        if (c.isLetter() && c.unicode() < 0x80)
            pattern += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
        else
            pattern += c;
    }
    return pattern;
}

// The script that root's shell runs with $1 the package, $2 its digest, $3 the publisher,
// $4 the release.
QString rootScript(const PrivilegedInstall& install)
{
    const QString notSignedRefusal = notSignedWord();
    const QString notNotarizedRefusal = shellWord(notNotarized());
    const QString showAnswer = QStringLiteral("printf '%s\\n' \"$answer\" >&2; ");
    const QString otherReleaseRefusal = shellWord(otherRelease());
    const QString noComponentRefusal = shellWord(noNodeComponent());
    const QStringList lines = {
        QStringLiteral("umask 077"),
        QStringLiteral("refuse() { printf '%s\\n' \"$1\" >&2; exit 1; }"),
        QStringLiteral("dir="),
        QStringLiteral("clean() { if [ -n \"$dir\" ]; then %1 -rf -- \"$dir\"; fi; }").arg(tool(SetupConstants::kRootRemove)),
        // A signal still removes the folder: exit runs the EXIT trap.
        QStringLiteral("trap clean EXIT"),
        QStringLiteral("trap 'exit 129' HUP INT TERM"),
        // Early and without reading it: a FIFO would keep cp waiting.
        QStringLiteral("if [ ! -f \"$1\" ] || [ -h \"$1\" ]; then refuse %1; fi").arg(shellWord(kNotAFile)),
        QStringLiteral("dir=$(%1 -d %2) || refuse %3")
            .arg(tool(SetupConstants::kRootMktemp), shellWord(install.folderRoot + QStringLiteral("/nodesetup.XXXXXXXX")),
                 shellWord(kNoFolder)),
        QStringLiteral("copy=\"$dir/node.pkg\""),
        // -RP copies a link or a FIFO swapped in meanwhile as what it is, without following
        // or reading it; the check of the copy, where nobody else can reach, then refuses it.
        QStringLiteral("%1 -RP -- \"$1\" \"$copy\" || refuse %2").arg(tool(SetupConstants::kRootCopy), shellWord(kNoCopy)),
        QStringLiteral("if [ ! -f \"$copy\" ] || [ -h \"$copy\" ]; then refuse %1; fi").arg(shellWord(kNotAFile)),
        QStringLiteral("sum=$(%1 -a 256 < \"$copy\") || refuse %2").arg(tool(SetupConstants::kRootShasum), shellWord(kNoDigest)),
        QStringLiteral("if [ \"${sum%% *}\" != \"$2\" ]; then refuse %1; fi").arg(shellWord(kChanged)),
        QStringLiteral("answer=$(%1 --check-signature \"$copy\" 2>&1) || { %2refuse %3; }")
            .arg(shellWord(install.programs.pkgutil), showAnswer, notSignedRefusal),
        QStringLiteral("printf '%s\\n' \"$answer\" | PUBLISHER=\"$3\" %1 %2 || { %3refuse %4; }")
            .arg(tool(SetupConstants::kRootAwk), shellWord(kPkgutilJudge), showAnswer, notSignedRefusal),
        QStringLiteral("answer=$(%1 --assess --type install -v \"$copy\" 2>&1) || { %2refuse %3; }")
            .arg(shellWord(install.programs.spctl), showAnswer, notNotarizedRefusal),
        QStringLiteral("printf '%s\\n' \"$answer\" | %1 %2 || { %3refuse %4; }")
            .arg(tool(SetupConstants::kRootAwk), shellWord(kSpctlJudge), showAnswer, notNotarizedRefusal),
        // Which release the copy holds, read by the rules of PackageContents.h: the tree and
        // every entry at its top, hidden ones too, links refused, each PackageInfo a plain file
        // with a plain identifier, exactly one Node.js component and of release $4. What a
        // refusal is about goes on the line before it.
        QStringLiteral("%1 --expand \"$copy\" \"$dir/expanded\" >/dev/null 2>&1 || refuse %2")
            .arg(shellWord(install.programs.pkgutil), noComponentRefusal),
        QStringLiteral("release=$4"),
        QStringLiteral("found="),
        QStringLiteral("tree=\"$dir/expanded\""),
        QStringLiteral("concerning() { printf '%s\\n' \"$1\" >&2; refuse \"$2\"; }"),
        // $1 a folder, $2 its PackageInfo as shown.
        QStringLiteral("component() { info=\"$1/PackageInfo\"; "
                       "if [ -h \"$info\" ] || { [ -e \"$info\" ] && [ ! -f \"$info\" ]; }; then concerning \"$2\" %1; fi; "
                       "if [ ! -f \"$info\" ]; then return 0; fi; "
                       "id=$(%2 --nonet --xpath 'string(/pkg-info/@identifier)' \"$info\" 2>/dev/null) || id=; "
                       "case $id in ''|*[!A-Za-z0-9._-]*) concerning \"$2\" %3;; esac; "
                       "if [ \"$id\" = %4 ]; then "
                       "if [ -n \"$found\" ]; then concerning \"$2\" %5; fi; "
                       "found=1; "
                       "version=$(%2 --nonet --xpath 'string(/pkg-info/@version)' \"$info\" 2>/dev/null); "
                       "if [ \"${version#v}\" != \"$release\" ]; then concerning \"$version\" %6; fi; "
                       "else case $id in %7) concerning \"$id\" %8;; esac; fi; }")
            .arg(shellWord(packageInfoNotPlain()), shellWord(install.programs.xmllint), shellWord(packageInfoUnreadable()),
                 shellWord(QString::fromLatin1(SetupConstants::kNodeComponentIdentifier)), shellWord(secondNodeComponent()),
                 otherReleaseRefusal, anyLetterCase(QString::fromLatin1(SetupConstants::kNodeComponentIdentifier)),
                 shellWord(identifierInOtherCase())),
        QStringLiteral("if [ -h \"$tree\" ]; then concerning . %1; fi").arg(shellWord(linkInPackage())),
        QStringLiteral("if [ -d \"$tree\" ]; then component \"$tree\" PackageInfo; "
                       "for entry in \"$tree\"/* \"$tree\"/.*; do name=${entry##*/}; "
                       "case $name in .|..) continue;; esac; "
                       "if [ -h \"$entry\" ]; then concerning \"$name\" %1; fi; "
                       "if [ -d \"$entry\" ]; then component \"$entry\" \"$name/PackageInfo\"; fi; done; fi")
            .arg(shellWord(linkInPackage())),
        QStringLiteral("if [ -z \"$found\" ]; then refuse %1; fi").arg(noComponentRefusal),
        QStringLiteral("output=$(%1 -pkg \"$copy\" -target / 2>&1) || { status=$?; printf '%s\\n' \"$output\" >&2; "
                       "exit \"$status\"; }")
            .arg(shellWord(install.programs.installer)),
        QStringLiteral("if [ -n \"$output\" ]; then printf '%s\\n' \"$output\"; fi"),
    };
    return lines.join(QStringLiteral("; "));
}

} // namespace

QString shellWord(const QString& text)
{
    // Words the shell takes as they are stay readable.
    const auto plain = [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || QStringView(u"/._-:,+@%").contains(c);
    };
    if (!text.isEmpty() && std::all_of(text.begin(), text.end(), plain))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString privilegedInstallCommand(const PrivilegedInstall& install)
{
    requireCarriable(install.packagePath, QStringLiteral("installer package's path"));
    requireCarriable(install.publisher, QStringLiteral("expected publisher"));
    requireCarriable(install.folderRoot, QStringLiteral("administrator's temporary folder"));
    for (const QString& program :
         {install.programs.pkgutil, install.programs.spctl, install.programs.xmllint, install.programs.installer})
        requireCarriable(program, QStringLiteral("program path \u201C%1\u201D").arg(program));
    const QByteArray digest = checkedDigest(install.sha256Hex);
    const QString release = checkedRelease(install.release);

    return QStringList{tool(SetupConstants::kRootEnv),
                       QStringLiteral("-i"),
                       shellWord(QStringLiteral("PATH=") + QLatin1String(SetupConstants::kRootSearchPath)),
                       tool(SetupConstants::kRootShell),
                       QStringLiteral("-c"),
                       shellWord(rootScript(install)),
                       QStringLiteral("nodesetup"),
                       shellWord(install.packagePath),
                       QString::fromLatin1(digest),
                       shellWord(install.publisher),
                       release}
        .join(QLatin1Char(' '));
}

QString buildInstallScript(const PrivilegedInstall& install)
{
    QString escaped = privilegedInstallCommand(install);
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QStringLiteral("do shell script \"") + escaped + QStringLiteral("\" with administrator privileges");
}

QStringList privilegedRefusals(const QString& publisher)
{
    return QStringList{kNotAFile, kNoFolder, kNoCopy, kNoDigest, kChanged, notSigned(publisher), notNotarized()}
         + packageContentRefusals();
}

std::optional<QString> privilegedRefusalIn(const QString& output, const QString& publisher)
{
    for (const QString& sentence : privilegedRefusals(publisher)) {
        if (output.contains(sentence))
            return sentence;
    }
    return std::nullopt;
}

} // namespace NodeSetup
