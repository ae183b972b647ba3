#include "AboutTexts.h"

namespace AboutTexts {

namespace {
// The first year of the ownership line's range.
constexpr int kFirstYear = 2023;
} // namespace

QString websiteUrl()
{
    return QStringLiteral(PLM_ABOUT_WEBSITE_URL);
}

QString helpDeskUrl()
{
    return QStringLiteral(PLM_ABOUT_HELPDESK_URL);
}

QString windowTitle(const QString& appName)
{
    return QStringLiteral("About %1").arg(appName);
}

QString heading(const QString& appName, const QString& version)
{
    // The closing tags are kept as the host has always shown them; the label renders them fine.
    // One-pass substitution: a "%2" inside the name is not replaced by the version.
    return QStringLiteral("<center><h2>%1 (version: %2)</h2></<center>").arg(appName, version);
}

QString computerIdRow(const QString& computerId)
{
    return QStringLiteral("<b>Computer ID:</b> %1").arg(computerId);
}

QString descriptionRow(const QString& description)
{
    return QStringLiteral("<b>Description:</b> %1").arg(description);
}

QString linkRow(const QString& name, const QString& url)
{
    return QStringLiteral("%1: <a href=\"%2\">%2</a>").arg(name, url);
}

QString legalNotice()
{
    // Both forms show it: the QML document reads it as a context property (AboutQml::present).
    return QStringLiteral(
        "This software is provided as is, without warranty of any kind. Downloading material "
        "may be restricted by the terms of the sites that publish it and by the law of your "
        "country; you alone are responsible for what you download and how you use it.");
}

QString ownershipLine(const QString& appName, int currentYear)
{
    return QStringLiteral("<b><center>%1 is the property of Corvane Software. "
                          "Copyright &copy; %2&ndash;%3. All rights reserved.</b>")
        .arg(appName, QString::number(kFirstYear), QString::number(currentYear));
}

} // namespace AboutTexts
