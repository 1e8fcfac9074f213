#pragma once

#include "BrevaneButtonStyle.h"

#include <QAbstractButton>

class QPainter;

// A push button drawn in one of the shared button styles, optionally with a leading symbol.
class BrevaneButton : public QAbstractButton
{
    Q_OBJECT

public:
    BrevaneButton(const QString &text, BrevaneButtonStyle style, QWidget *parent = nullptr);

    const BrevaneButtonStyle &buttonStyle() const { return m_style; }
    void setButtonStyle(BrevaneButtonStyle style);
    void setSymbol(const QString &symbolName);
    const QString &symbol() const { return m_symbol; }
    // The opacity the button is drawn with right now (enabled and pressed state).
    qreal currentOpacity() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // A button's face in `style` and `font` (the style's, for a button that is not a widget), for widgets that
    // paint buttons without building them (a list's rows): its size, and its shape, symbol (when named) and title,
    // with the focus ring when `focused`. The button draws itself with the same two.
    static QSize faceSize(const BrevaneButtonStyle &style, const QFont &font, const QString &text, bool withSymbol);
    static void paintFace(QPainter &painter, const QRect &rect, const BrevaneButtonStyle &style, const QFont &font,
                          const QString &text, const QString &symbol, qreal devicePixelRatio, bool focused);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    BrevaneButtonStyle m_style;
    QString m_symbol;
};
