#pragma once

#include "AttachedEvidence.h"
#include "FindingsRowsModel.h"
#include "design/FittedListView.h"

#include <QStyledItemDelegate>

// The finding's evidence as cards: the role badge and the one-line source, the exact text between curly quotes, the
// researcher's note, and the card's actions ("Open in Transcript" only while the excerpt resolves, "Edit Reading",
// "Remove"). The actions are clicked on the card or reached from the keyboard on the current card: Return opens,
// Space edits the reading, Delete removes.
class EvidenceCardList : public FittedListView
{
    Q_OBJECT

public:
    enum class Action { open = 1, edit, remove };

    explicit EvidenceCardList(QWidget *parent = nullptr);

    FindingsRowsModel<AttachedEvidence> &cards() const { return *m_cards; }
    // Where an action of a card lies in viewport coordinates; empty when the card does not offer it.
    QRect actionRect(int row, Action action) const;

signals:
    void actionRequested(const AttachedEvidence &item, EvidenceCardList::Action action);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    FindingsRowsModel<AttachedEvidence> *m_cards;
};

// One card of the list, drawn in place of a row: its parts are laid out from the item alone, so the list's height,
// the painting and the clicks on its actions agree.
class EvidenceCard : public QStyledItemDelegate
{
    Q_OBJECT

public:
    EvidenceCard(EvidenceCardList *list);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // The rectangles of a card's parts for an item drawn in `bounds`.
    struct Layout
    {
        QRect card;
        QRect badge;
        QRect source;
        QRect quote;
        QRect noteCaption;
        QRect note;
        QRect open;
        QRect edit;
        QRect remove;
    };
    static Layout layout(const AttachedEvidence &item, const QRect &bounds);

private:
    EvidenceCardList *m_list;
};
