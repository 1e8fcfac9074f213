/*
 * Shows the rail of findings beside a detail pane and opens the sheets and alerts that go with
 * them, all driven by one FindingsWorkspaceState. Input goes one way: a click or a sheet's
 * callback calls the state, which changes its values and announces it. The signals come back to
 * the refresh methods, present() and showAlert(), which read the state afresh and adjust the
 * widgets to it. refreshRail() leads on to refreshSelection() and that to refreshDetail(), so a
 * caller picks the widest step its change needs. Data is first read when the screen is first
 * shown, and typed edits are flushed when it is hidden.
 */
#include "FindingsView.h"

#include "EvidencePickerSheet.h"
#include "EvidenceReadingSheet.h"
#include "EvidenceReviewQueueSheet.h"
#include "FindingDetailView.h"
#include "FindingFormSheet.h"
#include "FindingsPalette.h"
#include "FindingsWorkspaceState.h"
#include "ModelChangeWatch.h"

#include "app/Navigator.h"
#include "design/BrevaneAlert.h"
#include "design/BrevaneButton.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneEmptyState.h"
#include "design/BrevaneFocusRing.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneGhostButtonStyle.h"
#include "design/BrevaneHSplit.h"
#include "design/BrevaneText.h"
#include "design/CutTextToolTip.h"
#include "design/ElidedLines.h"

#include <QHBoxLayout>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Which of the screen's two alerts an open message box is.
const char *const alertIsLoadProperty = "findingsAlertIsLoad";

// A rail row: the status dot and the title, the status, the research question (or "Cross-cutting"). A title or a
// question cut to the rail is whole in the row's tooltip.
class FindingRowDelegate : public QStyledItemDelegate
{
public:
    // The list owns the delegate and is also kept here, since painting has to ask it for the
    // current row and the keyboard focus.
    FindingRowDelegate(const FindingsWorkspaceState &state, QListView *list)
        : QStyledItemDelegate(list)
        , m_state(state)
        , m_list(list)
    { }

    // The height has to hold the three lines placed below: the question starts 35 under a 9 pixel
    // inset and is 15 high, so it ends at 59 of the 66.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return { 200, 66 }; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The view's row number is used directly as the model's, which holds while the list shows
        // findingsModel() itself; a sorting or filtering proxy between them would paint the wrong
        // findings.
        const Finding &finding = m_state.findingsModel().row(index.row());
        painter->save();
        const QRect box = option.rect.adjusted(6, 2, -6, -2);
        if (option.state & QStyle::State_Selected)
            FindingsPalette::paintTintedPanel(*painter, box, BrevaneColor::accent(), 0.12, 0.3, 6);
        // The same insets as inner(), which places the title and the question. Change both
        // together, or the dot and the status line drift away from them.
        const QRect inner = box.adjusted(10, 7, -10, -7);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(FindingsPalette::statusColour(finding.status).current());
        // The dot is centred on the 18 pixel title line (5 + 8 / 2 = 9) and leaves a gap of 6
        // before the title, which starts at 14.
        painter->drawEllipse(QRectF(inner.left(), inner.top() + 5, 8, 8));
        FindingsPalette::drawLine(*painter, titleRect(option.rect), titleFont(), BrevaneColor::ink().current(),
                                  finding.title);
        FindingsPalette::drawLine(*painter, QRect(inner.left(), inner.top() + 19, inner.width(), 15),
                                  BrevaneFont::system(11), BrevaneColor::inkSoft().current(),
                                  displayName(finding.status));
        // Decided by whether the question is found, not by whether the finding holds an id: an id
        // that matches no loaded question is drawn faint, in step with questionLine(), which then
        // says "Cross-cutting".
        const bool hasQuestion = m_state.researchQuestion(finding).has_value();
        FindingsPalette::drawLine(*painter, questionRect(option.rect), questionFont(),
                                  (hasQuestion ? BrevaneColor::accent() : BrevaneColor::inkFaint()).current(),
                                  m_state.questionLine(finding));
        if (m_list->currentIndex() == index && BrevaneFocusRing::shows(m_list))
            BrevaneFocusRing::paint(*painter, QRectF(box), 6);
        painter->restore();
    }

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        // Only what the row cut: the model's tooltip would repeat a title the row shows whole.
        if (event->type() != QEvent::ToolTip || !index.isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const Finding &finding = m_state.findingsModel().row(index.row());
        QStringList cut;
        // Measured with the font and width that paint() uses, so the tooltip and the drawn line
        // agree on what was cut.
        if (ElidedLines::line(finding.title, titleFont(), titleRect(option.rect).width()).isCut)
            cut.append(finding.title);
        const QString question = m_state.questionLine(finding);
        if (ElidedLines::line(question, questionFont(), questionRect(option.rect).width()).isCut)
            cut.append(question);
        // With nothing to show, a tooltip still open from another row is taken down. Returning
        // true ends the event here, so the base class does not show the model's tooltip after all.
        if (!showCutTextsWhole(event, view, cut))
            QToolTip::hideText();
        return true;
    }

