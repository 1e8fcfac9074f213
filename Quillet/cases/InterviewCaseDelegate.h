#pragma once

#include <QStyledItemDelegate>

// Paints an interview of the profiles rail: a dot (accent once it has a profile), its case title, the recording or
// "No profile yet", and how many analytical fields it has. A title or a name cut to the rail ends in an ellipsis
// and is whole in the row's tooltip.
class InterviewCaseDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit InterviewCaseDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    // Measured once: the rail lays out every interview whenever its rows change.
    int m_rowHeight;
    int m_countLineHeight;
};
