/*
 * Builds the screen once in the constructor and from then on redraws it from the state: the data
 * and selection signals both lead to refresh, which picks the rail page, the current row and the
 * detail page. Input takes the other way, from the rail, the buttons and the sheets into the
 * state's methods, and its effects come back as signals. A flag keeps the rail changes made by
 * refresh from returning as a choice. Pending edits are flushed when the screen hides and again
 * when it is destroyed, before its connections to the state are cut.
 */
#include "ResearchQuestionsView.h"

#include "InquirySymbols.h"
#include "QuestionRailDelegate.h"
#include "ResearchQuestionDetail.h"
#include "ResearchQuestionFormSheet.h"
#include "ResearchQuestionsState.h"
#include "SynthesisCandidateReviewSheet.h"
#include "SynthesisCandidateReviewState.h"

#include "design/BrevaneAccentButtonStyle.h"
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

#include <QHBoxLayout>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The widest the card's two wrapped texts may run. The card is at most 620 wide with 28 of margin
// on either side, so 620 - 56 = 564 is available and the texts stop at 500; below a card width of
// 556 they wrap narrower.
constexpr int structureTextWidth = 500;

// The invitation shown while the project has no question: a faintly tinted card with the accent outline.
class ResearchStructureCard : public QWidget
{
public:
    explicit ResearchStructureCard(QWidget *parent)
        : QWidget(parent)
    {
        setMaximumWidth(620);
        // Minimum makes the height hint a lower bound, so the card is not squeezed below the
        // height its layout asks for.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The inset of half a pixel puts the one-pixel outline on whole pixels: at a width of 620
        // the path runs from 0.5 to 619.5 and the stroke covers 0 to 620. Without it half of the
        // stroke would fall outside the widget and be clipped.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        painter.fillPath(shape, BrevaneColor::accent().withOpacity(0.05).current());
        painter.setPen(QPen(BrevaneColor::accent().withOpacity(0.35).current(), 1));
        painter.drawPath(shape);
    }
};

} // namespace

