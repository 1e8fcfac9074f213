/*
 * Turns an arc over a fainter full ring by advancing one angle on a timer, which the show and hide
 * events start and stop, so a hidden spinner causes no ticks and resumes at its last angle.
 */
#include "BrevaneSpinner.h"

#include "BrevaneColor.h"

#include <QPainter>
#include <QTimer>

BrevaneSpinner::BrevaneSpinner(int pixelSize, QWidget *parent)
    : QWidget(parent)
    , m_colour(BrevaneColor::accent())
    , m_timer(new QTimer(this))
{
    setFixedSize(pixelSize, pixelSize);
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees at 80 ms make a full turn in about 960 ms.
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void BrevaneSpinner::setColour(BrevaneColorPair colour)
{
    m_colour = std::move(colour);
    update();
}

bool BrevaneSpinner::isSpinning() const
{
    return m_timer->isActive();
}

void BrevaneSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal penWidth = qMax(1.5, width() / 6.0);
    const QRectF arcRect = QRectF(rect()).adjusted(penWidth, penWidth, -penWidth, -penWidth);
    painter.setPen(QPen(m_colour.withOpacity(0.25).current(), penWidth));
    painter.drawEllipse(arcRect);
    painter.setPen(QPen(m_colour.current(), penWidth, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the negated start
    // turns the arc clockwise.
    painter.drawArc(arcRect, -m_angle * 16, 100 * 16);
}

void BrevaneSpinner::showEvent(QShowEvent *)
{
    m_timer->start();
}

void BrevaneSpinner::hideEvent(QHideEvent *)
{
    m_timer->stop();
}