private:
    static QFont titleFont() { return BrevaneFont::system(13, QFont::DemiBold); }
    static QFont questionFont() { return BrevaneFont::system(11); }
    // Both insets take 16 from either side: a row 250 wide leaves 218 for the question, and 204
    // for the title once the dot's 14 are taken off.
    static QRect inner(const QRect &rowRect) { return rowRect.adjusted(6, 2, -6, -2).adjusted(10, 7, -10, -7); }
    static QRect titleRect(const QRect &rowRect)
    {
        const QRect area = inner(rowRect);
        return { area.left() + 14, area.top(), area.width() - 14, 18 };
    }
    static QRect questionRect(const QRect &rowRect)
    {
        const QRect area = inner(rowRect);
        return { area.left(), area.top() + 35, area.width(), 15 };
    }

    const FindingsWorkspaceState &m_state;
    QListView *m_list;
};

using PaperPane = PaperSurface<QWidget>;

} // namespace

// Builds the widgets, then the connections, then draws the still unread state once. The state is a
// child of this view; its callback holds the navigator by reference, so the navigator has to
// outlive it.
FindingsView::FindingsView(Navigator &window, ProjectSession &session, std::optional<QUuid> initialFindingID,
                           QWidget *parent)
    : PaperSurface(parent)
    , m_state(new FindingsWorkspaceState(
          session, std::move(initialFindingID),
          [&window](const QUuid &recordingId, const QUuid &segmentId) { window.openSegment(recordingId, segmentId); },
          AutosaveTimer::createDefault(), this))
{
    ensureFindingsSymbols();
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto *toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(20, 12, 20, 12);
    // A nested layout takes its parent's spacing, which is none here: the two buttons would touch.
    toolbar->setSpacing(8);
    toolbar->addWidget(
        new BrevaneText(tr("Findings"), BrevaneFont::serif(22, QFont::DemiBold), BrevaneColor::ink(), this));
    toolbar->addStretch(1);
    m_newFinding = new BrevaneButton(tr("New Finding"), BrevaneGhostButtonStyle(), this);
    m_newFinding->setSymbol(QStringLiteral("plus"));
    m_newFinding->setToolTip(tr("Write a researcher-authored claim, then connect it to exact coded excerpts"));
    toolbar->addWidget(m_newFinding);
    m_review = new BrevaneButton(tr("Review Evidence"), BrevaneGhostButtonStyle(), this);
    m_review->setSymbol(QStringLiteral("checklist"));
    m_review->setToolTip(tr("Review accepted coded excerpts that are not linked to a finding yet"));
    toolbar->addWidget(m_review);
    stack->addLayout(toolbar);

    m_railStack = new QStackedWidget(this);
    m_list = new QListView(m_railStack);
    // Created ahead of setModel() because Qt calls slots in the order they were connected: a watch
    // that connects as it is built hears of a row change before the list's selection model reacts
    // to it.
    m_rowsChanging = new ModelChangeWatch(&m_state->findingsModel(), this);
    // setModel() gives the list a new selection model, so the connection to currentChanged further
    // down has to come after this line.
    m_list->setModel(&m_state->findingsModel());
    m_list->setItemDelegate(new FindingRowDelegate(*m_state, m_list));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setAccessibleName(tr("Findings"));
    // The order of the pages matters: refreshRail() switches by number, 0 for the list and 1 for
    // the empty state.
    m_railStack->addWidget(m_list);
    m_railStack->addWidget(new BrevaneEmptyState(
        QStringLiteral("text.quote"), tr("No Findings Yet"),
        tr("A finding is your claim about the material, backed by exact excerpts. It is never an AI conclusion."),
        tr("New Finding\u2026"), [this] { m_state->setPresentingNewFinding(true); }, m_railStack));
    // The rail is narrower than the empty state's usual message width: its message wraps to the rail.
    if (auto *message = m_railStack->widget(1)->findChild<BrevaneText *>(QStringLiteral("emptyStateMessage"))) {
        // The height is measured for the very width that is fixed here, so the two 200s change
        // together. With the side margins of 12 the message takes 224.
        message->setFixedWidth(200);
        message->setMinimumHeight(message->heightForWidth(200));
        m_railStack->widget(1)->layout()->setContentsMargins(12, 24, 12, 24);
    }

    // These pages are switched by pointer in refreshDetail(), so their order is free.
    m_detailStack = new QStackedWidget(this);
    m_detail = new FindingDetailView(*m_state, m_detailStack);
    m_detailStack->addWidget(m_detail);
    m_noFindings = new BrevaneEmptyState(QStringLiteral("text.quote"), tr("Build Findings From Evidence"),
                                         tr("Create a claim, then attach the specific coded excerpts that support, "
                                            "complicate, or challenge it."),
                                         std::nullopt, {}, m_detailStack);
    m_detailStack->addWidget(m_noFindings);
    m_noSelection = new BrevaneEmptyState(QStringLiteral("sidebar.left"), tr("Select a Finding"),
                                          tr("Choose a finding to inspect its claim and evidence."), std::nullopt, {},
                                          m_detailStack);
    m_detailStack->addWidget(m_noSelection);
    // A blank pane for the time in which it is not yet known whether there are findings.
    m_loading = new PaperPane(m_detailStack);
    m_detailStack->addWidget(m_loading);

    auto *split = new BrevaneHSplit(230, 340, 460, 270, m_railStack, m_detailStack, this);
    split->rememberRailWidth(QStringLiteral("findings/railWidth"));
    stack->addWidget(split, 1);

    // The buttons only raise a flag in the state; present() opens the sheet when the change is
    // announced. The rail's empty state and the review queue ask for a new finding by the same
    // route.
    connect(m_newFinding, &BrevaneButton::clicked, this, [this] { m_state->setPresentingNewFinding(true); });
    connect(m_review, &BrevaneButton::clicked, this, [this] { m_state->setPresentingEvidenceReviewQueue(true); });
    // Removing rows makes Qt move the current index to a neighbour by itself. That is not the
    // researcher's choice, and passing it on would flush the editor and switch findings, so moves
    // during a row change are ignored.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &index) {
        if (index.isValid() && !m_rowsChanging->isChanging())
            m_state->select(m_state->findingsModel().row(index.row()).id);
    });
    // Rows that come, go or are reset can change whether the rail is empty; a move cannot, so it
    // refreshes just the selection. The state connected to the model first, in its constructor, so
    // its editor has followed inserted, removed or reset rows before these slots run.
    const QAbstractItemModel *rows = &m_state->findingsModel();
    for (auto signal : { &QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved })
        connect(rows, signal, this, &FindingsView::refreshRail);
    connect(rows, &QAbstractItemModel::modelReset, this, &FindingsView::refreshRail);
    connect(rows, &QAbstractItemModel::rowsMoved, this, &FindingsView::refreshSelection);
    connect(m_state, &FindingsWorkspaceState::selectionChanged, this, &FindingsView::refreshSelection);
    // The question's text is not part of a finding's row, so the model announces nothing when it
    // changes and the rows have to be repainted from here.
    connect(m_state, &FindingsWorkspaceState::researchQuestionsChanged, m_list->viewport(),
            qOverload<>(&QWidget::update));
    connect(m_state, &FindingsWorkspaceState::presentationChanged, this, &FindingsView::present);
    // Also announced when reading the options failed: the list is empty then, and the picker gets
    // that instead of waiting on.
    connect(m_state, &FindingsWorkspaceState::evidenceOptionsChanged, this, [this] {
        if (auto *picker = qobject_cast<EvidencePickerSheet *>(m_pickerSheet.data()))
            picker->state().setOptions(m_state->evidenceOptions());
    });
    // A study without findings may bring no row signal at all, so the end of the first read is
    // what replaces the blank pane with the empty states.
    connect(m_state, &FindingsWorkspaceState::loaded, this, &FindingsView::refreshRail);
    connect(m_state, &FindingsWorkspaceState::loadErrorChanged, this, &FindingsView::showAlert);
    connect(m_state, &FindingsWorkspaceState::saveErrorChanged, this, &FindingsView::showAlert);
    refreshRail();
}