// The pages are built first, the signals connected next and refresh comes last, so the first
// display shows whatever the state already holds. The constructor does not call loadData.
ResearchQuestionsView::ResearchQuestionsView(std::unique_ptr<ResearchQuestionsState> state, QWidget *parent)
    : PaperSurface(parent)
    , m_ownedState(std::move(state))
    , m_state(*m_ownedState)
{
    InquirySymbols::ensureLoaded();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(20, 12, 20, 12);
    toolbar->addWidget(
        new BrevaneText(tr("Research Questions"), BrevaneFont::serif(20, QFont::DemiBold), BrevaneColor::ink(), this));
    toolbar->addStretch(1);
    m_newQuestion = new BrevaneButton(tr("New Question"), BrevaneGhostButtonStyle(), this);
    m_newQuestion->setSymbol(QStringLiteral("plus"));
    m_newQuestion->setToolTip(tr("Add a research question that can organise related findings"));
    toolbar->addWidget(m_newQuestion);
    layout->addLayout(toolbar);

    m_railStack = new QStackedWidget(this);
    m_railList = new QWidget(m_railStack);
    auto *railLayout = new QVBoxLayout(m_railList);
    railLayout->setContentsMargins(8, 8, 8, 8);
    railLayout->setSpacing(6);
    auto *header = new BrevaneEyebrow(tr("Inquiry Threads"), m_railList);
    header->setContentsMargins(8, 0, 0, 0);
    railLayout->addWidget(header);
    m_rail = new QListView(m_railList);
    m_rail->setObjectName(QStringLiteral("questionRail"));
    // The model is part of the state and setModel takes no ownership of it, so the rail must not
    // be used once the state is gone.
    m_rail->setModel(&m_state.questionModel());
    m_rail->setItemDelegate(new QuestionRailDelegate(m_rail));
    m_rail->setFrameShape(QFrame::NoFrame);
    // Rows wrap the question to the rail's width and are measured again when it changes: never sideways.
    m_rail->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rail->setResizeMode(QListView::Adjust);
    m_rail->setSelectionMode(QAbstractItemView::SingleSelection);
    // Without tracking Qt reports mouse moves only while a button is held.
    m_rail->setMouseTracking(true);
    m_rail->setAccessibleName(tr("Research questions"));
    // The viewport paints no background of its own, so the surface behind the rail shows through
    // between the rows.
    m_rail->viewport()->setAutoFillBackground(false);
    railLayout->addWidget(m_rail, 1);
    m_railStack->addWidget(m_railList);
    m_railEmpty = new RailEmptyState(
        QStringLiteral("questionmark.circle"), tr("No Questions Yet"),
        tr("Add a question when your project needs more than one clear line of "
           "inquiry."),
        tr("New Question…"), [this] { presentNewQuestion(); }, m_railStack);
    m_railStack->addWidget(m_railEmpty);

    m_detailStack = new QStackedWidget(this);
    // The detail works on the state directly but asks for synthesis through a callback, because
    // the sheet is opened here, where a second one is refused while the first is there.
    m_detail = new ResearchQuestionDetail(
        m_state, [this] { presentSynthesis(); }, m_detailStack);
    m_detailStack->addWidget(m_detail);
    m_noSelection = new BrevaneEmptyState(QStringLiteral("sidebar.left"), tr("Select a Question"),
                                          tr("Choose an inquiry thread to refine its focus and inspect the findings it "
                                             "carries."),
                                          std::nullopt, {}, m_detailStack);
    m_detailStack->addWidget(m_noSelection);
    m_emptyWorkspace = new QWidget(m_detailStack);
    auto *emptyLayout = new QVBoxLayout(m_emptyWorkspace);
    emptyLayout->setContentsMargins(40, 40, 40, 40);
    emptyLayout->addStretch(1);
    auto *structure = new ResearchStructureCard(m_emptyWorkspace);
    auto *structureLayout = new QVBoxLayout(structure);
    structureLayout->setContentsMargins(28, 24, 28, 24);
    structureLayout->setSpacing(10);
    structureLayout->addWidget(new BrevaneEyebrow(tr("Research Structure"), structure));
    auto *headline = new BrevaneText(tr("Let each question make a distinct promise to the material."),
                                     BrevaneFont::serif(24, QFont::Medium), BrevaneColor::ink(), structure);
    headline->setWordWrap(true);
    structureLayout->addWidget(headline);
    auto *explanation = new BrevaneText(
        tr("Research Questions are an optional layer above Findings. Use them when a study has several "
           "lines of inquiry; leave genuinely cross-cutting findings unassigned rather than forcing "
           "a fit."),
        BrevaneFont::system(13), BrevaneColor::inkSoft(), structure);
    explanation->setWordWrap(true);
    structureLayout->addWidget(explanation);
    // The texts run to their measure where the pane has room and wrap narrower where it has not (a small screen).
    for (BrevaneText *wrapped : { headline, explanation })
        wrapped->setMaximumWidth(structureTextWidth);
    m_writeQuestion = new BrevaneButton(tr("Write a Research Question"), BrevaneAccentButtonStyle(), structure);
    m_writeQuestion->setSymbol(QStringLiteral("plus"));
    structureLayout->addWidget(m_writeQuestion, 0, Qt::AlignLeft);
    // Centred by stretches rather than by alignment: the card takes the width it is given and its wrapped texts the
    // height they need at that width.
    auto *centring = new QHBoxLayout;
    centring->addStretch(1);
    centring->addWidget(structure);
    centring->addStretch(1);
    emptyLayout->addLayout(centring);
    emptyLayout->addStretch(1);
    m_detailStack->addWidget(m_emptyWorkspace);

    auto *split = new BrevaneHSplit(250, 360, 500, 290, m_railStack, m_detailStack, this);
    split->rememberRailWidth(QStringLiteral("researchQuestions/railWidth"));
    layout->addWidget(split, 1);

    connect(m_newQuestion, &BrevaneButton::clicked, this, &ResearchQuestionsView::presentNewQuestion);
    connect(m_writeQuestion, &BrevaneButton::clicked, this, &ResearchQuestionsView::presentNewQuestion);
    // Follows the current row, so the arrow keys select as a click does. The row is turned into
    // its question's id at once, since row numbers shift when the list changes.
    connect(m_rail->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        if (!m_isSelecting && current.isValid())
            m_state.select(m_state.questionModel().row(current.row()).id);
    });
    connect(&m_state, &ResearchQuestionsState::dataChanged, this, &ResearchQuestionsView::refresh);
    connect(&m_state, &ResearchQuestionsState::selectionChanged, this, &ResearchQuestionsView::refresh);
    connect(&m_state, &ResearchQuestionsState::pendingDeleteChanged, this,
            &ResearchQuestionsView::showDeleteConfirmation);
    // The signal tells of any change of the error, its clearing included; an empty error therefore
    // opens nothing. The error stays in the state until the alert is closed.
    connect(&m_state, &ResearchQuestionsState::loadErrorChanged, this, [this] {
        if (const std::optional<AppAlertError> &error = m_state.loadError())
            presentAlert(tr("Couldn't Read Research Questions"), error->message,
                         [this] { m_state.dismissLoadError(); });
    });
    connect(&m_state, &ResearchQuestionsState::saveErrorChanged, this, [this] {
        if (const std::optional<AppAlertError> &error = m_state.saveError())
            presentAlert(tr("Couldn't Save Research Question"), error->message, [this] { m_state.dismissSaveError(); });
    });
    refresh();
}

ResearchQuestionsView::~ResearchQuestionsView()
{
    // Flushed while the signals are still connected, so that a save error raised by the flush can
    // reach presentAlert. The hideEvent override is no longer reached once this destructor has
    // finished, hence the flush here.
    m_state.flushEdits();
    // The owned state is destroyed after this body but before the base class deletes the child
    // widgets. Cutting its signals first keeps anything emitted in between from reaching a view
    // that is half gone.
    m_state.disconnect();
    m_state.detail().disconnect();
    // Only this view is cut off from the model; the rail's own connections stay, through which
    // Qt's item views learn that their model is destroyed.
    m_state.questionModel().disconnect(this);
}

