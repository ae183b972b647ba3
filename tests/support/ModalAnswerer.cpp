/*
 * Answers modal dialogs in place of a person, through an event filter on the whole application.
 * When such a dialog is shown, the filter records its contents, takes the next answer from the
 * list and queues it to run in the dialog's own event loop. Events are let through, so the dialog
 * itself behaves as usual.
 */
#include "ModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <algorithm>

ModalAnswerer::ModalAnswerer(QList<Answer> answers)
    : m_answers(std::move(answers))
{
    qApp->installEventFilter(this);
}

ModalAnswerer::ModalAnswerer(const QList<QMessageBox::StandardButton>& buttons)
    : ModalAnswerer(QList<Answer>())
{
    for (QMessageBox::StandardButton button : buttons)
        m_answers.append(click(button));
}

ModalAnswerer::~ModalAnswerer()
{
    qApp->removeEventFilter(this);
}

ModalAnswerer::Answer ModalAnswerer::click(QMessageBox::StandardButton button)
{
    return [button](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (QAbstractButton* target = box ? box->button(button) : nullptr)
            target->click();
        else
            dialog->reject();
    };
}

ModalAnswerer::Answer ModalAnswerer::clickText(const QString& text)
{
    return [text](QDialog* dialog) {
        const auto* box = qobject_cast<QMessageBox*>(dialog);
        const QList<QAbstractButton*> buttons = box ? box->buttons() : QList<QAbstractButton*>();
        // The comparison is exact, so an & that marks a shortcut in the button's text has to be in
        // the given text too.
        const auto target = std::find_if(buttons.begin(), buttons.end(), [&text](QAbstractButton* b) { return b->text() == text; });
        if (target != buttons.end())
            (*target)->click();
        else
            dialog->reject();
    };
}

bool ModalAnswerer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show)
        return false;
    auto* dialog = qobject_cast<QDialog*>(watched);
    // exec() makes a dialog modal before it shows it, so dialogs opened that way pass this check.
    if (!dialog || !dialog->isWindow() || dialog->windowModality() == Qt::NonModal)
        return false;

    Shown shown;
    shown.className = dialog->metaObject()->className();
    shown.modality = dialog->windowModality();
    shown.title = dialog->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        shown.text = box->text();
        shown.informativeText = box->informativeText();
        shown.icon = box->icon();
        shown.buttons = box->standardButtons();
        for (const QAbstractButton* button : box->buttons())
            shown.buttonTexts.append(button->text());
    }
    // Everything is copied out now, because the dialog may be gone by the time the test looks at
    // shown().
    m_shown.append(shown);

    // Taken at the time of showing, so the answers follow the order in which dialogs appear, also
    // when one answer opens another dialog.
    const Answer answer = m_answers.isEmpty() ? Answer([](QDialog* d) { d->reject(); }) : m_answers.takeFirst();
    // Shown comes before the dialog's own event loop runs; the answer must come from inside it.
    QTimer::singleShot(0, dialog, [dialog, answer] {
        // The wait below processes events, which may delete the dialog; the pointer turns null
        // then, and it is checked before the answer runs.
        QPointer<QDialog> alive(dialog);
        if (!QTest::qWaitForWindowExposed(dialog))
            qWarning("the modal dialog \"%s\" was never exposed", qPrintable(dialog->windowTitle()));
        if (alive)
            answer(dialog);
    });
    return false;
}
