#include "AboutDialogContent.h"

#include "AboutTexts.h"
#include "SelectableTextRow.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace Create {

void Link(QWidget* parent, QVBoxLayout* layout, const QString& name, const QString& url)
{
    auto* label = new QLabel(AboutTexts::linkRow(name, url), parent);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    label->setOpenExternalLinks(true);
    layout->addWidget(label);
}

} // namespace Create

namespace {

// A row of our own wording the user may select and copy, wrapped to the width.
void addTextRow(QDialog* dialog, QVBoxLayout* layout, const QString& text)
{
    auto* label = new QLabel(text, dialog);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    layout->addWidget(label);
}

// A row with a text from the host: it may hold a word too long for any line (an identifier
// has no blanks), which a label could not break without widening the dialog.
void addHostTextRow(QDialog* dialog, QVBoxLayout* layout, const QString& text)
{
    layout->addWidget(new SelectableTextRow(text, dialog));
}

} // namespace

void fillAboutDialog(QDialog* dialog, const AboutDialogValues& values)
{
    const QString appName = QCoreApplication::applicationName();
    dialog->setWindowTitle(AboutTexts::windowTitle(appName));
    dialog->setMinimumWidth(300);

    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    addTextRow(dialog, layout, AboutTexts::heading(appName, QCoreApplication::applicationVersion()));
    addHostTextRow(dialog, layout, AboutTexts::computerIdRow(values.computerId));
    addHostTextRow(dialog, layout, AboutTexts::descriptionRow(values.description));
    Create::Link(dialog, layout, QStringLiteral("Website"), AboutTexts::websiteUrl());
    Create::Link(dialog, layout, QStringLiteral("Help Desk"), AboutTexts::helpDeskUrl());
    addTextRow(dialog, layout, AboutTexts::legalNotice());
    addTextRow(dialog, layout, AboutTexts::ownershipLine(appName, values.currentYear));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    // Close has the reject role; ending the dialog hides it (and AboutDialog keeps it).
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
}
