#pragma once

#include <QString>

// The texts of the About window. Plain functions of their inputs, so the rows can be
// checked without building a window.
namespace AboutTexts {

// The maker's addresses (build settings).
QString websiteUrl();
QString helpDeskUrl();

// "About <application>".
QString windowTitle(const QString& appName);

// The widget dialog's rows, in order.
QString heading(const QString& appName, const QString& version);
QString computerIdRow(const QString& computerId);
QString descriptionRow(const QString& description);
QString linkRow(const QString& name, const QString& url);
QString legalNotice();
QString ownershipLine(const QString& appName, int currentYear);

} // namespace AboutTexts
