/*
 * Supplies and draws the entries of a queue of candidates. The model answers roles with plain
 * values, but the delegate fetches the whole candidate from the model through candidateOf().
 * sizeHint(), paint() and helpEvent() all wrap the claim through claimLinesFor(), so the reserved
 * height, the drawn lines and the tooltip's cut test rest on one layout. The fonts and gaps in
 * sizeHint() and paint() have to change together.
 */
#include "CandidateQueue.h"

#include "SynthesisCandidateReviewState.h"

#include "design/BrevaneColor.h"
#include "design/BrevaneFocusRing.h"
#include "design/BrevaneFont.h"
#include "design/CutTextToolTip.h"
#include "design/ElidedLines.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>

QVariant CandidateQueueModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return row(index.row()).claim;
    if (role == IdRole)
        return idData(index);
    return {};
}

namespace {

constexpr int padding = 12;
constexpr int claimLines = 3;

QFont claimFont()
{
    return BrevaneFont::system(13);
}

// The claim on at most three lines, the last cut with an ellipsis when the claim runs on.
ElidedLines claimLinesFor(const QString &claim, int width)
{
    return ElidedLines::wrap(claim, claimFont(), width, claimLines);
}

// Null when the index is invalid or belongs to another model, such as a proxy; each caller handles
// that. The pointer refers to a row inside the model and is for use within the call only.
const SynthesisCandidate *candidateOf(const QModelIndex &index)
{
    const auto *model = dynamic_cast<const CandidateQueueModel *>(index.model());
    return model ? &model->row(index.row()) : nullptr;
}

} // namespace

QSize CandidateQueueRow::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const SynthesisCandidate *candidate = candidateOf(index);
    // A view can ask for a size before it has given the option a real width: a width of 0 would
    // leave -24 after padding, and the floor makes that 120. From 144 pixels up, this is the width
    // paint() wraps to.
    const int width = std::max(120, option.rect.width() - 2 * padding);
    const int lines = candidate ? int(claimLinesFor(candidate->claim, width).lines.size()) : 1;
    // The terms follow paint() from top to bottom: 10 above the header, 4 on either side of the
    // claim, 12 below the role counts. An empty claim still reserves one line.
    return { option.rect.width(),
             10 + QFontMetrics(BrevaneFont::monospace(10, QFont::Bold)).height() + 4
                 + std::max(1, lines) * QFontMetrics(claimFont()).lineSpacing() + 4
                 + QFontMetrics(BrevaneFont::system(11)).height() + 12 };
}

void CandidateQueueRow::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const SynthesisCandidate *candidate = candidateOf(index);
    if (!candidate)
        return;
    // The view paints its other rows with the same painter, so the font, pen and render hint set
    // here are undone at the end. The early return above comes before the save, which keeps the
    // pair balanced.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The inset of 2 at top and bottom leaves 4 pixels between the backgrounds of neighbouring
    // rows.
    const QRectF background = QRectF(option.rect).adjusted(4, 2, -4, -2);
    QPainterPath shape;
    shape.addRoundedRect(background, 8, 8);
    // Selection wins over hover, so the two tints never stack.
    if (option.state.testFlag(QStyle::State_Selected))
        painter->fillPath(shape, BrevaneColor::accent().withOpacity(0.14).current());
    else if (option.state.testFlag(QStyle::State_MouseOver))
        painter->fillPath(shape, BrevaneColor::ink().withOpacity(0.05).current());
    // The cast gives null when the option has no widget or one that isn't an item view, and then
    // no ring is drawn.
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    if (option.state.testFlag(QStyle::State_HasFocus) && view && BrevaneFocusRing::shows(view))
        BrevaneFocusRing::paint(*painter, background, 8);

    const int left = option.rect.left() + padding;
    const int width = option.rect.width() - 2 * padding;
    int y = option.rect.top() + 10;
    const QFont pendingFont = BrevaneFont::monospace(10, QFont::Bold);
    const int headerHeight = QFontMetrics(pendingFont).height();
    painter->setFont(pendingFont);
    painter->setPen(BrevaneColor::accent().current());
    painter->drawText(QRect(left, y, width, headerHeight), Qt::AlignLeft | Qt::AlignVCenter, tr("PENDING"));
    painter->setFont(BrevaneFont::monospace(10));
    painter->setPen(BrevaneColor::inkFaint().current());
    // Shares the rectangle of "PENDING" and is aligned to the other edge; its height comes from
    // the bold font.
    painter->drawText(QRect(left, y, width, headerHeight), Qt::AlignRight | Qt::AlignVCenter,
                      SynthesisCandidateReviewState::excerptCount(*candidate));
    y += headerHeight + 4;
    painter->setFont(claimFont());
    painter->setPen(BrevaneColor::ink().current());
    const int lineSpacing = QFontMetrics(claimFont()).lineSpacing();
    for (const QString &line : claimLinesFor(candidate->claim, width).lines) {
        painter->drawText(QRect(left, y, width, lineSpacing), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineSpacing;
    }
    y += 4;
    painter->setFont(BrevaneFont::system(11));
    painter->setPen(BrevaneColor::inkSoft().current());
    painter->drawText(QRect(left, y, width, QFontMetrics(painter->font()).height()), Qt::AlignLeft | Qt::AlignVCenter,
                      SynthesisCandidateReviewState::roleCounts(*candidate));
    painter->restore();
}

bool CandidateQueueRow::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    // A claim cut after its third line is whole in the entry's tooltip.
    if (event->type() == QEvent::ToolTip) {
        const SynthesisCandidate *candidate = candidateOf(index);
        // Wraps to the width paint() uses, so the test matches what is on screen. The tooltip call
        // comes last because it acts: it runs only for a cut claim, and anything else falls
        // through to the base class.
        if (candidate && claimLinesFor(candidate->claim, option.rect.width() - 2 * padding).isCut
            && showCutTextsWhole(event, view, { candidate->claim }))
            return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
