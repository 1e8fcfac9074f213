/*
 * Lays out the rail and the detail pane and redraws them from CaseComparisonState. A choice on a
 * rail or on the scope switch only calls the state; the page changes when the state's loaded,
 * scopeChanged or selectionChanged signal comes back, so the state decides what is selected.
 * refreshRails fills both lists, syncRailSelection marks the selected rows without reporting them
 * back, and refreshDetail keeps or replaces the page on the right. A replacement ends in
 * fitSplitToDetail, which sets the minimum size below which the outer scroll area starts to
 * scroll.
 */
#include "CaseComparisonView.h"

#include "CaseComparisonState.h"
#include "CaseViewParts.h"
#include "ComparisonRailDelegate.h"
#include "ComparisonRailModels.h"
#include "FindingCaseComparison.h"
#include "FindingComparisonState.h"
#include "QuestionCaseCoverageView.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneEmptyState.h"
#include "design/BrevaneEyebrow.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneHSplit.h"
#include "design/BrevaneText.h"
#include "design/PaperSurface.h"

#include <QItemSelectionModel>
#include <QListView>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

using RailBackground = PaperSurface<QWidget>;

QListView *railList(QAbstractItemModel *model, QWidget *parent, const QString &name)
{
    auto *list = new QListView(parent);
    list->setObjectName(name);
    // setModel also creates the selection model that buildRail connects to, so a later setModel on
    // this list would leave those connections on the old one.
    list->setModel(model);
    list->setItemDelegate(new ComparisonRailDelegate(list));
    list->setFrameShape(QFrame::NoFrame);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setMouseTracking(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setResizeMode(QListView::Adjust);
    // Neither the viewport nor the list fills its background, which lets the rail's paper surface
    // show behind the rows.
    list->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    return list;
}

// A rail section: the eyebrow, the list (or its empty state) and the footer.
QWidget *railSection(const QString &eyebrow, QListView *list, QStackedWidget **stack, QWidget *empty,
                     const QString &footer, QWidget *parent)
{
    // The caller gets the stack through the out parameter because refreshRails switches it later:
    // index 0 is the list, index 1 the empty state. Adding both to the stack makes it their
    // parent, whatever parent they were created with.
    auto *section = new QWidget(parent);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(8, 8, 8, 10);
    column->setSpacing(6);
    auto *header = new BrevaneEyebrow(eyebrow, section);
    header->setContentsMargins(8, 4, 8, 4);
    column->addWidget(header);
    *stack = new QStackedWidget(section);
    (*stack)->addWidget(list);
    (*stack)->addWidget(empty);
    column->addWidget(*stack, 1);
    auto *note = CaseViewParts::text(footer, BrevaneFont::system(10), BrevaneColor::inkSoft(), section, true);
    note->setContentsMargins(8, 0, 8, 0);
    column->addWidget(note);
    return section;
}

} // namespace

// The widgets are built before the state's signals are connected and the first refresh runs, since
// the handlers use them without null checks. The queued connection lets the page be rebuilt first,
// so that fitSplitToDetail measures the new one.
CaseComparisonView::CaseComparisonView(CaseComparisonState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_findingPane(new FindingComparisonState(this))
{
    // The pane rebuilds its page when its filter changes; the split then follows the page's new needs.
    connect(m_findingPane, &FindingComparisonState::changed, this, &CaseComparisonView::fitSplitToDetail,
            Qt::QueuedConnection);
    setObjectName(QStringLiteral("caseComparison"));
    setWindowTitle(tr("Case Comparison"));
    m_detailHolder = new RailBackground(this);
    m_detailLayout = new QVBoxLayout(m_detailHolder);
    m_detailLayout->setContentsMargins(0, 0, 0, 0);
    QWidget *rail = buildRail();
    m_split = new BrevaneHSplit(280, 350, 560, 300, rail, m_detailHolder);
    m_split->rememberRailWidth(QStringLiteral("caseComparison/railWidth"));
    // Read once from the finished rail and kept for fitSplitToDetail, so it has to be set before
    // the first refreshDetail below.
    m_railMinimumHeight = rail->minimumSizeHint().height();
    // A window shorter than the rail, or narrower than the rail and the detail pane's page need, scrolls the screen
    // instead of cutting the pane off at its edge.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("caseComparisonScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // With a resizable widget the scroll area stretches the split to the viewport but does not
    // shrink it below its minimum size. The minimums set in fitSplitToDetail therefore decide when
    // scroll bars appear.
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(m_split);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);

    connect(&m_state, &CaseComparisonState::loaded, this, [this] {
        refreshRails();
        refreshDetail();
    });
    // setCurrentIndex emits currentChanged only when the index differs. After a click on the
    // switch the index is already right, so the call does not come round to setScope again.
    connect(&m_state, &CaseComparisonState::scopeChanged, this, [this] {
        m_scopeSwitch->setCurrentIndex(m_state.scope() == CaseComparisonState::ComparisonScope::questions ? 1 : 0);
        m_railStack->setCurrentIndex(m_scopeSwitch->currentIndex());
        syncRailSelection();
        refreshDetail();
    });
    connect(&m_state, &CaseComparisonState::selectionChanged, this, [this] {
        syncRailSelection();
        refreshDetail();
    });
    refreshRails();
    refreshDetail();
}

