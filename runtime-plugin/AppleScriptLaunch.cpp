#include "AppleScriptLaunch.h"

#include "SafeFileWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace AppleScriptLaunch {

bool runAppleScriptResource(const QString& resourcePath, const QString& fileName,
                            const QList<QString>& extraArguments, const QString& tempDir,
                            const QString& program)
{
    if (fileName.isEmpty())
        return false;
    if (QFileInfo(fileName).fileName() != fileName)
        return false;
    if (tempDir.isEmpty())
        return false;
    const QString target = QDir(tempDir).filePath(fileName);

    QFile resource(resourcePath);
    if (!resource.open(QIODevice::ReadOnly))
        return false;
    const QByteArray script = resource.readAll();
    // A partly written script must never run, so a failed write ends here.
    if (resource.error() != QFileDevice::NoError || !SafeFileWrite::replaceFile(target, script))
        return false;

    // Detached, working folder inherited; the script's outcome is its own business.
    return QProcess::startDetached(program, QStringList{target} + extraArguments);
}

} // namespace AppleScriptLaunch
