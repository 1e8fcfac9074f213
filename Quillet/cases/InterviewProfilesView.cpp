/*
 * Lays out the rail of interviews beside a stack of detail pages and keeps both in step with the
 * state. A click in the rail goes to the state, which loads the case file and signals back; the
 * refresh methods then set the rail's current row and choose the page. The state owns the
 * selection, and the rail only mirrors it. Pending edits are saved as the screen is hidden, or on
 * destruction if no such hide came first.
 */
#include "InterviewProfilesView.h"

#include "CaseViewParts.h"
#include "InterviewCaseDelegate.h"
#include "InterviewCaseListModel.h"
#include "InterviewProfileEditor.h"
#include "InterviewProfilesState.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneEmptyState.h"
#include "design/BrevaneEyebrow.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneHSplit.h"
#include "design/BrevaneText.h"
#include "design/PaperSurface.h"

#include <QHideEvent>
#include <QItemSelectionModel>
#include <QListView>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

using Background = PaperSurface<QWidget>;

} // namespace

InterviewProfilesView::InterviewProfilesView(InterviewProfilesState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("interviewProfiles"));
    setWindowTitle(tr("Interview Profiles"));
    auto *rail = new Background(this);
    auto *railColumn = new QVBoxLayout(rail);
    railColumn->setContentsMargins(8, 12, 8, 10);
    railColumn->setSpacing(6);
    auto *header = new BrevaneEyebrow(tr("Interview Cases"), rail);
    header->setContentsMargins(8, 4, 8, 4);
    railColumn->addWidget(header);
    m_model = new InterviewCaseListModel(this);
    m_rail = new QListView(rail);
    m_rail->setObjectName(QStringLiteral("interviewRail"));
    m_rail->setModel(m_model);
    m_rail->setItemDelegate(new InterviewCaseDelegate(m_rail));
    m_rail->setFrameShape(QFrame::NoFrame);
    m_rail->setSelectionMode(QAbstractItemView::SingleSelection);
    m_rail->setMouseTracking(true);
    m_rail->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rail->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_rail->viewport()->setAutoFillBackground(false);
    m_rail->setAutoFillBackground(false);
    m_railStack = new QStackedWidget(rail);
    // Page 0 is the list and page 1 the empty state; refreshRows() picks between them by these
    // numbers, so the order of adding counts.
    m_railStack->addWidget(m_rail);
    m_railStack->addWidget(CaseViewParts::railEmptyState(
        QStringLiteral("person.text.rectangle"), tr("No Interviews Yet"),
        tr("Import an interview first. Its profile will become the case context for later comparison."), rail));
    railColumn->addWidget(m_railStack, 1);
    auto *footer = CaseViewParts::text(
        tr("Profiles are stored locally with the project and never change your transcript or source media."),
        BrevaneFont::system(10), BrevaneColor::inkSoft(), rail, true);
    footer->setContentsMargins(8, 0, 8, 0);
    railColumn->addWidget(footer);

    m_detailStack = new QStackedWidget(this);
    m_editor = new InterviewProfileEditor(
        m_state.editor(),
        [this] {
            // Looked up on each call, not captured, so the transcript opened is the current
            // selection's; without one nothing happens.
            if (const std::optional<Recording> recording = m_state.selectedRecording())
                m_state.openRecording(recording->id);
        },
        m_detailStack);
    m_noInterviews = new BrevaneEmptyState(QStringLiteral("person.text.rectangle"), tr("Build Case Context"),
                                           tr("After importing interviews, give each one a pseudonym, context, and the "
                                              "fields that matter for your comparison."),
                                           std::nullopt, {}, m_detailStack);
    m_selectInterview
        = new BrevaneEmptyState(QStringLiteral("sidebar.left"), tr("Select an Interview"),
                                tr("Choose an interview to write the case context that will travel with its evidence."),
                                std::nullopt, {}, m_detailStack);
    // Nothing to say before the first load is in.
    m_notLoaded = new QWidget(m_detailStack);
    m_detailStack->addWidget(m_notLoaded);
    m_detailStack->addWidget(m_editor);
    m_detailStack->addWidget(m_noInterviews);
    m_detailStack->addWidget(m_selectInterview);

    auto *split = new BrevaneHSplit(240, 350, 470, 285, rail, m_detailStack, this);
    split->rememberRailWidth(QStringLiteral("interviewProfiles/railWidth"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);

    connect(m_rail->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        // An invalid index means the rail has no current row; that must not drop the interview
        // selected in the state.
        if (current.isValid())
            m_state.select(m_model->row(current.row()).id());
    });
    connect(&m_state, &InterviewProfilesState::rowsChanged, this, &InterviewProfilesView::refreshRows);
    connect(&m_state, &InterviewProfilesState::selectionChanged, this, &InterviewProfilesView::refreshSelection);
    // The state may have loaded before this view existed and would send no signal for that, so the
    // first fill is made here, which also picks the detail page.
    refreshRows();
}

InterviewProfilesView::~InterviewProfilesView()
{
    // A screen replaced before it was ever drawn gets no hide event; its pending edits still go first.
    if (!m_hasSavedOnLeaving)
        m_state.savePendingEdits();
}

QWidget *InterviewProfilesView::detail() const
{
    return m_detailStack->currentWidget();
}

void InterviewProfilesView::showEvent(QShowEvent *event)
{
    m_hasSavedOnLeaving = false;
    QWidget::showEvent(event);
}

// A spontaneous hide comes from the window system, as when the window is minimised, and saves
// nothing here. Only a hide made by the application counts as leaving, and the flag it sets spares
// the destructor a second save.
void InterviewProfilesView::hideEvent(QHideEvent *event)
{
    // Leaving the screen saves what was typed a moment ago; a failure is reported in the project window.
    if (!event->spontaneous()) {
        m_state.savePendingEdits();
        m_hasSavedOnLeaving = true;
    }
    QWidget::hideEvent(event);
}

void InterviewProfilesView::refreshRows()
{
    m_model->setRows(m_state.rows());
    // An empty list before the first load doesn't yet mean there are no interviews, so the list
    // page stays up until then.
    m_railStack->setCurrentIndex(m_state.hasLoaded() && m_state.recordings().isEmpty() ? 1 : 0);
    refreshSelection();
}

void InterviewProfilesView::refreshSelection()
{
    const std::optional<QUuid> &selected = m_state.selectedRecordingID();
    const int row = selected ? m_model->rowOf(*selected) : -1;
    {
        // Moving the current row here would fire currentChanged and send the choice back to the
        // state as if it had been clicked. The blocker silences the list view's own connections
        // too, so its viewport is repainted by hand below.
        const QSignalBlocker blocker(m_rail->selectionModel());
        if (row >= 0)
            m_rail->selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::ClearAndSelect);
        else
            m_rail->selectionModel()->clear();
        m_rail->viewport()->update();
    }
    // The order of these tests matters: before the load an empty list says nothing, and a selected
    // id whose recording has left the list gives no selectedRecording(), so it falls through to
    // one of the two empty states instead of the editor.
    if (!m_state.hasLoaded())
        m_detailStack->setCurrentWidget(m_notLoaded);
    else if (m_state.selectedRecording())
        m_detailStack->setCurrentWidget(m_editor);
    else if (m_state.recordings().isEmpty())
        m_detailStack->setCurrentWidget(m_noInterviews);
    else
        m_detailStack->setCurrentWidget(m_selectInterview);
}
