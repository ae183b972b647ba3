#include "InstallScript.h"

namespace NodeSetup {

QString buildInstallScript(const QString& packagePath)
{
    QString escaped = packagePath;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QStringLiteral("do shell script \"/usr/sbin/installer -pkg \" & quoted form of ") + QLatin1Char('"') + escaped
         + QLatin1Char('"') + QStringLiteral(" & \" -target /\" with administrator privileges");
}

} // namespace NodeSetup
