#include "AboutDialog.h"

#include <QCloseEvent>

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent)
{
}

void AboutDialog::closeEvent(QCloseEvent* event)
{
    // Accepted, never ignored: an ignored close vetoes the application's quit (the path a
    // quit request takes) and keeps it from noticing that its last window went away. With
    // delete-on-close off, an accepted close still only hides the dialog.
    hide();
    event->accept();
}
