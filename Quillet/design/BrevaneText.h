#pragma once

#include "BrevaneColorPair.h"

#include <QLabel>

// A label in a palette colour and a fixed font; it takes the new colour when the desktop switches between
// light and dark.
class BrevaneText : public QLabel
{
    Q_OBJECT

public:
    BrevaneText(const QString &text, const QFont &font, BrevaneColorPair colour, QWidget *parent = nullptr);

    const BrevaneColorPair &colour() const { return m_colour; }
    void setColour(BrevaneColorPair colour);
    // Cut overlong text with an ellipsis at the given side instead of widening the layout.
    void setElideMode(Qt::TextElideMode mode);
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyColour();

    BrevaneColorPair m_colour;
    Qt::TextElideMode m_elideMode = Qt::ElideNone;
    bool m_isApplyingColour = false;
};
