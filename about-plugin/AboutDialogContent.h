#pragma once

#include <QString>

class QDialog;
class QVBoxLayout;
class QWidget;

namespace Create {
// Adds one row "<name>: <url>" whose address opens in the system's browser.
void Link(QWidget* parent, QVBoxLayout* layout, const QString& name, const QString& url);
} // namespace Create

// What the About content shows besides the application's own name and version.
struct AboutDialogValues
{
    QString computerId;
    QString description;
    int currentYear = 0;
};

// Fills any dialog with the About content: title, the seven rows and a Close button.
// The dialog must not have a layout yet.
void fillAboutDialog(QDialog* dialog, const AboutDialogValues& values);
