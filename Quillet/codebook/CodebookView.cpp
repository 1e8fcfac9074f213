/*
 * Lays out the codebook screen and keeps its widgets in step with the CodebookState it owns.
 * Buttons, delegate, keys and context menu pass requests to the state, whose signals lead back to
 * showCodes(), showAi(), showAlert() and updatePresentations(). A sheet or confirmation opens when
 * the state asks for it and none of its kind is open, and its finished signal clears the state
 * again. Deletes and merges are started only by the confirmations' handlers, after the destructive
 * button was clicked.
 */
#include "CodebookView.h"

#include "CodeFormSheet.h"
#include "CodeRowDelegate.h"
#include "CodebookState.h"
#include "CodebookSymbols.h"
#include "ThemeDiscoverySheet.h"

#include "app/ProjectSession.h"
#include "design/BrevaneAlert.h"
#include "design/BrevaneButton.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneEmptyState.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneGhostButtonStyle.h"
#include "design/BrevanePrimaryButtonStyle.h"
#include "design/BrevaneText.h"
#include "design/MenuText.h"
#include "models/CodeTreeModel.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

CodebookView::CodebookView(ProjectSession &session, const QUrl &localModelUrl, Navigator *window, QWidget *parent)
    : PaperSurface(parent)
    , m_session(session)
    , m_state(std::make_unique<CodebookState>(session, localModelUrl, window))
{
    CodebookSymbols::ensureLoaded();
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 20, 24, 12);
    stack->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->addWidget(
        new BrevaneText(tr("Codebook"), BrevaneFont::serif(26, QFont::Medium), BrevaneColor::ink(), this));
    header->addStretch(1);
    m_discoverButton = new BrevaneButton(tr("Discover Themes"), BrevaneGhostButtonStyle(), this);
    m_discoverButton->setSymbol(QStringLiteral("wand.and.stars"));
    connect(m_discoverButton, &BrevaneButton::clicked, m_state.get(), &CodebookState::presentThemeDiscovery);
    header->addWidget(m_discoverButton);
    m_newCodeButton = new BrevaneButton(tr("New Code"), BrevanePrimaryButtonStyle(), this);
    m_newCodeButton->setSymbol(QStringLiteral("plus"));
    connect(m_newCodeButton, &BrevaneButton::clicked, m_state.get(), &CodebookState::presentNewCode);
    header->addWidget(m_newCodeButton);
    stack->addLayout(header);

    m_content = new QStackedWidget(this);
    m_model = new CodeTreeModel(this);
    m_tree = new QTreeView(m_content);
    m_tree->setModel(m_model);
    m_tree->setHeaderHidden(true);
    m_tree->setIndentation(18);
    // The tree is kept fully open. The user cannot expand a branch, so new rows, which start
    // collapsed, would hide their sub-codes without the expandAll calls below. A double click is
    // left free to open the edit form.
    m_tree->setRootIsDecorated(false);
    m_tree->setItemsExpandable(false);
    m_tree->setExpandsOnDoubleClick(false);
    // Definitions wrap, so rows differ in height and the view must measure each one.
    m_tree->setUniformRowHeights(false);
    m_tree->setSelectionMode(QAbstractItemView::NoSelection);
    m_tree->setMouseTracking(true);
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setAccessibleName(tr("Codes"));
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // Key presses arrive at the tree, but the width that rows wrap to is the viewport's, so the
    // filter watches both.
    m_tree->installEventFilter(this);
    m_tree->viewport()->installEventFilter(this);
    m_tree->viewport()->setAutoFillBackground(false);
    m_tree->setStyleSheet(QStringLiteral("QTreeView { background: transparent; }"));
    m_delegate = new CodeRowDelegate(CodeRowDelegate::Style::codebook, m_tree);
    m_tree->setItemDelegate(m_delegate);
    m_content->addWidget(m_tree);
    m_emptyState = new BrevaneEmptyState(
        QStringLiteral("tag"), tr("No Codes Yet"), tr("Create a code to start organizing transcript segments."),
        tr("New Code\u2026"), [this] { m_state->presentNewCode(); }, m_content);
    m_content->addWidget(m_emptyState);
    stack->addWidget(m_content, 1);

    // Looks the code up when the signal arrives. Null means the index stands for no code, and the
    // handlers below then drop the request.
    const auto codeAt = [this](const QModelIndex &index) { return m_model->code(index); };
    connect(m_delegate, &CodeRowDelegate::editRequested, this, [this, codeAt](const QModelIndex &index) {
        if (const Code *code = codeAt(index))
            m_state->presentEdit(*code);
    });
    connect(m_delegate, &CodeRowDelegate::deleteRequested, this, [this, codeAt](const QModelIndex &index) {
        if (const Code *code = codeAt(index))
            m_state->requestDelete(*code);
    });
    connect(m_tree, &QTreeView::doubleClicked, this, [this, codeAt](const QModelIndex &index) {
        if (const Code *code = codeAt(index))
            m_state->presentEdit(*code);
    });
    connect(m_tree, &QTreeView::customContextMenuRequested, this, &CodebookView::openContextMenu);
    connect(m_model, &QAbstractItemModel::modelReset, m_tree, &QTreeView::expandAll);
    connect(m_model, &QAbstractItemModel::rowsInserted, m_tree, &QTreeView::expandAll);

    connect(m_state.get(), &CodebookState::codesChanged, this, &CodebookView::showCodes);
    connect(m_state.get(), &CodebookState::aiEnvironmentChanged, this, &CodebookView::showAi);
    connect(m_state.get(), &CodebookState::alertChanged, this, &CodebookView::showAlert);
    connect(m_state.get(), &CodebookState::presentationChanged, this, &CodebookView::updatePresentations);

    // The tree, empty, until the codes are read: "No Codes Yet" only once it is known to be true.
    m_content->setCurrentWidget(m_tree);
    // Comes last, once the widgets and connections that the state's signals lead to exist.
    // showAi() then sets the button for the time until the probe answers.
    m_state->appear();
    showAi();
}

