/*
 * Small helpers that give the editor's widgets their translated text, tinted symbols, buttons and
 * painted backgrounds. Colours are resolved with current() at the moment of use: the painted
 * widgets ask again at each repaint, while an icon keeps the colour it was made with.
 */
#include "EditorViewSupport.h"

#include "design/BrevaneButton.h"
#include "design/BrevaneInlineButtonStyle.h"
#include "design/BrevaneSymbol.h"

#include <QCoreApplication>
#include <QPainter>

namespace EditorViewSupport {

QString translated(const char *text)
{
    return QCoreApplication::translate("TranscriptEditor", text);
}

QIcon symbol(const QString &name, const BrevaneColorPair &colour)
{
    // An unknown name gives a null icon instead of a pixmap.
    if (!BrevaneSymbol::exists(name))
        return {};
    QIcon icon;
    icon.addPixmap(BrevaneSymbol::pixmap(name, 16, colour.current(), 2.0));
    return icon;
}

QString keyText(const QKeySequence &sequence)
{
    return sequence.toString(QKeySequence::NativeText);
}

BrevaneButton *inlineButton(const QString &title, const QString &symbolName, const BrevaneColorPair &tint,
                            QWidget *parent)
{
    auto *button = new BrevaneButton(title, BrevaneInlineButtonStyle(tint), parent);
    button->setSymbol(symbolName);
    // Tab reaches the button but a click does not focus it, so clicking leaves the keyboard where
    // it was.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

void BarWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), BrevaneColor::paperRaised().current());
    // Covers the bottom pixel row, over the fill: at height 40 it lies at y = 39.
    painter.fillRect(QRect(0, height() - 1, width(), 1), BrevaneColor::paperLine().current());
}

void ActionStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(BrevaneColor::paperLine().current(), 1));
    painter.setBrush(BrevaneColor::paperRaised().current());
    // The half-pixel inset centres the one-pixel pen on the outermost pixels: at width 100 the
    // outline runs from 0.5 to 99.5 and is not clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

} // namespace EditorViewSupport
