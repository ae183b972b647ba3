#include "PrivilegedInstall.h"

#include "PackageContents.h"
#include "PackageSignature.h"
#include "RootInstallScript.h"
#include "SetupErrors.h"

#include <algorithm>
#include <utility>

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

// The values root-install.sh reads, as assignments in front of its text.
QString rootValues(const PrivilegedInstall& install)
{
    const QString component = QString::fromLatin1(SetupConstants::kNodeComponentIdentifier);
    const std::pair<const char*, QString> values[] = {
        {"pkgutil", install.programs.pkgutil},
        {"spctl", install.programs.spctl},
        {"xmllint", install.programs.xmllint},
        {"installer", install.programs.installer},
        {"folder_root", install.folderRoot},
        {"node_component", component},
        {"node_component_any_case", anyLetterCase(component)},
        {"refusal_not_a_file", kNotAFile},
        {"refusal_no_folder", kNoFolder},
        {"refusal_no_copy", kNoCopy},
        {"refusal_no_digest", kNoDigest},
        {"refusal_changed", kChanged},
        {"refusal_not_signed", notSigned(install.publisher)},
        {"refusal_not_notarized", notNotarized()},
        {"refusal_no_component", noNodeComponent()},
        {"refusal_other_release", otherRelease()},
        {"refusal_second_component", secondNodeComponent()},
        {"refusal_info_not_plain", packageInfoNotPlain()},
        {"refusal_info_unreadable", packageInfoUnreadable()},
        {"refusal_other_case", identifierInOtherCase()},
        {"refusal_link", linkInPackage()},
    };
    QString text;
    for (const auto& [name, value] : values)
        text += QLatin1String(name) + QLatin1Char('=') + shellWord(value) + QLatin1Char('\n');
    return text;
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

    return QStringList{shellWord(QString::fromLatin1(SetupConstants::kRootEnv)),
                       QStringLiteral("-i"),
                       shellWord(QStringLiteral("PATH=") + QLatin1String(SetupConstants::kRootSearchPath)),
                       shellWord(QString::fromLatin1(SetupConstants::kRootShell)),
                       QStringLiteral("-c"),
                       shellWord(rootValues(install) + QString::fromUtf8(kRootInstallScript)),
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
    // Line breaks as AppleScript's own escapes, so the AppleScript is one line whatever the
    // command holds (root's script has many).
    escaped.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    escaped.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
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