CodebookView::~CodebookView()
{
    // Sheets go first: they hold the session and the state's signals.
    delete m_codeForm;
    // Left to their parent, the sheets would be destroyed by the base class, after the members and
    // so after m_state. Deleting a null pointer does nothing, so neither needs to be open.
    delete m_themeDiscovery;
}

CodeFormSheet *CodebookView::codeForm() const
{
    return m_codeForm;
}

ThemeDiscoverySheet *CodebookView::themeDiscovery() const
{
    return m_themeDiscovery;
}

void CodebookView::showCodes()
{
    m_model->setCodes(m_state->codes());
    m_tree->expandAll();
    // The cast gives both branches of the conditional one type.
    m_content->setCurrentWidget(m_state->codes().isEmpty() ? static_cast<QWidget *>(m_emptyState) : m_tree);
}

void CodebookView::showAi()
{
    m_discoverButton->setEnabled(m_state->canDiscoverThemes());
    m_discoverButton->setToolTip(m_state->discoverThemesHelp());
}

void CodebookView::showAlert()
{
    showCodes();
    // dismissAlert() signals alertChanged as well, with the alert already cleared, and that call
    // stops here. A box still open is kept, not stacked upon.
    if (!m_state->alert() || m_alert)
        return;
    m_alert = BrevaneAlert::error(this, m_state->alertTitle(), m_state->alert()->message);
    connect(m_alert, &QMessageBox::finished, m_state.get(), &CodebookState::dismissAlert);
    m_alert->open();
}

