#pragma once

#include <QTextEdit>

// A selectable About row for the texts the host hands in (identifier, description). Unlike a
// label it can break a word that has no break point of its own (a long identifier) at the
// row's edge, so such a text wraps inside the dialog instead of widening it, and the text the
// user selects and copies is exactly the one given: no break characters are added to it.
// Frameless, read-only, no scroll bars, and always as tall as its text at the given width.
class SelectableTextRow : public QTextEdit
{
    Q_OBJECT
    // The row's text as given (markup included), as a label's text property holds it.
    Q_PROPERTY(QString text READ text CONSTANT)

public:
    SelectableTextRow(const QString& text, QWidget* parent);

    QString text() const { return m_text; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    // The height of the text laid out at the given width, without touching what is shown.
    int textHeight(int width) const;
    int widthWithoutWrapping() const;

    QString m_text;
};
