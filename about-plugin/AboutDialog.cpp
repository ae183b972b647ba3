#include "AboutDialog.h"

#include <QCloseEvent>

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent)
{
}

void AboutDialog::closeEvent(QCloseEvent* event)
{
    event->ignore();
    hide();
}
