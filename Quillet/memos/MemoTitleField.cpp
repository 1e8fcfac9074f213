/*
 * A plain text editor that behaves as a title field: it wraps and grows in height instead of
 * scrolling, and takes no line breaks from keys or pasted text. Changes of layout or width lead to
 * fitHeight(), which fixes the height to the wrapped lines. Edits are reported through textEdited,
 * except those made by setText().
 */
#include "MemoTitleField.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextLayout>

MemoTitleField::MemoTitleField(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &MemoTitleField::fitHeight);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_isSetting)
            emit textEdited(toPlainText());
    });
    fitHeight();
}

void MemoTitleField::setText(const QString &text)
{
    // setPlainText() emits textChanged before it returns, so the flag must surround the call;
    // otherwise a title set by the program would be reported as an edit.
    m_isSetting = true;
    setPlainText(text);
    m_isSetting = false;
    moveCursor(QTextCursor::Start);
}

QSize MemoTitleField::sizeHint() const
{
    return { QPlainTextEdit::sizeHint().width(), fittingHeight() };
}

QSize MemoTitleField::minimumSizeHint() const
{
    // Narrow enough for any pane: the title wraps rather than widening the window.
    return { fontMetrics().averageCharWidth() * 8, fittingHeight() };
}

void MemoTitleField::keyPressEvent(QKeyEvent *event)
{
    // Return and keypad Enter move the focus on, whatever modifiers are held, so no line break is
    // typed.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void MemoTitleField::insertFromMimeData(const QMimeData *source)
{
    if (!source->hasText())
        return;
    QString text = source->text();
    // The pair goes first, so a Windows line break becomes one space rather than two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    text.replace(QChar::ParagraphSeparator, u' ');
    text.replace(QChar::LineSeparator, u' ');
    insertPlainText(text);
}

void MemoTitleField::resizeEvent(QResizeEvent *event)
{
    // The base class must lay the text out for the new width before its lines are counted.
    QPlainTextEdit::resizeEvent(event);
    fitHeight();
}

int MemoTitleField::fittingHeight() const
{
    int lines = 0;
    // Counts wrapped lines, not paragraphs; a block without a layout yet counts as one.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += block.layout() && block.layout()->lineCount() > 0 ? block.layout()->lineCount() : 1;
    const QMargins margins = contentsMargins();
    // Two lines with a spacing of 18, a document margin of 4 and no contents margins give 36 + 8 =
    // 44.
    return std::max(1, lines) * fontMetrics().lineSpacing() + int(2 * document()->documentMargin()) + margins.top()
        + margins.bottom();
}

void MemoTitleField::fitHeight()
{
    const int height = fittingHeight();
    // A new height comes back here through resizeEvent(); the comparison ends that round once the
    // height fits.
    if (height != this->height())
        setFixedHeight(height);
}
