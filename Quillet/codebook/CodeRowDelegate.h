#pragma once

#include <QModelIndex>
#include <QStyledItemDelegate>

class QAbstractItemView;

// Paints one code of a CodeTreeModel: its colour dot and name, and in the codebook also its definition and the
// edit and delete buttons, which it hit-tests itself (rows are painted, not widgets).
class CodeRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    enum class Style {
        codebook = 1, // dot, name, definition, edit and delete buttons
        picker, // dot and name, for choosing a code
    };

    CodeRowDelegate(Style style, QAbstractItemView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where a row's buttons are drawn, in the view's viewport coordinates.
    QRect editButtonRect(const QRect &rowRect) const;
    QRect deleteButtonRect(const QRect &rowRect) const;

signals:
    void editRequested(const QModelIndex &index);
    void deleteRequested(const QModelIndex &index);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    int textWidth(const QStyleOptionViewItem &option, const QModelIndex &index) const;

    Style m_style;
    QAbstractItemView *m_view;
};
