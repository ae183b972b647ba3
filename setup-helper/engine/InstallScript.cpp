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

QString unescapeAppleScriptString(const QString& literalBody, bool* ok)
{
    QString text;
    text.reserve(literalBody.size());
    for (qsizetype i = 0; i < literalBody.size(); ++i) {
        const QChar c = literalBody.at(i);
        if (c == QLatin1Char('"')) {
            if (ok)
                *ok = false;
            return QString();
        }
        if (c == QLatin1Char('\\')) {
            if (i + 1 >= literalBody.size()
                || (literalBody.at(i + 1) != QLatin1Char('\\') && literalBody.at(i + 1) != QLatin1Char('"'))) {
                if (ok)
                    *ok = false;
                return QString();
            }
            text += literalBody.at(++i);
            continue;
        }
        text += c;
    }
    if (ok)
        *ok = true;
    return text;
}

} // namespace NodeSetup