QWidget *CaseComparisonView::buildRail()
{
    auto *rail = new RailBackground(this);
    auto *column = new QVBoxLayout(rail);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_scopeSwitch = new QTabBar(rail);
    m_scopeSwitch->setObjectName(QStringLiteral("scopeSwitch"));
    m_scopeSwitch->setAccessibleName(tr("Comparison scope"));
    m_scopeSwitch->setExpanding(true);
    m_scopeSwitch->setDrawBase(false);
    // Index 0 is findings and index 1 questions. The handlers that turn an index into a scope and
    // back rely on this order, and so does the order of the pages added to m_railStack.
    m_scopeSwitch->addTab(CaseComparisonState::titleOf(CaseComparisonState::ComparisonScope::findings));
    m_scopeSwitch->addTab(CaseComparisonState::titleOf(CaseComparisonState::ComparisonScope::questions));
    auto *switchHolder = new QWidget(rail);
    auto *switchLayout = new QVBoxLayout(switchHolder);
    switchLayout->setContentsMargins(12, 10, 12, 10);
    switchLayout->addWidget(m_scopeSwitch);
    column->addWidget(switchHolder);
    // Connected once both tabs are in, because adding the first tab to an empty bar makes it
    // current and emits currentChanged, which would set the state's scope while the rail is still
    // being built.
    connect(m_scopeSwitch, &QTabBar::currentChanged, this, [this](int index) {
        m_state.setScope(index == 1 ? CaseComparisonState::ComparisonScope::questions
                                    : CaseComparisonState::ComparisonScope::findings);
    });

    m_findingModel = new FindingRailModel(this);
    // The count text comes from the state through this callback and depends on the findings as
    // well as the question, so refreshRails has to announce the rows as changed even when the
    // questions are the same.
    m_questionModel = new QuestionRailModel(
        [this](const ResearchQuestion &question) { return m_state.questionRowCount(question); }, this);
    m_findingRail = railList(m_findingModel, rail, QStringLiteral("findingRail"));
    m_questionRail = railList(m_questionModel, rail, QStringLiteral("questionRail"));
    m_railStack = new QStackedWidget(rail);
    m_railStack->addWidget(railSection(
        tr("Findings to Compare"), m_findingRail, &m_findingStack,
        CaseViewParts::railEmptyState(QStringLiteral("square.grid.2x2"), tr("No Findings to Compare"),
                                      tr("Create a researcher-authored finding and attach exact excerpts first. Case "
                                         "Comparison will then show how that reading travels across your interviews."),
                                      rail),
        tr("Comparison never decides whether a claim is true. It shows where your current reading has material, "
           "tension, and gaps."),
        rail));
    m_railStack->addWidget(railSection(
        tr("Research Questions"), m_questionRail, &m_questionStack,
        CaseViewParts::railEmptyState(
            QStringLiteral("text.badge.questionmark"), tr("No Research Questions Yet"),
            tr("Define a research question first. Then assign findings to it so cross-case coverage "
               "can remain interpretable."),
            rail),
        tr("Question coverage combines only the findings and exact evidence that you explicitly assigned to this "
           "question."),
        rail));
    column->addWidget(m_railStack, 1);

    // An invalid current index leaves the state's selection alone, so a rail that loses its
    // current row deselects nothing in the state. Changes made by syncRailSelection do not arrive
    // here, as it blocks the selection model's signals.
    connect(m_findingRail->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    m_state.selectFinding(m_findingModel->row(current.row()).id);
            });
    connect(m_questionRail->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    m_state.selectQuestion(m_questionModel->row(current.row()).id);
            });
    return rail;
}

