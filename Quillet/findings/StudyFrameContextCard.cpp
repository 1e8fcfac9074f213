/*
 * Shows a study frame as a card: the question, a hint and up to two detail columns. The
 * constructor builds every label once and fixes the hint for its purpose; setFrame then only swaps
 * texts and hides the parts that are empty. The same method sets the starting state, so it can be
 * called again with another frame at any time after construction.
 */
#include "StudyFrameContextCard.h"

#include "FindingsPalette.h"

#include "design/BrevaneColor.h"
#include "design/BrevaneEyebrow.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneSymbolView.h"
#include "design/BrevaneText.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Builds a caption above an empty value label. The column is returned so that it can be hidden as
// a whole, and the label comes back through value so that setFrame can fill it.
QWidget *detailColumn(const QString &label, BrevaneText **value, QWidget *parent)
{
    auto *column = new QWidget(parent);
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(3);
    stack->addWidget(new BrevaneText(label, FindingsPalette::captionFont(9, 0.7), BrevaneColor::inkFaint(), column));
    *value = new BrevaneText(QString(), BrevaneFont::system(12), BrevaneColor::inkSoft(), column);
    (*value)->setWordWrap(true);
    (*value)->setTextFormat(Qt::PlainText);
    stack->addWidget(*value);
    stack->addStretch(1);
    return column;
}

} // namespace

StudyFrameContextCard::StudyFrameContextCard(StudyFrameContextPurpose purpose, QWidget *parent)
    : QWidget(parent)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(14, 12, 14, 12);
    stack->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->addWidget(new BrevaneEyebrow(tr("Inquiry Anchor"), this));
    header->addStretch(1);
    header->addWidget(new BrevaneSymbolView(QStringLiteral("scope"), 14, BrevaneColor::accent(), this));
    stack->addLayout(header);
    m_question = new BrevaneText(QString(), BrevaneFont::serif(16, QFont::Medium), BrevaneColor::ink(), this);
    m_question->setWordWrap(true);
    // The question is typed text, so markup characters in it must appear as they were written.
    m_question->setTextFormat(Qt::PlainText);
    stack->addWidget(m_question);
    auto *hint = new BrevaneText(guidance(purpose), BrevaneFont::system(11), BrevaneColor::inkSoft(), this);
    hint->setWordWrap(true);
    stack->addWidget(hint);
    m_details = new QWidget(this);
    auto *details = new QHBoxLayout(m_details);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(16);
    m_boundaryColumn = detailColumn(tr("BOUNDARY"), &m_boundary, m_details);
    m_lensColumn = detailColumn(tr("WORKING LENS"), &m_lens, m_details);
    details->addWidget(m_boundaryColumn, 1);
    details->addWidget(m_lensColumn, 1);
    stack->addWidget(m_details);
    // An empty frame hides the card until a real one is set.
    setFrame({});
}

QString StudyFrameContextCard::guidance(StudyFrameContextPurpose purpose)
{
    // Every purpose other than finding gets the memo sentence, so a new enum value would need its
    // own branch here.
    return purpose == StudyFrameContextPurpose::finding
        ? tr("Write a claim the material can support, qualify, or undo \u2014 not a conclusion the frame has already "
             "decided.")
        : tr("Let this note record how the material is changing your reading of the question, rather than merely "
             "summarising it.");
}

void StudyFrameContextCard::setFrame(const StudyFrame &frame)
{
    setVisible(!frame.isEmpty());
    m_question->setText(frame.researchQuestion);
    m_question->setVisible(!frame.researchQuestion.isEmpty());
    m_boundary->setText(frame.scope);
    m_lens->setText(frame.workingLens);
    m_boundaryColumn->setVisible(!frame.scope.isEmpty());
    m_lensColumn->setVisible(!frame.workingLens.isEmpty());
    // The container goes once both columns are empty, so no spacing is left below the hint. With a
    // scope but no lens it stays, and the boundary column takes the full width.
    m_details->setVisible(!frame.scope.isEmpty() || !frame.workingLens.isEmpty());
}

void StudyFrameContextCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    FindingsPalette::paintTintedPanel(painter, rect(), BrevaneColor::accent(), 0.06, 0.2, 10);
}
