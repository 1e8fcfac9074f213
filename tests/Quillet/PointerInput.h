#pragma once

#include <design/BrevaneStyle.h>

#include <QApplication>
#include <QHelpEvent>
#include <QStyle>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

namespace QuilletTest {

// One notch of the mouse wheel turned down over the middle of `widget`, as the window system delivers it: a turn
// the widget does not take goes on to the widgets under it (the form's scroll area).
inline void turnWheelDown(QWidget *widget)
{
    const QPointF centre = QRectF(widget->rect()).center();
    QWheelEvent turn(centre, widget->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    // Straight to notify(): sendEvent() would mark the turn as the application's own, which never travels on.
    QSpontaneKeyEvent::setSpontaneous(&turn);
    QApplication::instance()->notify(widget, &turn);
}

// The tooltip shown when the pointer rests at `at` in `widget` (an item view's viewport for its rows), or nothing.
inline QString toolTipAt(QWidget *widget, const QPoint &at)
{
    QToolTip::hideText();
    // A tooltip fades: the one of an earlier question must be gone before this one is read.
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
        return QStringLiteral("<an earlier tooltip stayed>");
    QHelpEvent rest(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &rest);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// The text a tooltip shown at `at` reads as: one that looks like markup is taken for rich text, so it reads as the
// characters that render; any other as it is.
inline QString toolTipReadAt(QWidget *widget, const QPoint &at)
{
    const QString shown = toolTipAt(widget, at);
    if (!Qt::mightBeRichText(shown))
        return shown;
    QTextDocument rendered;
    rendered.setHtml(shown);
    return rendered.toPlainText();
}

// The application's own style over every widget while it lives, as the application sets it at start; the test
// binary's style comes back after.
class ApplicationStyle
{
public:
    ApplicationStyle()
        : m_previous(QApplication::style()->name())
    {
        QApplication::setStyle(new BrevaneStyle);
    }
    ~ApplicationStyle() { QApplication::setStyle(m_previous); }
    ApplicationStyle(const ApplicationStyle &) = delete;
    ApplicationStyle &operator=(const ApplicationStyle &) = delete;

private:
    QString m_previous;
};

} // namespace QuilletTest