// Sets all three parts from the state on every call instead of tracking what changed, so it may
// run at any time and in any number.
void ResearchQuestionsView::refresh()
{
    const bool hasQuestions = !m_state.questions().isEmpty();
    m_railStack->setCurrentWidget(hasQuestions ? m_railList : static_cast<QWidget *>(m_railEmpty));
    // setCurrentIndex emits currentChanged just as a click does; the flag stops that from calling
    // select again while the state's own selection is being shown.
    m_isSelecting = true;
    const std::optional<QUuid> &selected = m_state.selectedQuestionID();
    // No selection and an id the model does not know both end as an invalid index, which clears
    // the highlight below.
    const QModelIndex index = selected ? m_state.questionModel().indexOf(*selected) : QModelIndex();
    if (index.isValid())
        m_rail->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    else
        m_rail->selectionModel()->clearSelection();
    m_isSelecting = false;
    m_rail->viewport()->update();
    // The order matters: a question that can be shown wins, then the hint to choose one, and the
    // invitation appears only for a project without questions. With three questions and none
    // selected the hint is shown.
    if (m_state.selectedQuestion())
        m_detailStack->setCurrentWidget(m_detail);
    else if (hasQuestions)
        m_detailStack->setCurrentWidget(m_noSelection);
    else
        m_detailStack->setCurrentWidget(m_emptyWorkspace);
}

void ResearchQuestionsView::presentNewQuestion()
{
    // The pointer becomes null when the closed sheet is deleted, so a second request is ignored
    // while a sheet is there and accepted afterwards.
    if (m_formSheet)
        return;
    m_formSheet = new ResearchQuestionFormSheet(
        [this](const QString &question, const QString &focus) { m_state.createQuestion(question, focus); }, this);
    m_formSheet->setAttribute(Qt::WA_DeleteOnClose);
    m_formSheet->open();
}

void ResearchQuestionsView::presentSynthesis()
{
    if (m_synthesisSheet)
        return;
    std::unique_ptr<SynthesisCandidateReviewState> review = m_state.makeSynthesisReview();
    // The state gives no review without a selected question or a model; the request then ends
    // without a sheet.
    if (!review)
        return;
    // The sheet takes the review over in the next line, so its address is kept for the call to
    // loadExisting.
    SynthesisCandidateReviewState *started = review.get();
    m_synthesisSheet = new SynthesisCandidateReviewSheet(std::move(review), this);
    m_synthesisSheet->setAttribute(Qt::WA_DeleteOnClose);
    m_synthesisSheet->open();
    // Called last, when the sheet has connected its slots and is open, so that what the loading
    // reports is seen.
    started->loadExisting();
}

void ResearchQuestionsView::showDeleteConfirmation()
{
    const std::optional<ResearchQuestion> &question = m_state.pendingDeleteQuestion();
    // The signal also comes when the pending question is cleared, and a confirmation already open
    // must not be doubled.
    if (!question || m_confirmation)
        return;
    QPushButton *destroy = nullptr;
    QMessageBox *box = BrevaneAlert::confirmDestructive(this, tr("Delete This Research Question?"),
                                                        ResearchQuestionsState::deleteConfirmationMessage(*question),
                                                        tr("Delete Question"), &destroy);
    connect(box, &QMessageBox::finished, this, [this, box, destroy] {
        // Cleared before the state is told, because the box itself may outlive this handler: a
        // deletion requested as a result would otherwise be turned away by the check above.
        m_confirmation = nullptr;
        // Closing the box in any way other than the delete button, Escape included, cancels the
        // deletion.
        if (box->clickedButton() == destroy)
            m_state.confirmDelete();
        else
            m_state.cancelDelete();
    });
    m_confirmation = box;
    box->open();
}

// Shows a failure and runs onClosed once the alert is closed. The callback is where the error is
// dismissed in the state, so both paths below have to call it.
void ResearchQuestionsView::presentAlert(const QString &title, const QString &message, std::function<void()> onClosed)
{
    // A failure while the window closes is shown before the application goes; otherwise the alert belongs to the
    // window, which outlives this screen.
    QWidget *host = window();
    if (!host->isVisible()) {
        // exec waits for the answer, so onClosed can run directly. This alert has no parent and is
        // not kept in m_alert.
        BrevaneAlert::error(nullptr, title, message)->exec();
        onClosed();
        return;
    }
    QMessageBox *box = BrevaneAlert::error(host, title, message);
    // This view is the connection's context: if it is destroyed while the alert is still open,
    // onClosed is dropped instead of running on a state that has gone with it.
    connect(box, &QMessageBox::finished, this, [onClosed = std::move(onClosed)] { onClosed(); });
    m_alert = box;
    box->open();
}

void ResearchQuestionsView::showEvent(QShowEvent *event)
{
    // Asked at each show rather than once at construction; whether a new probe is needed is left
    // to the state.
    m_state.probeServer();
    QWidget::showEvent(event);
}

void ResearchQuestionsView::hideEvent(QHideEvent *event)
{
    // Stores pending edits as soon as the screen is hidden, without waiting for the autosave or
    // for the view to be destroyed.
    m_state.flushEdits();
    QWidget::hideEvent(event);
}
