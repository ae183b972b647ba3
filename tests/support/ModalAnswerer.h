#pragma once

#include <QByteArray>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>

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
        QString text;                          // a message box's text, otherwise empty
        QMessageBox::StandardButtons buttons;  // a message box's buttons, otherwise none
    };

    explicit ModalAnswerer(QList<Answer> answers);
    // Message boxes answered by clicking these buttons in turn.
    explicit ModalAnswerer(const QList<QMessageBox::StandardButton>& buttons);
    ~ModalAnswerer() override;
    ModalAnswerer(const ModalAnswerer&) = delete;
    ModalAnswerer& operator=(const ModalAnswerer&) = delete;

    // Clicks the button of a message box; a box without that button (NoButton included) is rejected.
    static Answer click(QMessageBox::StandardButton button);

    const QList<Shown>& shown() const { return m_shown; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<Answer> m_answers;
    QList<Shown> m_shown;
};
