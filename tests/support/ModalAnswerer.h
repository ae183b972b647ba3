#pragma once

#include <QByteArray>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;

// Answers the modal dialogs that the code under test opens and then blocks in. Each one, once
// shown, is handed to the next answer in turn from inside its own event loop; with no answer
// left it is rejected, as a person closing the window would. Dialogs that are not modal are
// left alone. What each dialog showed is recorded before it is answered.
class ModalAnswerer : public QObject
{
public:
    using Answer = std::function<void(QDialog*)>;

    struct Shown
    {
        QByteArray className;
        Qt::WindowModality modality = Qt::NonModal;
        QString title;
        // What a message box showed; for other dialogs these stay empty.
        QString text;
        QMessageBox::StandardButtons buttons;  // its standard buttons
        QString informativeText;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttonTexts;  // the texts of all its buttons, its own ones included, as laid out
    };

    explicit ModalAnswerer(QList<Answer> answers);
    // Message boxes answered by clicking these buttons in turn.
    explicit ModalAnswerer(const QList<QMessageBox::StandardButton>& buttons);
    ~ModalAnswerer() override;
    ModalAnswerer(const ModalAnswerer&) = delete;
    ModalAnswerer& operator=(const ModalAnswerer&) = delete;

    // Clicks the button of a message box; a box without that button (NoButton included) is rejected.
    static Answer click(QMessageBox::StandardButton button);
    // Clicks the message box button that reads `text`; a box without one is rejected.
    static Answer clickText(const QString& text);

    const QList<Shown>& shown() const { return m_shown; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<Answer> m_answers;
    QList<Shown> m_shown;
};