void CodebookView::updatePresentations()
{
    // presentationChanged does not say what changed, so each block compares what the state wants
    // with what is open. A delete requested while the form is up must not open a second form.
    const bool wantsForm = m_state->isPresentingNewCode() || m_state->editingCode();
    if (wantsForm && !m_codeForm) {
        // For a new code editingCode() is none, as presentNewCode() resets it, so one sheet serves
        // both cases.
        m_codeForm = new CodeFormSheet(m_session, m_state->editingCode(), m_state->codes(), std::nullopt,
                                       m_state->localModelUrl(), this);
        // However the sheet is closed, the state hears of it; otherwise its flag would stay set
        // and the next signal could open the form again.
        connect(m_codeForm, &QDialog::finished, m_state.get(), &CodebookState::dismissCodeForm);
        m_codeForm->open();
    }

    if (m_state->isShowingThemeDiscovery() && !m_themeDiscovery) {
        m_themeDiscovery = new ThemeDiscoverySheet(m_session, m_state->codes(), m_state->themeDiscoveryModel(),
                                                   m_state->localModelUrl(), this);
        connect(m_themeDiscovery, &QDialog::finished, m_state.get(), &CodebookState::dismissThemeDiscovery);
        m_themeDiscovery->open();
    }

    if (m_state->pendingDelete() && !m_deleteConfirmation) {
        // A copy, because the handler below calls dismissDelete(), which empties pendingDelete(),
        // before it deletes.
        const Code code = *m_state->pendingDelete();
        QPushButton *remove = nullptr;
        // The message is built while the delete is pending, since only then does it include the
        // evidence count. The call also fills in `remove`, which the handler captures by value and
        // so must be set first.
        QMessageBox *box = BrevaneAlert::confirmDestructive(this, tr("Delete This Code?"), m_state->deleteMessage(code),
                                                            tr("Delete"), &remove);
        m_deleteConfirmation = box;
        connect(box, &QMessageBox::finished, this, [this, box, remove, code] {
            // Only a click on the Delete button confirms; Escape does not. The pointer and the
            // pending delete are cleared on both paths, and before the write, so a later request
            // can open a new box.
            const bool confirmed = box->clickedButton() == remove;
            m_deleteConfirmation.clear();
            m_state->dismissDelete();
            if (confirmed)
                m_state->deleteCode(code);
        });
        box->open();
    }

    if (m_state->pendingMerge() && !m_mergeConfirmation) {
        const CodebookState::MergePlan plan = *m_state->pendingMerge();
        QPushButton *merge = nullptr;
        QMessageBox *box = BrevaneAlert::confirmDestructive(this, tr("Merge Codes?"), CodebookState::mergeMessage(plan),
                                                            tr("Merge"), &merge);
        m_mergeConfirmation = box;
        // Same order as for the delete: read the answer, clear the pointer and the pending plan,
        // then merge from the copied plan.
        connect(box, &QMessageBox::finished, this, [this, box, merge, plan] {
            const bool confirmed = box->clickedButton() == merge;
            m_mergeConfirmation.clear();
            m_state->dismissMerge();
            if (confirmed)
                m_state->mergeCodes(plan);
        });
        box->open();
    }
}

QMenu *CodebookView::contextMenuFor(const QModelIndex &index)
{
    const Code *shown = m_model->code(index);
    if (!shown)
        return nullptr;
    // The menu stays open while the event loop runs, and a reload may replace the model's codes
    // meanwhile. The actions therefore capture copies, not the model's pointer.
    const Code code = *shown;
    auto *menu = new QMenu(this);
    menu->addAction(tr("Edit\u2026"), this, [this, code] { m_state->presentEdit(code); });
    const QList<Code> targets = m_state->mergeTargets(code);
    // A project's only code has nothing to merge into, and its menu goes without the entry.
    if (!targets.isEmpty()) {
        QMenu *merge = menu->addMenu(tr("Merge Into\u2026"));
        for (const Code &target : targets) {
            merge->addAction(menuText(target.name), this,
                             [this, code, target] { m_state->requestMerge(code, target); });
        }
    }
    menu->addSeparator();
    menu->addAction(tr("Delete\u2026"), this, [this, code] { m_state->requestDelete(code); });
    return menu;
}

void CodebookView::openContextMenu(const QPoint &position)
{
    // The position is in viewport coordinates, both from the tree's signal and from the Menu key
    // in eventFilter().
    QMenu *menu = contextMenuFor(m_tree->indexAt(position));
    if (!menu)
        return;
    // popup() returns at once, and the menu is a child of this view: without the attribute each
    // menu opened would remain until the screen is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_tree->viewport()->mapToGlobal(position));
}

bool CodebookView::eventFilter(QObject *watched, QEvent *event)
{
    // Definitions wrap to the width: a new width means new row heights.
    if (watched == m_tree->viewport() && event->type() == QEvent::Resize) {
        const auto *resize = static_cast<QResizeEvent *>(event);
        // Going from 600 to 580 pixels wide lays the rows out again; a change of height alone does
        // not. The call is queued because the filter runs before the viewport has handled the
        // resize.
        if (resize->size().width() != resize->oldSize().width())
            QMetaObject::invokeMethod(m_tree, &QTreeView::doItemsLayout, Qt::QueuedConnection);
    }
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Even with NoSelection the tree has a current row, which the arrow keys move; the keys
        // below act on that row.
        const Code *code = m_model->code(m_tree->currentIndex());
        if (code && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            m_state->presentEdit(*code);
            // Returning true ends the event here, so the tree does not act on the key as well.
            // Other keys, and all keys when no code is current, go on to it.
            return true;
        }
        if (code && (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace)) {
            m_state->requestDelete(*code);
            return true;
        }
        if (code && key->key() == Qt::Key_Menu) {
            openContextMenu(m_tree->visualRect(m_tree->currentIndex()).center());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
