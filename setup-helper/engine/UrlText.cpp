/*
 * Removes user names and passwords from URLs before they are shown. A parsed QUrl is left to Qt,
 * raw text is cut by position, and a foreign sentence is searched for the spellings in which it
 * may quote the URL.
 */
#include "UrlText.h"

namespace NodeSetup {

QString shownURL(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveUserInfo).toString(QUrl::FullyEncoded);
}

QString shownURLText(const QString& text)
{
    const qsizetype scheme = text.indexOf(QLatin1String("//"));
    if (scheme < 0)
        return text;
    const qsizetype authority = scheme + 2;
    qsizetype end = authority;
    while (end < text.size() && text[end] != QLatin1Char('/') && text[end] != QLatin1Char('?')
           && text[end] != QLatin1Char('#'))
        ++end;
    const qsizetype at = text.lastIndexOf(QLatin1Char('@'), end - 1);
    if (at < authority)
        return text;
    return text.left(authority) + text.mid(at + 1);
}

QString withoutUserInfo(QString text, const QUrl& url)
{
    if (url.userName().isEmpty() && url.password().isEmpty())
        return text;
    const QUrl shown = url.adjusted(QUrl::RemoveUserInfo);
    // A whole URL has no fully decoded form (Qt refuses it with a warning); its parts do.
    for (const QUrl::ComponentFormattingOptions format :
         {QUrl::ComponentFormattingOptions(QUrl::PrettyDecoded), QUrl::ComponentFormattingOptions(QUrl::FullyEncoded)}) {
        text.replace(url.toString(format), shown.toString(format));
        // toDisplayString() drops the password but keeps the user name, so that spelling needs its
        // own replacement.
        text.replace(url.toDisplayString(format), shown.toDisplayString(format));
    }
    for (const QUrl::ComponentFormattingOptions format :
         {QUrl::ComponentFormattingOptions(QUrl::PrettyDecoded), QUrl::ComponentFormattingOptions(QUrl::FullyEncoded),
          QUrl::ComponentFormattingOptions(QUrl::FullyDecoded)}) {
        // The user info on its own, as some texts quote the authority only.
        const QString user = url.userName(format);
        const QString password = url.password(format);
        if (!password.isEmpty())
            text.replace(user + QLatin1Char(':') + password + QLatin1Char('@'), QString());
        // Without this check an empty user name would strip every "@" from the sentence.
        if (!user.isEmpty())
            text.replace(user + QLatin1Char('@'), QString());
    }
    return text;
}

} // namespace NodeSetup
