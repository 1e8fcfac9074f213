/*
 * Lays out the memo rail beside a detail pane and keeps both in step with the state object, which
 * alone decides what is selected. Clicks, deletions and new memos go to the state; its signals and
 * the rail model's come back through refreshRail(), which ends by choosing the detail page. Errors
 * and the delete confirmation work the same way: the state holds a value and signals, the view
 * opens a box, and closing the box tells the state to clear the value. Writing still in the editor
 * is flushed when the view is hidden and again when it is destroyed.
 */
#include "ResearchMemosView.h"

#include "MemoEditor.h"
#include "MemoRailDelegate.h"
#include "MemoTitleField.h"
#include "ResearchMemosState.h"
#include "design/BrevaneAlert.h"
#include "design/BrevaneButton.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneEmptyState.h"
#include "design/BrevaneEyebrow.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneGhostButtonStyle.h"
#include "design/BrevaneHSplit.h"
#include "design/BrevaneText.h"
#include "design/RailEmptyState.h"
#include "questions/InquirySymbols.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

// m_state refers to the object m_ownedState holds, so m_ownedState has to be declared before it in
// the class: members are initialised in declaration order.
ResearchMemosView::ResearchMemosView(std::unique_ptr<ResearchMemosState> state, QWidget *parent)
    : PaperSurface(parent)
    , m_ownedState(std::move(state))
    , m_state(*m_ownedState)
{
    InquirySymbols::ensureLoaded();
    // A new memo is written at once: its title takes the keyboard, selected so that typing replaces it.
    const auto startMemo = [this] {
        // createMemo() selects the new memo before it returns, and that signal has already brought
        // the editor page forward. If the store refuses while no memo is selected, another page is
        // still in front and the keyboard focus stays where it was.
        m_state.createMemo();
        if (m_detail->currentWidget() == m_editor) {
            m_editor->titleField()->setFocus(Qt::OtherFocusReason);
            m_editor->titleField()->selectAll();
        }
    };
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(20, 12, 20, 12);
    toolbar->addWidget(
        new BrevaneText(tr("Research Memos"), BrevaneFont::serif(20, QFont::DemiBold), BrevaneColor::ink(), this));
    toolbar->addStretch(1);
    m_newMemo = new BrevaneButton(tr("New Memo"), BrevaneGhostButtonStyle(), this);
    m_newMemo->setSymbol(QStringLiteral("square.and.pencil"));
    m_newMemo->setToolTip(tr("Start an analytic, reflexive, or methodological memo"));
    toolbar->addWidget(m_newMemo);
    layout->addLayout(toolbar);

    // The rail: header, memos, footer; an empty state in their place while there are no memos.
    m_railStack = new QStackedWidget(this);
    m_railList = new QWidget(m_railStack);
    auto *railLayout = new QVBoxLayout(m_railList);
    railLayout->setContentsMargins(8, 8, 8, 12);
    railLayout->setSpacing(6);
    auto *header = new BrevaneEyebrow(tr("Researcher Notes"), m_railList);
    header->setContentsMargins(8, 0, 0, 0);
    railLayout->addWidget(header);
    m_rail = new QListView(m_railList);
    m_rail->setObjectName(QStringLiteral("memoRail"));
    m_rail->setModel(&m_state.memoModel());
    // Each call asks the state for the row afresh, so the finding and question come from its
    // current lists and no copy has to be kept up to date here. The view does not take ownership
    // of a delegate, hence m_rail as its parent.
    m_rail->setItemDelegate(new MemoRailDelegate(
        [this](const QModelIndex &index) { return m_state.railRow(m_state.memoModel().row(index.row())); }, m_rail));
    m_rail->setFrameShape(QFrame::NoFrame);
    m_rail->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rail->setSelectionMode(QAbstractItemView::SingleSelection);
    m_rail->setMouseTracking(true);
    m_rail->setAccessibleName(tr("Research memos"));
    m_rail->viewport()->setAutoFillBackground(false);
    railLayout->addWidget(m_rail, 1);
    auto *footer = new BrevaneText(tr("Memos preserve your reasoning beside the material. They are local to this "
                                      "project and never alter source transcripts."),
                                   BrevaneFont::system(11), BrevaneColor::inkFaint(), m_railList);
    footer->setWordWrap(true);
    footer->setContentsMargins(8, 0, 8, 0);
    railLayout->addWidget(footer);
    m_railStack->addWidget(m_railList);
    m_railEmpty = new RailEmptyState(QStringLiteral("square.and.pencil"), tr("Make the Reasoning Visible"),
                                     tr("Write an analytic memo when a pattern appears, a reflexive memo when your "
                                        "position matters, or a methodological memo when you make a study decision."),
                                     tr("New Memo…"), startMemo, m_railStack);
    m_railStack->addWidget(m_railEmpty);

    m_detail = new QStackedWidget(this);
    MemoEditor::Actions actions;
    actions.onDelete = [this] { m_state.requestDeleteSelected(); };
    actions.onOpenFinding = [this](const QUuid &id) { m_state.openFinding(id); };
    actions.onOpenCase = [this](const QUuid &id) { m_state.openCase(id); };
    m_editor = new MemoEditor(m_state.editor(), std::move(actions), m_detail);
    m_detail->addWidget(m_editor);
    m_noMemos = new BrevaneEmptyState(QStringLiteral("text.badge.plus"), tr("A Memo Is a Research Move"),
                                      tr("Unlike a generic note, a memo names what you noticed, the material it "
                                         "concerns, and what you will do with that insight."),
                                      std::nullopt, {}, m_detail);
    m_detail->addWidget(m_noMemos);
    m_noSelection
        = new BrevaneEmptyState(QStringLiteral("sidebar.left"), tr("Select a Memo"),
                                tr("Choose a memo to read or continue your analysis."), std::nullopt, {}, m_detail);
    m_detail->addWidget(m_noSelection);

    auto *split = new BrevaneHSplit(240, 360, 530, 286, m_railStack, m_detail, this);
    split->rememberRailWidth(QStringLiteral("researchMemos/railWidth"));
    layout->addWidget(split, 1);

    connect(m_newMemo, &BrevaneButton::clicked, this, startMemo);
    // Carries the researcher's move in the rail to the state. Moves that refreshRail() makes
    // itself are skipped through m_isSelecting, and an invalid index, as when the rail loses its
    // current row, does not deselect the memo in the state.
    connect(m_rail->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        if (m_isSelecting || !current.isValid())
            return;
        m_state.select(m_state.memoModel().row(current.row()).id);
    });
    connect(&m_state, &ResearchMemosState::selectionChanged, this, &ResearchMemosView::refreshRail);
    // setModel() above connected the rail to these signals first, and Qt calls slots in connection
    // order. refreshRail() therefore runs after the rail has dealt with the change and can put
    // back a selection that a reset dropped.
    connect(&m_state.memoModel(), &QAbstractItemModel::modelReset, this, &ResearchMemosView::refreshRail);
    connect(&m_state.memoModel(), &QAbstractItemModel::rowsInserted, this, &ResearchMemosView::refreshRail);
    connect(&m_state.memoModel(), &QAbstractItemModel::rowsRemoved, this, &ResearchMemosView::refreshRail);
    connect(&m_state.memoModel(), &QAbstractItemModel::rowsMoved, this, &ResearchMemosView::refreshRail);
    // A question or finding renamed elsewhere changes the rows' context lines.
    connect(&m_state.editor(), &MemoEditorState::contextChanged, m_rail->viewport(), qOverload<>(&QWidget::update));
    connect(&m_state, &ResearchMemosState::loadErrorChanged, this, &ResearchMemosView::showLoadError);
    connect(&m_state, &ResearchMemosState::saveErrorChanged, this, &ResearchMemosView::showSaveError);
    connect(&m_state, &ResearchMemosState::pendingDeleteChanged, this, &ResearchMemosView::showDeleteConfirmation);
    // Signals tell only of later changes, so what the state already holds is shown once here.
    // ScreenFamilies::researchMemos() calls loadData() after this constructor, so there the empty
    // pages show until the read arrives.
    refreshRail();
    showLoadError();
}

