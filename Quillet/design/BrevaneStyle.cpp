#include "BrevaneStyle.h"

#include "BrevaneFocusRing.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOption>
#include <QWheelEvent>

namespace {

// Controls whose value a turn of the wheel changes. Scroll bars are for the wheel, and keep it.
bool turnsWithWheel(const QWidget *widget)
{
    if (qobject_cast<const QScrollBar *>(widget))
        return false;
    return qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
        || qobject_cast<const QAbstractSlider *>(widget);
}

} // namespace

BrevaneStyle::BrevaneStyle() = default;

void BrevaneStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                 const QWidget *widget) const
{
    // Rows of item views mark their current item themselves (their delegates draw the ring where it belongs).
    const bool isItem = qobject_cast<const QAbstractItemView *>(widget)
        || (widget && qobject_cast<const QAbstractItemView *>(widget->parentWidget()));
    if (element != PE_FrameFocusRect || isItem || !widget) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    BrevaneFocusRing::paint(*painter, QRectF(option->rect), 4.0);
}

void BrevaneStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    if (!turnsWithWheel(widget))
        return;
    // Wheel focus would hand the control the keyboard as the pointer passes, and the wheel with it.
    if (widget->focusPolicy() == Qt::WheelFocus)
        widget->setFocusPolicy(Qt::StrongFocus);
    widget->installEventFilter(this);
}

void BrevaneStyle::unpolish(QWidget *widget)
{
    if (turnsWithWheel(widget))
        widget->removeEventFilter(this);
    QProxyStyle::unpolish(widget);
}

bool BrevaneStyle::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel) {
        const auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && !widget->hasFocus() && turnsWithWheel(widget)) {
            // Ignored, the turn goes on to the widgets under the control: the form's scroll area scrolls.
            event->ignore();
            return true;
        }
    }
    return QProxyStyle::eventFilter(watched, event);
}
