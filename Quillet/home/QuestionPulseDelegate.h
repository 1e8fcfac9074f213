#pragma once

#include <QStyledItemDelegate>
#include <QUuid>

#include <functional>

// Paints one inquiry thread of Research Home: the "Q" badge, the question (two lines at most), its counts, the
// attention sentence, and a "Review" link when the thread flags a finding. A click on the link, or Return on the
// row, opens that finding. A question cut after its second line ends in an ellipsis and is whole in the row's
// tooltip.
class QuestionPulseDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    QuestionPulseDelegate(std::function<void(const QUuid &)> onReview, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Opens the row's flagged finding, if it has one.
    void trigger(const QModelIndex &index) const;
    // Where a row's "Review" link is drawn within the row's rectangle; empty when it has none.
    QRect reviewRect(const QRect &rowRect, const QModelIndex &index) const;

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    // The width of the question's column in a row: up to the "Review" link when the row has one.
    int columnWidth(const QRect &rowRect, const QModelIndex &index) const;

    std::function<void(const QUuid &)> m_onReview;
};