ResearchMemosView::~ResearchMemosView()
{
    // The writing is stored while every widget still stands; after that the state (destroyed with this view's
    // members, before its child widgets) must not call back into them.
    m_state.flushEdits();
    // Must follow the flush: a save refused there reaches showSaveError() through these
    // connections.
    m_state.disconnect();
    m_state.editor().disconnect();
    // Only this view's connections go. The rail keeps its own, through which it learns that the
    // model is destroyed before it.
    m_state.memoModel().disconnect(this);
}

// Makes the rail match the state, never the reverse. A selected id the model does not list gives
// an invalid index and clears the highlight.
void ResearchMemosView::refreshRail()
{
    m_railStack->setCurrentWidget(m_state.memos().isEmpty() ? static_cast<QWidget *>(m_railEmpty) : m_railList);
    // setCurrentIndex() emits currentChanged before it returns; without the flag that would be
    // taken for the researcher's choice and sent back to the state.
    m_isSelecting = true;
    const std::optional<QUuid> &selected = m_state.selectedMemoID();
    const QModelIndex index = selected ? m_state.memoModel().indexOf(*selected) : QModelIndex();
    if (index.isValid()) {
        m_rail->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        m_rail->scrollTo(index);
    } else {
        m_rail->selectionModel()->clearSelection();
    }
    m_isSelecting = false;
    refreshDetail();
}

