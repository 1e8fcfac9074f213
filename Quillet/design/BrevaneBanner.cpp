/*
 * Lays a symbol and a wrapping text in a row and paints an accent tint under them. The text lives
 * only in the label, which setText() and text() pass through to.
 */
#include "BrevaneBanner.h"

#include "BrevaneColor.h"
#include "BrevaneFont.h"
#include "BrevaneSymbolView.h"
#include "BrevaneText.h"

#include <QHBoxLayout>
#include <QPainter>

BrevaneBanner::BrevaneBanner(const QString &symbol, BrevaneColorPair textColour, QWidget *parent)
    : PaperSurface(parent)
{
    auto *row = new QHBoxLayout(this);
    // The extra pixel at the bottom is the row the hairline takes.
    row->setContentsMargins(16, 8, 16, 9);
    row->setSpacing(8);
    row->addWidget(new BrevaneSymbolView(symbol, 13, BrevaneColor::accent(), this), 0, Qt::AlignTop);
    m_text = new BrevaneText(QString(), BrevaneFont::system(12), std::move(textColour), this);
    m_text->setWordWrap(true);
    row->addWidget(m_text, 1);
}

void BrevaneBanner::setText(const QString &text)
{
    m_text->setText(text);
}

QString BrevaneBanner::text() const
{
    return m_text->text();
}

void BrevaneBanner::paintEvent(QPaintEvent *event)
{
    // The base paints first: the band is only a tenth opaque and goes over what is already there.
    PaperSurface::paintEvent(event);
    QPainter painter(this);
    QColor band = BrevaneColor::accent().current();
    band.setAlphaF(0.1f);
    painter.fillRect(rect(), band);
    painter.fillRect(QRect(0, height() - 1, width(), 1), BrevaneColor::paperLine().current());
}
