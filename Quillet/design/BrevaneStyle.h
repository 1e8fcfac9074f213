#pragma once

#include <QProxyStyle>

// The application's style: the desktop's own, except that
// - keyboard focus on the controls it draws (check boxes, radio buttons, the push buttons of alerts) is the house's
//   accent ring, shown whenever the control has focus. The desktop's own mark is a faint dotted line, or nothing at
//   all until the keyboard has moved focus once;
// - a control whose value the mouse wheel changes (a combo box, a spin box, a slider) takes the wheel only while it
//   has keyboard focus, and takes focus from a click or Tab, never from the wheel. Forms scroll, and a wheel turned
//   to scroll one would otherwise change, and store, whatever control passed under the pointer.
class BrevaneStyle : public QProxyStyle
{
    Q_OBJECT

public:
    BrevaneStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;

    using QProxyStyle::polish;
    using QProxyStyle::unpolish;
    void polish(QWidget *widget) override;
    void unpolish(QWidget *widget) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
