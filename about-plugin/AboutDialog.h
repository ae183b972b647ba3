#pragma once

#include <QDialog>

class QCloseEvent;

// The reusable modeless About dialog. Closing it by any means only hides it, so the host's
// next request shows the same dialog again; the close itself is accepted, so the dialog
// never stands in the way of the application quitting.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent = nullptr);

protected:
    void closeEvent(QCloseEvent* event) override;
};