// Refills both rails, so the hidden one is up to date when the scope changes. The selection comes
// last because syncRailSelection looks the selected ids up in the new rows.
void CaseComparisonView::refreshRails()
{
    m_findingModel->setRows(m_state.findings());
    m_questionModel->setRows(m_state.researchQuestions());
    // The counts of linked findings may have changed with the findings.
    if (m_questionModel->rowCount() > 0)
        emit m_questionModel->dataChanged(m_questionModel->index(0),
                                          m_questionModel->index(m_questionModel->rowCount() - 1));
    // Before the first load is in, an empty rail means nothing yet, not "no findings".
    m_findingStack->setCurrentIndex(m_state.hasLoaded() && m_state.findings().isEmpty() ? 1 : 0);
    m_questionStack->setCurrentIndex(m_state.hasLoaded() && m_state.researchQuestions().isEmpty() ? 1 : 0);
    syncRailSelection();
}

// Marks in each rail the row of the state's selected id, looked up afresh because a row number may
// not survive a reload. No selected id gives row -1, which clears the rail.
void CaseComparisonView::syncRailSelection()
{
    const auto select = [](QListView *list, int row) {
        // Without the blocker setCurrentIndex would emit currentChanged and hand the row back to
        // the state as if the researcher had chosen it. The view misses the signals too, which is
        // why its viewport is repainted by hand below.
        const QSignalBlocker blocker(list->selectionModel());
        if (row < 0) {
            list->selectionModel()->clear();
            return;
        }
        const QModelIndex index = list->model()->index(row, 0);
        list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        list->viewport()->update();
    };
    select(m_findingRail, m_state.selectedFindingID() ? m_findingModel->rowOf(*m_state.selectedFindingID()) : -1);
    select(m_questionRail, m_state.selectedQuestionID() ? m_questionModel->rowOf(*m_state.selectedQuestionID()) : -1);
}

