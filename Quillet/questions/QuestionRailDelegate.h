#pragma once

#include <QStyledItemDelegate>

#include <functional>

// Paints one research question of the rail: the "Q" badge and the question on two lines at most, then its
// finding and excerpt counts.
class QuestionRailDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // `countsAt` gives a row's "1 finding · 3 excerpts".
    explicit QuestionRailDelegate(std::function<QString(const QModelIndex &)> countsAt, QObject *parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The question's badge, shared with the detail's header.
    static void paintBadge(QPainter &painter, const QRectF &bounds);

private:
    std::function<QString(const QModelIndex &)> m_countsAt;
};