// The child widgets and the state are deleted by the base class, after this class's members are
// gone. A signal still connected would then run a slot on what is left of the object, so the
// connections are cut here.
FindingsView::~FindingsView()
{
    // Sheets first: they hold values of the state, never the state itself, but their callbacks reach it.
    for (QDialog *sheet :
         { m_newFindingSheet.data(), m_pickerSheet.data(), m_queueSheet.data(), m_readingSheet.data() })
        if (sheet)
            sheet->disconnect(this);
    // The state outlives this object's own part by a moment; nothing it still announces may reach it. It stores
    // (or keeps) the editor's draft itself as it goes; hiding the screen has already tried and reported.
    m_state->disconnect(this);
    // The model signals on its own account: the state's last flush can store a draft, which moves
    // its finding to the front and changes the rows.
    m_state->findingsModel().disconnect(this);
}

QWidget *FindingsView::currentRail() const
{
    return m_railStack->currentWidget();
}

QWidget *FindingsView::currentDetail() const
{
    return m_detailStack->currentWidget();
}

QDialog *FindingsView::presentedSheet() const
{
    // More than one can exist, as when the review queue asks for a new finding while open; the
    // order of this list then decides, and the form comes first.
    for (QDialog *sheet :
         { m_newFindingSheet.data(), m_pickerSheet.data(), m_queueSheet.data(), m_readingSheet.data() })
        if (sheet)
            return sheet;
    return nullptr;
}

void FindingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events come again on each return to the screen and when a minimised window is restored.
    // One read is enough, since the state reads other writers' changes by itself.
    if (!m_hasLoaded) {
        m_hasLoaded = true;
        m_state->loadData();
        // The read has only been started at this point; this fits the pages to the loading state
        // until its results arrive.
        refreshRail();
    }
}

// The result of the flush is not looked at: a refused save sets the state's save error, which
// reaches showAlert() by signal, and the draft stays in the editor.
void FindingsView::hideEvent(QHideEvent *event)
{
    // Leaving the screen (or the window going away) stores what was typed in the last second.
    m_state->flushEdits();
    QWidget::hideEvent(event);
}

void FindingsView::refreshRail()
{
    // Until the first read is in, no empty state claims there are no findings.
    m_railStack->setCurrentIndex(m_state->findings().isEmpty() && !m_state->isLoading() ? 1 : 0);
    refreshSelection();
}

// Brings the list to the state's selection, never the reverse. An id with no row gives an invalid
// index and clears the list, so no old row stays highlighted.
void FindingsView::refreshSelection()
{
    const std::optional<QUuid> &selected = m_state->selectedFindingId();
    const QModelIndex index = selected ? m_state->findingsModel().indexOf(*selected) : QModelIndex();
    {
        // Without this, setting the current row would come back through currentChanged as if it
        // had been clicked. It silences the selection model for the list as well, which is why the
        // scrolling and the repaint are done by hand.
        const QSignalBlocker blocker(m_list->selectionModel());
        if (index.isValid()) {
            m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
            m_list->scrollTo(index);
        } else {
            m_list->selectionModel()->clear();
        }
    }
    m_list->viewport()->update();
    refreshDetail();
}

// The order of the tests matters. A selected finding keeps its editor during a later read, and
// loading is asked before emptiness so that an unread study is not called empty. With three
// findings and none selected, the last case remains. Only the page is chosen here; the state fills
// the editor.
void FindingsView::refreshDetail()
{
    if (m_state->selectedFinding())
        m_detailStack->setCurrentWidget(m_detail);
    else if (m_state->isLoading())
        m_detailStack->setCurrentWidget(m_loading);
    else if (m_state->findings().isEmpty())
        m_detailStack->setCurrentWidget(m_noFindings);
    else
        m_detailStack->setCurrentWidget(m_noSelection);
}

