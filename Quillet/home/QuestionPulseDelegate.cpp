/*
 * Lays out and draws one research-question row, and turns a click on its link into a callback
 * carrying a finding's id. The geometry starts from reviewRect: columnWidth gives the text what is
 * left beside the link, and paint, the click test and the tooltip test work from those two, so
 * what is drawn is also what responds. sizeHint has only a width to go by and repeats that
 * arithmetic, so a change to a gap or a font must reach both.
 */
#include "QuestionPulseDelegate.h"

#include "QuestionPulseListModel.h"
#include "ResearchHomeState.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneFocusRing.h"
#include "design/BrevaneFont.h"
#include "design/CutTextToolTip.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

namespace {

constexpr int verticalPadding = 8;
constexpr int badgeSide = 18;
constexpr int columnLeft = badgeSide + 8;

// The cast is unchecked: the index must be valid and come straight from a QuestionPulseListModel,
// as one from a proxy model would give undefined behaviour.
const ResearchQuestionPulse &pulseAt(const QModelIndex &index)
{
    return static_cast<const QuestionPulseListModel *>(index.model())->row(index.row());
}

QString reviewTitle()
{
    return QCoreApplication::translate("ResearchHome", "Review");
}

int rowWidth(const QStyleOptionViewItem &option)
{
    return option.widget ? option.widget->width() : option.rect.width();
}

// The height of `text` wrapped to `width`, cut to `maxLines` lines when given.
int wrappedHeight(const QString &text, const QFont &font, int width, int maxLines = 0)
{
    const QFontMetrics metrics(font);
    // The 100000 high rectangle leaves the height unbounded, and a width of zero or less is raised
    // to 1. With a line spacing of 16, text that wraps to three lines is about 48 high, and a
    // maxLines of 2 cuts that to 32.
    const int full = metrics.boundingRect(QRect(0, 0, std::max(1, width), 100000), Qt::TextWordWrap, text).height();
    return maxLines > 0 ? std::min(full, maxLines * metrics.lineSpacing()) : full;
}

QFont questionFont()
{
    return BrevaneFont::system(13, QFont::DemiBold);
}
QFont countsFont()
{
    return BrevaneFont::system(10);
}
QFont attentionFont()
{
    return BrevaneFont::system(10, QFont::Medium);
}
QFont reviewFont()
{
    return BrevaneFont::system(11, QFont::DemiBold);
}

} // namespace

QuestionPulseDelegate::QuestionPulseDelegate(std::function<void(const QUuid &)> onReview, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_onReview(std::move(onReview))
{ }

QRect QuestionPulseDelegate::reviewRect(const QRect &rowRect, const QModelIndex &index) const
{
    if (!pulseAt(index).attentionFindingID)
        return {};
    const QFontMetrics metrics(reviewFont());
    // The 4 extra pixels leave 2 on either side of the centred text. The rectangle is also the
    // click target.
    const int width = metrics.horizontalAdvance(reviewTitle()) + 4;
    return { rowRect.right() - width, rowRect.top() + verticalPadding, width, metrics.height() };
}

int QuestionPulseDelegate::columnWidth(const QRect &rowRect, const QModelIndex &index) const
{
    const QRect review = reviewRect(rowRect, index);
    // An 8 pixel gap keeps the text off the link. In a row 400 wide starting at 0, right() is 399,
    // so the column is 399 - 26 = 373; a link 50 wide starts at 349 and leaves 341 - 26 = 315.
    const int right = review.isNull() ? rowRect.right() : review.left() - 8;
    return right - rowRect.left() - columnLeft;
}

QSize QuestionPulseDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ResearchQuestionPulse &pulse = pulseAt(index);
    const int width = rowWidth(option);
    // The 12 is the link's 4 spare pixels plus the 8 pixel gap that columnWidth keeps.
    const int reviewSpace
        = pulse.attentionFindingID ? QFontMetrics(reviewFont()).horizontalAdvance(reviewTitle()) + 12 : 0;
    const int column = width - columnLeft - reviewSpace;
    // The question counts for two lines at most, but the attention sentence wraps freely and makes
    // the row grow. The final pixel is for the separator line.
    const int height = verticalPadding + wrappedHeight(pulse.question, questionFont(), column, 2) + 3
        + QFontMetrics(countsFont()).height() + 3 + wrappedHeight(pulse.attention, attentionFont(), column)
        + verticalPadding + 1;
    // However short the texts, the badge and its padding still fit: 18 + 16 = 34.
    return { width, std::max(height, badgeSide + 2 * verticalPadding) };
}

void QuestionPulseDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ResearchQuestionPulse &pulse = pulseAt(index);
    const QRect row = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    const QRectF badge(row.left(), row.top() + verticalPadding, badgeSide, badgeSide);
    painter->setPen(Qt::NoPen);
    painter->setBrush(BrevaneColor::accent().withOpacity(0.1).current());
    painter->drawEllipse(badge);
    painter->setFont(BrevaneFont::system(10, QFont::Bold));
    painter->setPen(BrevaneColor::accent().current());
    painter->drawText(badge, Qt::AlignCenter, QStringLiteral("Q"));

    const QRect review = reviewRect(row, index);
    const int column = columnWidth(row, index);
    int top = row.top() + verticalPadding;

    const int questionHeight = wrappedHeight(pulse.question, questionFont(), column, 2);
    const QRect questionRect(row.left() + columnLeft, top, column, questionHeight);
    painter->setFont(questionFont());
    painter->setPen(BrevaneColor::ink().current());
    const QFontMetrics questionMetrics(questionFont());
    if (wrappedHeight(pulse.question, questionFont(), column) > questionHeight) {
        // Two lines, the second cut with an ellipsis.
        QTextLayout layout(pulse.question, questionFont());
        // Only the first line is laid out, to learn where it breaks. The rest is elided as one
        // string, so the second line fills the column instead of stopping at a word wrap.
        layout.beginLayout();
        QTextLine first = layout.createLine();
        first.setLineWidth(column);
        layout.endLayout();
        const QString firstLine = pulse.question.left(first.textLength());
        painter->drawText(QRect(questionRect.left(), top, column, questionMetrics.lineSpacing()), Qt::AlignLeft,
                          firstLine);
        painter->drawText(
            QRect(questionRect.left(), top + questionMetrics.lineSpacing(), column, questionMetrics.lineSpacing()),
            Qt::AlignLeft,
            questionMetrics.elidedText(pulse.question.mid(first.textLength()).trimmed(), Qt::ElideRight, column));
    } else {
        painter->drawText(questionRect, Qt::TextWordWrap, pulse.question);
    }
    top += questionHeight + 3;

    painter->setFont(countsFont());
    painter->setPen(BrevaneColor::inkSoft().current());
    const int countsHeight = QFontMetrics(countsFont()).height();
    painter->drawText(QRect(row.left() + columnLeft, top, column, countsHeight), Qt::AlignLeft,
                      ResearchHomeState::questionCountsLine(pulse));
    top += countsHeight + 3;

    painter->setFont(attentionFont());
    painter->setPen(BrevaneColor::accent().current());
    painter->drawText(
        QRect(row.left() + columnLeft, top, column, wrappedHeight(pulse.attention, attentionFont(), column)),
        Qt::TextWordWrap, pulse.attention);

    if (!review.isNull()) {
        painter->setFont(reviewFont());
        painter->setPen(BrevaneColor::accent().current());
        painter->drawText(review, Qt::AlignCenter, reviewTitle());
    }
    // The last row has no separator below it. The half pixel centres the line on the row's bottom
    // pixels, so antialiasing does not blur it over two.
    if (index.row() + 1 < index.model()->rowCount()) {
        painter->setPen(QPen(BrevaneColor::paperLine().current(), 1.0));
        painter->drawLine(QPointF(row.left(), row.bottom() + 0.5), QPointF(row.right(), row.bottom() + 0.5));
    }
    if (option.state & QStyle::State_HasFocus && option.widget && BrevaneFocusRing::shows(option.widget))
        BrevaneFocusRing::paint(*painter, QRectF(row).adjusted(1, 1, -1, -1), 6.0);
    painter->restore();
}

void QuestionPulseDelegate::trigger(const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    // The id is copied out first, so it stays valid even if the callback causes the model's rows
    // to be replaced.
    if (const std::optional<QUuid> finding = pulseAt(index).attentionFindingID)
        m_onReview(*finding);
}

bool QuestionPulseDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                        const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    // A row without a flagged finding has a null rectangle, which contains no point, so a click
    // there is reported as unhandled.
    if (mouse->button() != Qt::LeftButton || !reviewRect(option.rect, index).contains(mouse->position().toPoint()))
        return false;
    trigger(index);
    return true;
}

bool QuestionPulseDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    // A question cut after its second line is whole in the row's tooltip.
    if (event->type() == QEvent::ToolTip && index.isValid()) {
        const QString &question = pulseAt(index).question;
        const int column = columnWidth(option.rect, index);
        // The same test as in paint, so the whole question is offered just when it was drawn with
        // an ellipsis.
        if (wrappedHeight(question, questionFont(), column) > wrappedHeight(question, questionFont(), column, 2)
            && showCutTextsWhole(event, view, { question }))
            return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
