#pragma once

#include <QProxyStyle>

// The application's style: the desktop's own, except that keyboard focus on the controls it draws (check boxes,
// radio buttons, the push buttons of alerts) is the house's accent ring, shown whenever the control has focus. The
// desktop's own mark is a faint dotted line, or nothing at all until the keyboard has moved focus once.
class BrevaneStyle : public QProxyStyle
{
    Q_OBJECT

public:
    BrevaneStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
};
