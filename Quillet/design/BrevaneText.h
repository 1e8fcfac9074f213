#pragma once

#include "BrevaneColorPair.h"

#include <QLabel>

struct ElidedLines;

// A label in a palette colour and a fixed font; it takes the new colour when the desktop switches between
// light and dark. Text it has to cut (to one line, or to a few) ends in an ellipsis, and its tooltip shows the
// whole text unless another tooltip is set: a word is never dropped without a sign.
class BrevaneText : public QLabel
{
    Q_OBJECT

public:
    BrevaneText(const QString &text, const QFont &font, BrevaneColorPair colour, QWidget *parent = nullptr);

    const BrevaneColorPair &colour() const { return m_colour; }
    void setColour(BrevaneColorPair colour);
    // Cut overlong text with an ellipsis at the given side instead of widening the layout.
    void setElideMode(Qt::TextElideMode mode);
    // Wraps onto at most `lines` lines, read from the top; a longer text ends the last of them with an ellipsis.
    // Zero wraps without a limit.
    void setMaximumLineCount(int lines);
    int maximumLineCount() const { return m_maximumLineCount; }
    // Whether the text is shown cut at the label's present size.
    bool isCut() const;
    // The lines shown at the label's present width, the last ending in an ellipsis when the text is cut.
    QStringList shownLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The text as shown at `width`: wrapped to the line limit, or on the one line cut at the elide side, the cut
    // ending in an ellipsis; else as it is, line for line.
    ElidedLines shown(int width) const;
    void applyColour();

    BrevaneColorPair m_colour;
    Qt::TextElideMode m_elideMode = Qt::ElideNone;
    int m_maximumLineCount = 0;
    bool m_isApplyingColour = false;
};
