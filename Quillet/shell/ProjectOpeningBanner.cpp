/*
 * Builds a band with a busy bar and a Cancel button. It starts hidden, and one call sets its text,
 * its accessible name and the button's visibility before showing it. A click on Cancel and the
 * Escape key both end in the same signal; the band stops nothing itself and stays visible after
 * asking.
 */
#include "ProjectOpeningBanner.h"

#include "design/BrevaneButton.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneGhostButtonStyle.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QProgressBar>

ProjectOpeningBanner::ProjectOpeningBanner(QWidget *parent)
    : BrevaneBanner(QStringLiteral("hourglass"), BrevaneColor::ink(), parent)
{
    setObjectName(QStringLiteral("projectOpeningBanner"));
    setFocusPolicy(Qt::StrongFocus);
    // The cast is unchecked: the base class must already have installed a box layout, and the new
    // widgets go after what it holds.
    auto *row = static_cast<QBoxLayout *>(layout());
    // Indeterminate: an open's migrations report no fraction worth showing.
    m_busy = new QProgressBar(this);
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setFixedSize(96, 6);
    row->addWidget(m_busy, 0, Qt::AlignVCenter);
    m_cancel = new BrevaneButton(tr("Cancel"), BrevaneGhostButtonStyle(), this);
    m_cancel->setObjectName(QStringLiteral("cancelOpening"));
    // Tab can reach the button, but clicking it does not move the focus off the band.
    m_cancel->setFocusPolicy(Qt::TabFocus);
    connect(m_cancel, &QAbstractButton::clicked, this, &ProjectOpeningBanner::cancelRequested);
    row->addWidget(m_cancel, 0, Qt::AlignVCenter);
    hide();
}

void ProjectOpeningBanner::showOpening(const QString &name, bool creating, bool canCancel)
{
    setText(creating ? tr("Creating \u201C%1\u201D\u2026").arg(name) : tr("Opening \u201C%1\u201D\u2026").arg(name));
    setAccessibleName(text());
    m_cancel->setVisible(canCancel);
    show();
}

void ProjectOpeningBanner::keyPressEvent(QKeyEvent *event)
{
    // A hidden Cancel turns Escape off too, so a create passes the key on to the base class.
    if (event->key() == Qt::Key_Escape && m_cancel->isVisible()) {
        emit cancelRequested();
        return;
    }
    BrevaneBanner::keyPressEvent(event);
}

void ProjectOpeningBanner::paintEvent(QPaintEvent *event)
{
    BrevaneBanner::paintEvent(event);
    if (!hasFocus())
        return;
    // The keyboard waits here: say so, as every focused control does.
    QPainter painter(this);
    QPen pen(BrevaneColor::accent().current(), 2);
    painter.setPen(pen);
    // The 2-pixel pen straddles its path, so the inset of 1 keeps the stroke inside. In a band 40
    // high the path runs from 1 to 38 and the stroke from 0 to 39, leaving the last pixel row
    // free.
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -2));
}

void ProjectOpeningBanner::focusInEvent(QFocusEvent *event)
{
    BrevaneBanner::focusInEvent(event);
    // The outline depends on hasFocus(), so gaining or losing focus has to ask for a repaint.
    update();
}

void ProjectOpeningBanner::focusOutEvent(QFocusEvent *event)
{
    BrevaneBanner::focusOutEvent(event);
    update();
}
