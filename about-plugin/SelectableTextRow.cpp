#include "SelectableTextRow.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTextDocument>

#include <cmath>
#include <memory>

namespace {
// Widths in average characters: a row prefers lines no longer than a comfortable reading
// length, as a word-wrapping label does, and can shrink a good deal below that.
constexpr int kPreferredChars = 80;
constexpr int kMinimumChars = 20;
} // namespace

SelectableTextRow::SelectableTextRow(const QString& text, QWidget* parent)
    : QTextEdit(parent)
    , m_text(text)
{
    // Markup makes it rich text, as with a label's automatic format.
    setText(text);
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFocusPolicy(Qt::ClickFocus);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDocumentMargin(0);

    // Drawn like the labels around it: their font (a platform may give text fields another),
    // no frame, no field background, the window's text colour.
    setFont(QApplication::font("QLabel"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    QPalette colours = QApplication::palette("QLabel");
    colours.setColor(QPalette::Text, colours.color(QPalette::WindowText));
    setPalette(colours);

    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int SelectableTextRow::textHeight(int width) const
{
    // A copy, so measuring never changes the layout on screen.
    const std::unique_ptr<QTextDocument> copy(document()->clone());
    copy->setDefaultTextOption(document()->defaultTextOption());
    copy->setDocumentMargin(document()->documentMargin());
    copy->setTextWidth(width);
    return static_cast<int>(std::ceil(copy->size().height()));
}

int SelectableTextRow::widthWithoutWrapping() const
{
    const std::unique_ptr<QTextDocument> copy(document()->clone());
    copy->setDocumentMargin(document()->documentMargin());
    copy->setTextWidth(-1); // the copy keeps the width the row was last laid out at
    return static_cast<int>(std::ceil(copy->idealWidth()));
}

int SelectableTextRow::heightForWidth(int width) const
{
    const int frame = 2 * frameWidth();
    return textHeight(qMax(1, width - frame)) + frame;
}

QSize SelectableTextRow::sizeHint() const
{
    const int preferred = fontMetrics().averageCharWidth() * kPreferredChars;
    const int width = qMin(widthWithoutWrapping(), preferred) + 2 * frameWidth();
    return {width, heightForWidth(width)};
}

QSize SelectableTextRow::minimumSizeHint() const
{
    const int width = qMin(sizeHint().width(), fontMetrics().averageCharWidth() * kMinimumChars);
    return {width, fontMetrics().lineSpacing() + 2 * frameWidth()};
}
