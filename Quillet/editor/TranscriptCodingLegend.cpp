/*
 * Builds the row of chips that tells the researcher which digit toggles which code. Each refresh
 * throws the whole row away and lays it out again from the codebook it is given: a hint, a
 * divider, up to nine chips, and a count of the codes left over. The row keeps no copy of the
 * codebook, so it shows a change only after the next refresh.
 */
#include "TranscriptCodingLegend.h"

#include "FlowLayout.h"

#include "design/BrevaneFont.h"
#include "design/BrevaneHexColor.h"
#include "design/BrevaneText.h"
#include "design/ElidedLines.h"
#include "design/PlainToolTip.h"

#include <QFrame>
#include <QPainter>

#include <algorithm>

using EditorViewSupport::keyText;
using EditorViewSupport::translated;

namespace {

// A chip of the keyboard legend: "1 = Trust" on the code's colour.
class LegendChip : public QWidget
{
public:
    LegendChip(const QString &text, const QColor &colour, QWidget *parent)
        : QWidget(parent)
        , m_text(text)
        , m_colour(colour)
    {
        // The font comes first because the width below is measured with it, and the size must be
        // fixed before shownText() is asked, since that reads width(). A text 100 px wide gives a
        // chip of 116 px with 104 px for text; one of 300 px is capped at 260 px, leaving 248 px,
        // so it is cut and gets the tooltip.
        setFont(BrevaneFont::system(11, QFont::DemiBold));
        // A long code name is cut short: the chip names the digit's code, whole in its tooltip and in the palette.
        setFixedSize(std::min(fontMetrics().horizontalAdvance(m_text) + 16, 260), 20);
        if (shownText().isCut)
            setToolTip(plainToolTip(m_text));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = m_colour;
        // Only the fill is made faint; the text is drawn afterwards in full ink, so it stays
        // readable on any code colour.
        fill.setAlphaF(0.16f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
        painter.setPen(BrevaneColor::ink().current());
        painter.drawText(rect(), Qt::AlignCenter, shownText().first());
    }

private:
    ElidedLines shownText() const { return ElidedLines::line(m_text, font(), width() - 12); }

    QString m_text;
    QColor m_colour;
};

} // namespace

TranscriptCodingLegend::TranscriptCodingLegend(QWidget *parent)
    : BarWidget(parent)
{
    setObjectName(QStringLiteral("codingLegend"));
    m_legendChips = new FlowLayout(8, this);
    m_legendChips->setContentsMargins(12, 8, 12, 9);
}

void TranscriptCodingLegend::refresh(const QList<Code> &codes)
{
    // takeAt() hands the item over to the caller, and the widget is still a child of this bar, so
    // both are deleted here. The widget goes first because its pointer is read from the item.
    while (QLayoutItem *item = m_legendChips->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto *hint
        = new BrevaneText(translated("Click a line (Shift-click for a passage), press 1\u20139 to toggle a code, "
                                     "C or %1 to find any code")
                              .arg(keyText(QKeySequence(Qt::CTRL | Qt::Key_K))),
                          BrevaneFont::system(11, QFont::DemiBold), BrevaneColor::inkSoft(), this);
    hint->setFixedHeight(20);
    hint->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_legendChips->addWidget(hint);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(20);
    m_legendChips->addWidget(divider);
    // The list position decides the digit: position 0 is shown as 1, and
    // TranscriptEditorState::handleKey turns 1 back into position 0. The list must therefore come
    // in the same keyboard order the editor uses.
    for (qsizetype position = 0; position < std::min<qsizetype>(codes.size(), 9); ++position) {
        auto *chip = new LegendChip(QStringLiteral("%1 = %2").arg(position + 1).arg(codes[position].name),
                                    brevaneHexColor(codes[position].colorHex), this);
        chip->setObjectName(QStringLiteral("legendChip"));
        m_legendChips->addWidget(chip);
    }
    // With 12 codes the chips cover nine and this reads "+ 3 more"; with nine or fewer nothing is
    // added.
    if (codes.size() > 9) {
        auto *more = new BrevaneText(translated("+ %1 more \u00B7 C").arg(codes.size() - 9),
                                     BrevaneFont::system(11, QFont::Medium), BrevaneColor::inkFaint(), this);
        more->setFixedHeight(20);
        more->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_legendChips->addWidget(more);
    }
}