// Runs on any presentation change and compares each request with its sheet, so a sheet already
// open is not opened twice. open() returns at once, and lowering the flag on finished keeps the
// next run from opening the sheet again.
void FindingsView::present()
{
    if (m_state->isPresentingNewFinding() && !m_newFindingSheet) {
        auto *sheet = new FindingFormSheet(
            m_state->studyFrame(), m_state->researchQuestions(),
            [this](const QString &title, const QString &claim, const std::optional<QUuid> &questionId,
                   Finding::Status status) { m_state->createFinding(title, claim, questionId, status); },
            this);
        // Closing deletes the sheet, which empties its QPointer and so lets a later request open a
        // new one.
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        connect(sheet, &QDialog::finished, this, [this] { m_state->setPresentingNewFinding(false); });
        m_newFindingSheet = sheet;
        sheet->open();
    }
    // No value means the options are still being read, an empty list that there are none to offer.
    // The state starts the read before it announces the opening, so the sheet can be up before
    // they arrive.
    if (m_state->isPresentingEvidencePicker() && !m_pickerSheet) {
        // The options are read as the sheet opens and follow it (see evidenceOptionsChanged).
        auto *sheet = new EvidencePickerSheet(
            m_state->isLoadingEvidenceOptions() ? std::nullopt
                                                : std::optional<QList<EvidenceOption>>(m_state->evidenceOptions()),
            m_state->evidenceSelectionContext(),
            [this](const EvidenceOption &option, FindingEvidence::Role role, const QString &note) {
                m_state->addEvidence(option, role, note);
            },
            m_state->session() ? &m_state->session()->jobs() : nullptr, this);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        connect(sheet, &QDialog::finished, this, [this] { m_state->setPresentingEvidencePicker(false); });
        m_pickerSheet = sheet;
        sheet->open();
    }
    // This sheet takes the session by reference, so it is not opened without one; the picker can
    // do without and gets a null pointer.
    if (m_state->isPresentingEvidenceReviewQueue() && !m_queueSheet && m_state->session()) {
        auto *sheet = new EvidenceReviewQueueSheet(
            *m_state->session(),
            [this](const QUuid &recordingId, const QUuid &segmentId) { m_state->openSegment(recordingId, segmentId); },
            [this] { m_state->setPresentingNewFinding(true); }, this);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        connect(sheet, &QDialog::finished, this, [this] { m_state->setPresentingEvidenceReviewQueue(false); });
        m_queueSheet = sheet;
        sheet->open();
    }
    if (m_state->editingEvidence() && !m_readingSheet) {
        // A copy, because finishing the sheet resets the state's value. The callback goes on
        // naming the link the sheet was opened for, whatever is selected by then.
        const FindingEvidence link = *m_state->editingEvidence();
        auto *sheet = new EvidenceReadingSheet(
            link,
            [this, link](FindingEvidence::Role role, const QString &note) {
                m_state->updateEvidence(link, role, note);
            },
            this);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        connect(sheet, &QDialog::finished, this, [this] { m_state->setEditingEvidence(std::nullopt); });
        m_readingSheet = sheet;
        sheet->open();
    }
    if (m_state->pendingDeleteFinding() && !m_deleteConfirmation) {
        const Finding finding = *m_state->pendingDeleteFinding();
        QPushButton *deleteButton = nullptr;
        QMessageBox *box = BrevaneAlert::confirmDestructive(
            this, tr("Delete This Finding?"),
            QStringLiteral("\u201C") + finding.title
                + tr("\u201D and its evidence links will be removed. Your transcript and coding remain unchanged."),
            tr("Delete Finding"), &deleteButton);
        // Any ending other than the delete button, Escape included, counts as a cancel. Either
        // call clears the pending finding, so present() does not ask again.
        connect(box, &QMessageBox::finished, this, [this, box, deleteButton] {
            if (box->clickedButton() == deleteButton)
                m_state->confirmDelete();
            else
                m_state->cancelDelete();
        });
        m_deleteConfirmation = box;
        box->open();
    }
}

void FindingsView::showAlert()
{
    // One alert at a time: a store that keeps refusing brings the latest sentence into the open alert rather than
    // stacking another; a failure of the other kind waits until the open one is dismissed.
    const bool isLoad = m_state->loadError().has_value();
    // A load error goes first when both are set; the save error stays in the state until its turn.
    const std::optional<AppAlertError> &alert = isLoad ? m_state->loadError() : m_state->saveError();
    if (m_alert) {
        // If a save alert is open and a read fails, the kinds differ and its text is left alone;
        // the load error is shown once that alert is dismissed.
        if (alert && m_alert->property(alertIsLoadProperty).toBool() == isLoad)
            m_alert->setInformativeText(alert->message);
        return;
    }
    // Dismissing an error is announced by the same signal as a new one, so there may be nothing to
    // show.
    if (!alert)
        return;
    // On the window, not the screen: a save refused while the screen goes away is still reported.
    QMessageBox *box = BrevaneAlert::error(
        window(), isLoad ? tr("Couldn't Read Findings") : tr("Couldn't Save Finding"), alert->message);
    box->setProperty(alertIsLoadProperty, isLoad);
    connect(box, &QMessageBox::finished, this, [this, isLoad] {
        // Cleared before dismissing, because the dismissal signals and re-enters this method,
        // which can then open a waiting error of the other kind. The call at the end finds that
        // alert open and merely sets its text again; it matters when the dismissal had nothing to
        // clear and so did not signal.
        m_alert = nullptr;
        if (isLoad)
            m_state->dismissLoadError();
        else
            m_state->dismissSaveError();
        showAlert();
    });
    m_alert = box;
    box->open();
}
