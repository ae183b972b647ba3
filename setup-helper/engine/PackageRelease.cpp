#include "PackageRelease.h"

#include "SetupErrors.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace NodeSetup {

namespace {

// One attribute of the PackageInfo's root element, as the shell's $(...) gives it: without
// the line feeds at its end. "" when xmllint fails.
QString attribute(const ProgramPaths& programs, const QString& packageInfo, const QString& name,
                  const ProcessRunnerFunction& run)
{
    const ProcessResult answer = run(programs.xmllint,
                                     {QStringLiteral("--nonet"), QStringLiteral("--xpath"),
                                      QStringLiteral("string(/pkg-info/@%1)").arg(name), packageInfo},
                                     SetupConstants::kProgramAnswerTimeLimitMs);
    if (answer.status != 0)
        return QString();
    QString value = answer.output;
    while (value.endsWith(QLatin1Char('\n')))
        value.chop(1);
    return value;
}

} // namespace

QString otherRelease()
{
    return QStringLiteral("The installer package holds another release of Node.js than its name gives; it was not "
                          "installed.");
}

QString noNodeComponent()
{
    return QStringLiteral("The installer package could not be opened, or it holds no Node.js component; it was not "
                          "installed.");
}

QStringList nodeComponentVersions(const ProgramPaths& programs, const QString& packageFile, const QString& scratchFolder,
                                  const ProcessRunnerFunction& run)
{
    const QTemporaryDir scratch(QDir(scratchFolder).filePath(QStringLiteral("nodesetup-package-XXXXXX")));
    if (!scratch.isValid())
        throw RuntimeError(QStringLiteral("No folder to open the installer package in could be made in \u201C%1\u201D: %2")
                               .arg(scratchFolder, scratch.errorString()));
    // pkgutil makes the folder itself and refuses one that exists.
    const QString expanded = scratch.filePath(QStringLiteral("expanded"));
    const ProcessResult expand = run(programs.pkgutil, {QStringLiteral("--expand"), packageFile, expanded},
                                     SetupConstants::kPackageExpandTimeLimitMs);
    if (expand.status != 0)
        throw RuntimeError(noNodeComponent());

    QStringList versions;
    const QDir components(expanded);
    // The components are the folders NAME.pkg; Distribution and Resources/ are the product's.
    for (const QString& component :
         components.entryList({QStringLiteral("*.pkg")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QFileInfo packageInfo(components.filePath(component + QStringLiteral("/PackageInfo")));
        if (packageInfo.isSymLink() || !packageInfo.isFile())
            continue;
        const QString path = packageInfo.filePath();
        if (attribute(programs, path, QStringLiteral("identifier"), run)
            == QLatin1String(SetupConstants::kNodeComponentIdentifier))
            versions.append(attribute(programs, path, QStringLiteral("version"), run));
    }
    if (versions.isEmpty())
        throw RuntimeError(noNodeComponent());
    return versions;
}

bool isRelease(const QString& version, const QString& release)
{
    return !release.isEmpty() && (version == release || version == QLatin1Char('v') + release);
}

} // namespace NodeSetup
