/*
 * Builds and paints a rounded card that shows a study frame's question, scope and working lens.
 * The constructor creates every child once, and setFrame() then only changes texts and visibility,
 * so a new frame never rebuilds the layout. Each part of the frame that is empty hides its own
 * widget, and paintEvent() draws the tinted background beneath the children.
 */
#include "MemoFrameCard.h"

#include "design/BrevaneColor.h"
#include "design/BrevaneEyebrow.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneSymbolView.h"
#include "design/BrevaneText.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Builds a small caption with an empty text below it and hands that text back through `value`,
// which must not be null. The column owns both. Plain text format makes a value such as "<b>x</b>"
// appear as typed instead of as markup.
QWidget *detailColumn(const QString &label, BrevaneText **value, QWidget *parent)
{
    auto *column = new QWidget(parent);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    QFont labelFont = BrevaneFont::system(9, QFont::Bold);
    labelFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    layout->addWidget(new BrevaneText(label, labelFont, BrevaneColor::inkFaint(), column));
    *value = new BrevaneText(QString(), BrevaneFont::system(12), BrevaneColor::inkSoft(), column);
    (*value)->setWordWrap(true);
    (*value)->setTextFormat(Qt::PlainText);
    layout->addWidget(*value);
    // Keeps caption and text at the top when the neighbouring column is taller.
    layout->addStretch(1);
    return column;
}

} // namespace

MemoFrameCard::MemoFrameCard(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(6);
    auto *header = new QHBoxLayout;
    header->addWidget(new BrevaneEyebrow(tr("Inquiry Anchor"), this));
    header->addStretch(1);
    header->addWidget(new BrevaneSymbolView(QStringLiteral("scope"), 14, BrevaneColor::accent(), this));
    layout->addLayout(header);
    m_question = new BrevaneText(QString(), BrevaneFont::serif(16, QFont::Medium), BrevaneColor::ink(), this);
    m_question->setWordWrap(true);
    m_question->setTextFormat(Qt::PlainText);
    layout->addWidget(m_question);
    auto *purpose = new BrevaneText(tr("Let this note record how the material is changing your reading of the "
                                       "question, rather than merely summarising it."),
                                    BrevaneFont::system(12), BrevaneColor::inkSoft(), this);
    purpose->setWordWrap(true);
    layout->addWidget(purpose);
    m_details = new QWidget(this);
    auto *details = new QHBoxLayout(m_details);
    details->setContentsMargins(0, 4, 0, 0);
    details->setSpacing(16);
    m_boundary = detailColumn(tr("BOUNDARY"), &m_boundaryText, m_details);
    m_lens = detailColumn(tr("WORKING LENS"), &m_lensText, m_details);
    // Equal stretch shares the width evenly; when one column is hidden, the other takes the whole
    // row.
    details->addWidget(m_boundary, 1);
    details->addWidget(m_lens, 1);
    layout->addWidget(m_details);
    // Starts from an empty frame, so visibility is settled before the first real one arrives.
    setFrame({});
}

void MemoFrameCard::setFrame(const StudyFrame &frame)
{
    setVisible(!frame.isEmpty());
    m_question->setText(frame.researchQuestion);
    m_question->setVisible(!frame.researchQuestion.isEmpty());
    m_boundaryText->setText(frame.scope);
    m_boundary->setVisible(!frame.scope.isEmpty());
    m_lensText->setText(frame.workingLens);
    m_lens->setVisible(!frame.workingLens.isEmpty());
    // The row holding both columns goes too when neither has text; otherwise its margin and the
    // layout's spacing would leave a gap.
    m_details->setVisible(!frame.scope.isEmpty() || !frame.workingLens.isEmpty());
}

void MemoFrameCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // A pen one pixel wide is centred on its path. Moving the path in by half a pixel, from 0.5 to
    // 99.5 on a card 100 wide, keeps the whole border inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(shape, BrevaneColor::accent().withOpacity(0.06).current());
    painter.setPen(QPen(BrevaneColor::accent().withOpacity(0.28).current(), 1));
    painter.drawPath(shape);
}