// Works out which page belongs to the state now, returns early when the page on show can stay, and
// otherwise swaps next in for m_detail. Keeping a page matters because a new one starts without
// the old one's filter and scroll position.
void CaseComparisonView::refreshDetail()
{
    const auto openMaterial = [this](const QUuid &recordingId, const std::optional<QUuid> &segmentId) {
        m_state.openMaterial(recordingId, segmentId);
    };
    QWidget *next = nullptr;
    if (!m_state.hasLoaded()) {
        // Nothing read yet: the page stays bare until the first load is in.
        if (m_detail)
            return;
        next = new QWidget(m_detailHolder);
    } else if (m_state.scope() == CaseComparisonState::ComparisonScope::findings) {
        if (const std::optional<Finding> finding = m_state.selectedFinding()) {
            const QList<ComparisonCase> cases = m_state.cases(*finding);
            const bool shown = qobject_cast<FindingCaseComparison *>(m_detail);
            // A change elsewhere that leaves this finding's reading as it was redraws nothing.
            if (shown && m_findingPane->finding() == *finding && m_findingPane->cases() == cases)
                return;
            m_findingPane->setInputs(*finding, cases);
            // The same pane stays while findings change, so its open-cases filter keeps its value.
            if (shown)
                return;
            next = new FindingCaseComparison(*m_findingPane, openMaterial, m_detailHolder);
        } else if (!m_state.findings().isEmpty()) {
            next = new BrevaneEmptyState(QStringLiteral("sidebar.left"), tr("Select a Finding"),
                                         tr("Choose a finding to see its evidence distributed across interview cases."),
                                         std::nullopt, {}, m_detailHolder);
        } else {
            next = new BrevaneEmptyState(QStringLiteral("square.grid.2x2"), tr("Build a Comparison From Evidence"),
                                         tr("A comparison begins with a claim and its exact evidence, not with a blank "
                                            "spreadsheet."),
                                         std::nullopt, {}, m_detailHolder);
        }
    } else if (const std::optional<ResearchQuestion> question = m_state.selectedQuestion()) {
        // Built before the decision because equality with the reading on show is the test for a
        // redraw. Unlike a finding's page, a question's page with another reading is replaced, not
        // updated in place.
        QuestionCoverageReading reading = m_state.questionReading(*question);
        if (const auto *shown = qobject_cast<QuestionCaseCoverageView *>(m_detail);
            shown && shown->reading() == reading)
            return;
        next = new QuestionCaseCoverageView(std::move(reading), openMaterial, m_detailHolder);
    } else if (!m_state.researchQuestions().isEmpty()) {
        next = new BrevaneEmptyState(QStringLiteral("sidebar.left"), tr("Select a Research Question"),
                                     tr("Choose a question to inspect represented cases, limiting material, and open "
                                        "invitations to re-read."),
                                     std::nullopt, {}, m_detailHolder);
    } else {
        next = new BrevaneEmptyState(QStringLiteral("text.badge.questionmark"), tr("Start With a Research Question"),
                                     tr("A question gives coverage and counter-evidence a clear analytical home."),
                                     std::nullopt, {}, m_detailHolder);
    }
    if (m_detail) {
        // A finding's page gets here only when next is another kind of page, because the findings
        // branch above returns whenever one is on show. So next never refers to the state object
        // that is discarded here.
        if (qobject_cast<FindingCaseComparison *>(m_detail)) {
            // A discarded pane takes its filter with it: the next one starts showing every case.
            m_findingPane->deleteLater();
            m_findingPane = new FindingComparisonState(this);
            connect(m_findingPane, &FindingComparisonState::changed, this, &CaseComparisonView::fitSplitToDetail,
                    Qt::QueuedConnection);
        }
        // deleteLater keeps the old page alive until control returns to the event loop, so it
        // leaves the layout and is hidden now; otherwise both pages could show for a moment.
        m_detailLayout->removeWidget(m_detail);
        m_detail->hide();
        m_detail->deleteLater();
    }
    m_detail = next;
    m_detailLayout->addWidget(m_detail);
    fitSplitToDetail();
}

// Sets the smallest size of the split from the rail and the page on show. It has to run again when
// the page is replaced or rebuilt, because the minimums of the former page would otherwise stay in
// force.
void CaseComparisonView::fitSplitToDetail()
{
    if (!m_detail)
        return;
    // The pane's own page, not the scroll area around it, says how narrow it can go: below that it would be cut.
    int detailNeeds = m_detail->minimumSizeHint().width();
    // The vertical scroll bar takes its width from the page, so it is added: a page needing 400
    // with a bar of 15 asks for 415. A page that is not a scroll area keeps its own hint.
    if (const auto *pane = qobject_cast<const QScrollArea *>(m_detail); pane && pane->widget())
        detailNeeds = pane->widget()->minimumSizeHint().width() + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Where the window has room the detail pane keeps its full minimum beside the rail. A small screen has not: the
    // pane takes what is left and its page wraps, down to what the page needs; only a narrower window scrolls
    // sideways.
    const BrevaneHSplitGeometry &rules = m_split->geometryRules();
    // The smaller value wins, so a modest page lowers the floor but a wide one cannot raise it
    // above detailMin. With railMin 200, detailMin 500 and 415 needed, the minimum width is 200 +
    // 1 + 415 = 616. Rounding up avoids losing a fraction of a pixel.
    const double detailFloor = std::min(rules.detailMin(), double(detailNeeds));
    m_split->setMinimumWidth(int(std::ceil(rules.railMin() + 1 + detailFloor)));
    // The panes scroll within themselves; an empty state has a height below which its message is cut.
    m_split->setMinimumHeight(std::max(m_railMinimumHeight, m_detail->minimumSizeHint().height()));
}
