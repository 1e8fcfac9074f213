#pragma once

#include "SemanticSearchState.h"
#include "design/PaperSurface.h"
#include "models/KeyedRowsModel.h"

#include <QStyledItemDelegate>
#include <QWidget>

class BrevaneBanner;
class BrevaneButton;
class BrevaneText;
class QLineEdit;
class QListView;
class QStackedWidget;

// The rows of a search, in the provider's order.
class SearchResultListModel : public KeyedRowsModel<SemanticSearchState::DisplayResult>
{
public:
    static constexpr int RowRole = Qt::UserRole + 2;
    using KeyedRowsModel::KeyedRowsModel;
    QVariant data(const QModelIndex &index, int role) const override;
};

// Paints one result: the passage (wrapped) with its relevance flush right, then its source line with "Open in
// Transcript" flush right. A click on that link, a double-click or Return opens the passage.
class SearchResultDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    // Over the link, what opening does; elsewhere on the row, its whole source line.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // Where the "Open in Transcript" link sits in a row's rectangle.
    static QRect openLinkRect(const QRect &rowRect);
    static QString openLinkToolTip();

signals:
    void openRequested(const QModelIndex &index);
};

// The "Semantic Search" screen: draws the state and forwards input to it.
class SemanticSearchView : public PaperSurface<QWidget>
{
    Q_OBJECT

public:
    SemanticSearchView(ProjectSession &session, SemanticSearchState::OpenSegment onOpenSegment,
                       QWidget *parent = nullptr);

    SemanticSearchState &state() { return m_state; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *buildSearchBar();
    QWidget *buildBanner();
    void buildContent();
    void refresh();
    void placeFocus();
    void showAlertIfNeeded();
    void openIndex(const QModelIndex &index);

    SemanticSearchState m_state;
    SearchResultListModel m_model;
    QLineEdit *m_field = nullptr;
    BrevaneButton *m_searchButton = nullptr;
    BrevaneButton *m_barCancelButton = nullptr;
    BrevaneBanner *m_banner = nullptr;
    QStackedWidget *m_content = nullptr;
    BrevaneText *m_progressLine = nullptr;
    QListView *m_list = nullptr;
    QWidget *m_noResults = nullptr;
    BrevaneButton *m_checkAgain = nullptr;
    QWidget *m_noResultsPage = nullptr;
    QUuid m_shownAlert;
};