// Goes by the selected memo, not its id, because the id can briefly outlive its row. When
// deleteMemo() removes one of three memos, the id still names it while two rows remain, so a
// refresh at that moment shows m_noSelection; the first remaining memo is selected right after.
void ResearchMemosView::refreshDetail()
{
    if (m_state.selectedMemo())
        m_detail->setCurrentWidget(m_editor);
    else if (m_state.memos().isEmpty())
        m_detail->setCurrentWidget(m_noMemos);
    else
        m_detail->setCurrentWidget(m_noSelection);
}

// Returns the open box, or null when the box was already shown and closed inside the call.
// onClosed runs after closing in both cases.
QMessageBox *ResearchMemosView::presentAlert(const QString &title, const QString &message,
                                             std::function<void()> onClosed)
{
    // A save that fails as the window closes must still be seen before the application goes: then the alert
    // waits for the researcher. Otherwise it belongs to the window, which outlives this screen.
    QWidget *host = window();
    if (!host->isVisible()) {
        QMessageBox *box = BrevaneAlert::error(nullptr, title, message);
        box->exec();
        onClosed();
        return nullptr;
    }
    QMessageBox *box = BrevaneAlert::error(host, title, message);
    // With this view as context, the handler is dropped if the view goes first, so onClosed cannot
    // reach a destroyed state.
    connect(box, &QMessageBox::finished, this, [this, box, onClosed = std::move(onClosed)] {
        // A later alert may have taken m_alert over while this one was open.
        if (m_alert == box)
            m_alert = nullptr;
        onClosed();
    });
    box->open();
    m_alert = box;
    return box;
}

// Runs when an error is set and again when it is dismissed; the second time there is no error and
// nothing opens.
void ResearchMemosView::showLoadError()
{
    if (const std::optional<AppAlertError> &error = m_state.loadError())
        presentAlert(tr("Couldn't Read Research Memos"), error->message, [this] { m_state.dismissLoadError(); });
}

void ResearchMemosView::showSaveError()
{
    if (const std::optional<AppAlertError> &error = m_state.saveError())
        presentAlert(tr("Couldn't Save Research Memo"), error->message, [this] { m_state.dismissSaveError(); });
}

// Also called when the pending memo is cleared, and then does nothing. While a box is open, a
// further request does not open a second one.
void ResearchMemosView::showDeleteConfirmation()
{
    const std::optional<ResearchMemo> &memo = m_state.pendingDeleteMemo();
    if (!memo || m_confirmation)
        return;
    QPushButton *destroy = nullptr;
    m_confirmation = BrevaneAlert::confirmDestructive(this, tr("Delete This Memo?"),
                                                      ResearchMemosState::deleteConfirmationMessage(*memo),
                                                      tr("Delete Memo"), &destroy);
    connect(m_confirmation, &QMessageBox::finished, this, [this, destroy] {
        // Any other way of closing, Escape included, counts as cancelling. Both branches clear the
        // pending memo, which is a copy taken at the request, so a selection changed since then
        // does not alter what is deleted.
        const bool confirmed = m_confirmation->clickedButton() == destroy;
        m_confirmation = nullptr;
        if (confirmed)
            m_state.confirmDelete();
        else
            m_state.cancelDelete();
    });
    m_confirmation->open();
}

void ResearchMemosView::hideEvent(QHideEvent *event)
{
    // The result can be ignored here: a new refusal is reported through saveErrorChanged, and the
    // destructor flushes again.
    m_state.flushEdits();
    QWidget::hideEvent(event);
}
