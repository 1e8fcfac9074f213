/*
 * Shows a batch of drafted claims for judging and passes the researcher's edits and decisions to a
 * state that the sheet owns. The state's phase picks one of three pages: running, unavailable or
 * review. On the review page the updates form a chain, in which filling the queue leads to showing
 * the selection and that to showing the fields, so a change further up also refreshes what depends
 * on it. Edits travel back through the widgets' change signals, and a shared flag mutes these
 * while the sheet fills its own widgets. Loading and drafting are started from outside the
 * constructor.
 */
#include "SynthesisCandidateReviewSheet.h"

#include "CandidateQueue.h"
#include "InquirySymbols.h"
#include "SynthesisCandidateReviewState.h"

#include "design/BrevaneAccentButtonStyle.h"
#include "design/BrevaneAlert.h"
#include "design/BrevaneBadge.h"
#include "design/BrevaneButton.h"
#include "design/BrevaneCard.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneEmptyState.h"
#include "design/BrevaneEyebrow.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneGhostButtonStyle.h"
#include "design/BrevaneSpinner.h"
#include "design/BrevaneSymbolView.h"
#include "design/BrevaneText.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Plain text keeps drafted claims and excerpts literal: a string such as "<b>" appears as typed
// instead of being read as markup.
BrevaneText *text(const QString &value, const QFont &font, BrevaneColorPair colour, QWidget *parent, bool wraps = true)
{
    auto *label = new BrevaneText(value, font, std::move(colour), parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wraps);
    return label;
}

// Letter spacing of 0.8 is added as an absolute amount between letters, whatever the font size.
// The labels do not wrap.
BrevaneText *fieldLabel(const QString &value, QWidget *parent)
{
    QFont font = BrevaneFont::system(10, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return text(value, font, BrevaneColor::inkFaint(), parent, false);
}

// A filled, rounded panel for the claim and decision cards and the cited excerpts.
class Panel : public QWidget
{
public:
    // A radius of 0 gives square corners, as the queue's header uses. The outline is meant for
    // panels that need an edge of their own, such as the evidence cards.
    Panel(qreal radius, BrevaneColorPair fill, bool outlined, QWidget *parent)
        : QWidget(parent)
        , m_radius(radius)
        , m_fill(std::move(fill))
        , m_outlined(outlined)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // Half a pixel of inset keeps the one-pixel outline whole: a panel 100 wide gets a path
        // from 0.5 to 99.5, whose stroke covers 0 to 100. The fill uses the same path, so the two
        // edges agree.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
        // The colour pair is resolved at each paint, not when the panel is made, so a repaint
        // picks up the colour that holds then.
        painter.fillPath(shape, m_fill.current());
        if (m_outlined) {
            painter.setPen(QPen(BrevaneColor::paperLine().current(), 1));
            painter.drawPath(shape);
        }
    }

private:
    qreal m_radius;
    BrevaneColorPair m_fill;
    bool m_outlined;
};

} // namespace

// Takes the state over, builds the three pages, connects them and finally draws the state as it
// is. Loading the stored drafts is left to the caller, who does it once the sheet is open; until
// then the phase decides what is seen.
SynthesisCandidateReviewSheet::SynthesisCandidateReviewSheet(std::unique_ptr<SynthesisCandidateReviewState> state,
                                                             QWidget *parent)
    : PaperSurface(parent)
    , m_state(std::move(state))
{
    InquirySymbols::ensureLoaded();
    setWindowTitle(tr("Synthesis Review"));
    // Blocks the window the sheet belongs to, not the other windows of the application.
    setWindowModality(Qt::WindowModal);
    // Leaves room for both columns of the review page: their minimum widths of 295 and 470 add up
    // to 765, less than 840, so the splitter can always honour them.
    setMinimumSize(840, 620);
    resize(980, 700);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(18, 10, 18, 10);
    toolbar->addWidget(
        text(tr("Synthesis Review"), BrevaneFont::serif(18, QFont::DemiBold), BrevaneColor::ink(), this, false));
    toolbar->addStretch(1);
    m_runAgain = new BrevaneButton(tr("Run Again"), BrevaneGhostButtonStyle(), this);
    m_runAgain->setSymbol(QStringLiteral("arrow.clockwise"));
    m_runAgain->setToolTip(tr("Draft a new batch of candidates, replacing the undecided ones"));
    toolbar->addWidget(m_runAgain);
    m_done = new BrevaneButton(tr("Done"), BrevaneAccentButtonStyle(), this);
    toolbar->addWidget(m_done);
    layout->addLayout(toolbar);

    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages, 1);

    // Running.
    m_running = new QWidget(m_pages);
    auto *running = new QVBoxLayout(m_running);
    running->addStretch(1);
    auto *spinner = new BrevaneSpinner(44, m_running);
    running->addWidget(spinner, 0, Qt::AlignHCenter);
    m_runningText = text(QString(), BrevaneFont::system(13), BrevaneColor::inkSoft(), m_running);
    m_runningText->setAlignment(Qt::AlignHCenter);
    running->addWidget(m_runningText);
    // Cancel is wired to reject alone. The state goes with the sheet, which its opener marks to be
    // deleted on close.
    auto *stop = new BrevaneButton(tr("Cancel"), BrevaneGhostButtonStyle(), m_running);
    stop->setToolTip(tr("Stop drafting and close; nothing is stored"));
    running->addWidget(stop, 0, Qt::AlignHCenter);
    running->addStretch(1);
    m_pages->addWidget(m_running);

    // Insufficient material, failure, nothing trustworthy.
    m_unavailable = new QWidget(m_pages);
    auto *unavailable = new QVBoxLayout(m_unavailable);
    unavailable->setContentsMargins(60, 40, 60, 40);
    unavailable->setSpacing(12);
    unavailable->addStretch(1);
    m_unavailableIcon = new BrevaneSymbolView(QStringLiteral("tray"), 40, BrevaneColor::inkSoft(), m_unavailable);
    unavailable->addWidget(m_unavailableIcon, 0, Qt::AlignHCenter);
    m_unavailableTitle = text(QString(), BrevaneFont::serif(20, QFont::DemiBold), BrevaneColor::ink(), m_unavailable);
    m_unavailableTitle->setAlignment(Qt::AlignHCenter);
    unavailable->addWidget(m_unavailableTitle);
    m_unavailableMessage = text(QString(), BrevaneFont::system(13), BrevaneColor::inkSoft(), m_unavailable);
    m_unavailableMessage->setAlignment(Qt::AlignHCenter);
    m_unavailableMessage->setMaximumWidth(560);
    unavailable->addWidget(m_unavailableMessage, 0, Qt::AlignHCenter);
    // One button serves the three unavailable phases. It starts without a label; showPhase names
    // it, and its handler reads the phase when it is clicked.
    m_unavailableAction = new BrevaneButton(QString(), BrevaneAccentButtonStyle(), m_unavailable);
    unavailable->addWidget(m_unavailableAction, 0, Qt::AlignHCenter);
    unavailable->addStretch(1);
    m_pages->addWidget(m_unavailable);

    // Review: the queue beside the reading pane.
    m_review = new QWidget(m_pages);
    auto *reviewLayout = new QHBoxLayout(m_review);
    reviewLayout->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(Qt::Horizontal, m_review);
    // Neither column can be dragged shut, so the queue and the draft being read both stay in view.
    split->setChildrenCollapsible(false);
    reviewLayout->addWidget(split);

    auto *queueColumn = new QWidget(split);
    queueColumn->setMinimumWidth(295);
    // The upper limit keeps the queue a narrow list on a wide sheet; the reading pane takes what
    // is left.
    queueColumn->setMaximumWidth(410);
    auto *queueLayout = new QVBoxLayout(queueColumn);
    queueLayout->setContentsMargins(0, 0, 0, 0);
    queueLayout->setSpacing(0);
    auto *header = new Panel(0, BrevaneColor::paperRaised(), false, queueColumn);
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(16, 14, 16, 14);
    headerLayout->setSpacing(6);
    headerLayout->addWidget(new BrevaneEyebrow(tr("Synthesis Review"), header));
    headerLayout->addWidget(
        text(tr("Judge each AI draft"), BrevaneFont::serif(18, QFont::Medium), BrevaneColor::ink(), header));
    headerLayout->addWidget(text(tr("A draft is material to judge — not a conclusion to accept. Nothing here becomes a "
                                    "Finding until you accept it."),
                                 BrevaneFont::system(12), BrevaneColor::inkSoft(), header));
    // Starts at 0 and is set from the number of candidates by showQueue.
    m_queueCount
        = text(QStringLiteral("0"), BrevaneFont::serif(24, QFont::Medium), BrevaneColor::accent(), header, false);
    headerLayout->addWidget(m_queueCount);
    headerLayout->addWidget(fieldLabel(tr("DRAFTS TO REVIEW"), header));
    queueLayout->addWidget(header);
    // The pages are chosen by index in showQueue: 0 is the list and 1 the notice of an empty
    // queue. Adding them in another order would swap the two.
    m_queueStack = new QStackedWidget(queueColumn);
    // The model holds the rows drawn here and is refilled from the state's candidates; its parent
    // is the sheet, so it lasts as long as the list that uses it.
    m_queueModel = new CandidateQueueModel(this);
    m_queue = new QListView(m_queueStack);
    m_queue->setObjectName(QStringLiteral("candidateQueue"));
    m_queue->setModel(m_queueModel);
    m_queue->setItemDelegate(new CandidateQueueRow(m_queue));
    m_queue->setFrameShape(QFrame::NoFrame);
    m_queue->setSelectionMode(QAbstractItemView::SingleSelection);
    m_queue->setMouseTracking(true);
    m_queue->setAccessibleName(tr("Drafts to review"));
    m_queueStack->addWidget(m_queue);
    m_queueStack->addWidget(new BrevaneEmptyState(QStringLiteral("checkmark.circle"), tr("Queue Is Clear"),
                                                  tr("Every draft in this batch has a decision. Run Again drafts a new "
                                                     "batch; accepted and dismissed drafts stay in the audit trail."),
                                                  std::nullopt, {}, m_queueStack));
    queueLayout->addWidget(m_queueStack, 1);

    // Also switched by index, in showSelection: 0 asks for a draft to be chosen and 1 is the
    // scrolling page with the draft.
    m_readingStack = new QStackedWidget(split);
    m_readingStack->setMinimumWidth(470);
    m_readingStack->addWidget(new BrevaneEmptyState(QStringLiteral("text.magnifyingglass"),
                                                    tr("Choose a Draft to Read"),
                                                    tr("Select a draft from the queue, read its cited excerpts, then "
                                                       "accept or dismiss it."),
                                                    std::nullopt, {}, m_readingStack));
    auto *scroll = new QScrollArea(m_readingStack);
    // The page follows the width of the scroll area, so the wrapped texts use the pane's width and
    // only the height scrolls.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // A permanent scroll bar keeps the page's width the same for short and long drafts, so the
    // texts do not wrap anew when a draft needs scrolling.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *reading = new QWidget(scroll);
    // A plain widget fills itself with its palette's Window colour when auto-fill is on, which is
    // why the paper colour is put into that role.
    reading->setAutoFillBackground(true);
    QPalette readingPalette = reading->palette();
    readingPalette.setColor(QPalette::Window, BrevaneColor::paper().current());
    reading->setPalette(readingPalette);
    // Kept because showSelection creates the evidence cards later and needs the page as their
    // parent.
    m_readingPage = reading;
    scroll->setWidget(reading);
    auto *readingLayout = new QVBoxLayout(reading);
    readingLayout->setContentsMargins(24, 20, 24, 24);
    readingLayout->setSpacing(16);

    auto *claimCard = new Panel(10, BrevaneColor::paperRaised(), false, reading);
    auto *claim = new QVBoxLayout(claimCard);
    claim->setContentsMargins(18, 16, 18, 16);
    claim->setSpacing(8);
    claim->addWidget(new BrevaneEyebrow(tr("AI DRAFT — RESEARCHER DECIDES"), claimCard));
    claim->addWidget(text(tr("This claim was drafted by a local model from evidence you already linked. Edit it freely "
                             "— the accepted wording is yours."),
                          BrevaneFont::system(12), BrevaneColor::inkSoft(), claimCard));
    claim->addWidget(fieldLabel(tr("FINDING TITLE"), claimCard));
    m_title = new QLineEdit(claimCard);
    m_title->setAccessibleName(tr("Finding title"));
    claim->addWidget(m_title);
    claim->addWidget(text(tr("If left empty, the first 60 characters of the claim become the title."),
                          BrevaneFont::system(10), BrevaneColor::inkFaint(), claimCard));
    claim->addWidget(fieldLabel(tr("CLAIM"), claimCard));
    m_claim = new QPlainTextEdit(claimCard);
    m_claim->setAccessibleName(tr("Claim"));
    m_claim->setMinimumHeight(110);
    // Tab moves on to the next field instead of putting a tab character into the claim.
    m_claim->setTabChangesFocus(true);
    m_claim->setFont(BrevaneFont::serif(14));
    claim->addWidget(m_claim);
    claim->addWidget(fieldLabel(tr("UNCERTAINTY"), claimCard));
    auto *uncertaintyPanel = new Panel(6, BrevaneColor::accent().withOpacity(0.06), false, claimCard);
    auto *uncertaintyLayout = new QVBoxLayout(uncertaintyPanel);
    uncertaintyLayout->setContentsMargins(10, 8, 10, 8);
    m_uncertainty = text(QString(), BrevaneFont::system(12), BrevaneColor::inkSoft(), uncertaintyPanel);
    uncertaintyLayout->addWidget(m_uncertainty);
    claim->addWidget(uncertaintyPanel);
    readingLayout->addWidget(claimCard);

    readingLayout->addWidget(new BrevaneEyebrow(tr("Cited Evidence"), reading));
    // Stays empty here. showSelection fills it with one card for each evidence link of the
    // selected draft, and its place between the heading and the decision card is fixed by adding
    // it now.
    m_evidenceLayout = new QVBoxLayout;
    m_evidenceLayout->setSpacing(10);
    readingLayout->addLayout(m_evidenceLayout);

    auto *decisionCard = new Panel(10, BrevaneColor::paperRaised(), false, reading);
    auto *decision = new QVBoxLayout(decisionCard);
    decision->setContentsMargins(18, 16, 18, 16);
    decision->setSpacing(10);
    decision->addWidget(new BrevaneEyebrow(tr("Researcher Decision"), decisionCard));
    m_note = new QLineEdit(decisionCard);
    m_note->setPlaceholderText(tr("Decision note (optional)"));
    m_note->setAccessibleName(tr("Decision note"));
    decision->addWidget(m_note);
    auto *decisionButtons = new QHBoxLayout;
    m_dismiss = new BrevaneButton(tr("Dismiss"), BrevaneGhostButtonStyle(), decisionCard);
    m_dismiss->setSymbol(QStringLiteral("xmark"));
    decisionButtons->addWidget(m_dismiss);
    decisionButtons->addStretch(1);
    m_accept = new BrevaneButton(tr("Accept as Finding"), BrevaneAccentButtonStyle(), decisionCard);
    m_accept->setSymbol(QStringLiteral("checkmark"));
    decisionButtons->addWidget(m_accept);
    decision->addLayout(decisionButtons);
    readingLayout->addWidget(decisionCard);
    readingLayout->addStretch(1);
    m_readingStack->addWidget(scroll);
    // Adding the columns in this order makes the queue index 0 and the reading pane index 1, which
    // the stretch factor and the sizes below rely on.
    split->addWidget(queueColumn);
    split->addWidget(m_readingStack);
    // When the sheet is resized the extra width goes to the reading pane, whose factor is 1 while
    // the queue's stays 0.
    split->setStretchFactor(1, 1);
    // Together 950, a little less than the 980 the sheet opens with; QSplitter shares out the
    // difference. The 340 lies within the queue's limits of 295 and 410.
    split->setSizes({ 340, 610 });
    m_pages->addWidget(m_review);

    connect(m_done, &BrevaneButton::clicked, this, &QDialog::accept);
    connect(stop, &BrevaneButton::clicked, this, &QDialog::reject);
    connect(m_runAgain, &BrevaneButton::clicked, this, &SynthesisCandidateReviewSheet::confirmRunAgain);
    // With insufficient material a new attempt has nothing more to work on, so the button closes
    // the sheet; after a failure or an answer without usable candidates it tries again. The
    // branches must match the labels that showPhase sets.
    connect(m_unavailableAction, &BrevaneButton::clicked, this, [this] {
        if (m_state->phase() == SynthesisCandidateReviewState::Phase::insufficientMaterial)
            reject();
        else
            m_state->tryAgain();
    });
    // The current row changes by mouse, by keyboard and by the sheet's own calls. Only the first
    // two are a choice, and the flag filters out the third.
    connect(m_queue->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &index) {
        if (!m_isFilling && index.isValid())
            m_state->select(m_queueModel->row(index.row()).id);
    });
    // textChanged also fires for setText, so without the flag filling the field would be reported
    // to the state as an edit. The claim and the note are handled the same way.
    connect(m_title, &QLineEdit::textChanged, this, [this](const QString &value) {
        if (!m_isFilling)
            m_state->setFindingTitle(value);
    });
    connect(m_claim, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_isFilling)
            m_state->setEditedClaim(m_claim->toPlainText());
    });
    connect(m_note, &QLineEdit::textChanged, this, [this](const QString &value) {
        if (!m_isFilling)
            m_state->setDecisionNote(value);
    });
    connect(m_accept, &BrevaneButton::clicked, this, [this] { m_state->acceptSelected(); });
    connect(m_dismiss, &BrevaneButton::clicked, this, [this] { m_state->dismissSelected(); });
    connect(m_state.get(), &SynthesisCandidateReviewState::phaseChanged, this,
            &SynthesisCandidateReviewSheet::showPhase);
    // Progress leads to the same method as a phase change: while a run is under way it just renews
    // the text on the running page.
    connect(m_state.get(), &SynthesisCandidateReviewState::progressChanged, this,
            &SynthesisCandidateReviewSheet::showPhase);
    connect(m_state.get(), &SynthesisCandidateReviewState::candidatesChanged, this,
            &SynthesisCandidateReviewSheet::showQueue);
    connect(m_state.get(), &SynthesisCandidateReviewState::selectionChanged, this,
            &SynthesisCandidateReviewSheet::showSelection);
    connect(m_state.get(), &SynthesisCandidateReviewState::fieldsChanged, this,
            &SynthesisCandidateReviewSheet::showFields);
    connect(m_state.get(), &SynthesisCandidateReviewState::decisionErrorChanged, this,
            &SynthesisCandidateReviewSheet::showDecisionError);
    // No signal tells of what the state held before the connections were made, so it is drawn once
    // by hand. showQueue goes on to the selection and the fields by itself.
    showPhase();
    showQueue();
}

// Members are destroyed before the base class drops its connections, so a signal emitted by the
// dying state could still call a slot of this sheet. Disconnecting first rules that out.
SynthesisCandidateReviewSheet::~SynthesisCandidateReviewSheet()
{
    // The state goes before the child widgets that draw it.
    m_state->disconnect(this);
}

// Asks before a new batch replaces the undecided drafts. The run starts from the handler of the
// closed box, so this method returns while the question is still open.
void SynthesisCandidateReviewSheet::confirmRunAgain()
{
    auto *box = new QMessageBox(QMessageBox::Question, tr("Run Synthesis Again?"), tr("Run Synthesis Again?"),
                                QMessageBox::NoButton, this);
    box->setInformativeText(tr("This replaces undecided AI drafts for this question with a new batch. Accepted and "
                               "dismissed decisions stay in the audit trail."));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::WindowModal);
    QPushButton *again = box->addButton(tr("Run Again"), QMessageBox::AcceptRole);
    QPushButton *cancel = box->addButton(QMessageBox::Cancel);
    // Return and Escape both choose Cancel, so replacing the drafts takes a deliberate click or a
    // move of the focus.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    BrevaneAlert::fitTitle(box);
    connect(box, &QMessageBox::finished, this, [this, box, again] {
        // Compares the button itself rather than a result code, since a box with a custom button
        // does not return a standard code for it.
        if (box->clickedButton() == again)
            m_state->startRun(true);
    });
    m_alert = box;
    box->open();
}

// Chooses the page for the current phase. Running and reviewing return early; the three remaining
// phases fill the icon, title, message and button of the unavailable page and meet after the
// switch, where that page is shown.
void SynthesisCandidateReviewSheet::showPhase()
{
    using Phase = SynthesisCandidateReviewState::Phase;
    const Phase phase = m_state->phase();
    // Nothing can be replaced before the stored drafts are read, nor while a run drafts.
    m_runAgain->setEnabled(phase != Phase::running && phase != Phase::idle);
    switch (phase) {
    // Idle shares the running page, so the short time before the stored drafts are read shows the
    // spinner and not an empty review.
    case Phase::idle:
    case Phase::running:
        // Until the state has a progress text of its own, the page names the model that drafts.
        m_runningText->setText(
            m_state->progressText().isEmpty()
                ? tr("Drafting candidates locally with %1. Nothing leaves this computer.").arg(m_state->model())
                : m_state->progressText());
        m_pages->setCurrentWidget(m_running);
        return;
    case Phase::reviewing:
        m_pages->setCurrentWidget(m_review);
        return;
    case Phase::insufficientMaterial:
        // Icon, title, message and button are set together in each of these cases. The page is
        // reused, so anything left out would still show the previous phase.
        m_unavailableIcon->setSymbol(QStringLiteral("tray"), BrevaneColor::inkSoft());
        m_unavailableTitle->setText(tr("Insufficient Material"));
        m_unavailableMessage->setText(m_state->phaseMessage());
        m_unavailableAction->setText(tr("Close"));
        break;
    case Phase::failed:
        m_unavailableIcon->setSymbol(QStringLiteral("exclamationmark.triangle"), BrevaneColor::danger());
        m_unavailableTitle->setText(tr("Synthesis Failed"));
        m_unavailableMessage->setText(m_state->phaseMessage());
        m_unavailableAction->setText(tr("Try Again"));
        break;
    case Phase::noTrustworthyCandidates:
        m_unavailableIcon->setSymbol(QStringLiteral("exclamationmark.magnifyingglass"), BrevaneColor::inkSoft());
        m_unavailableTitle->setText(tr("No Trustworthy Candidates"));
        m_unavailableMessage->setText(
            tr("The model response did not cite valid evidence IDs. Try again, or review the evidence manually."));
        m_unavailableAction->setText(tr("Try Again"));
        break;
    }
    // The label may have changed length, for example from Close to Try Again, so the layout is
    // told to ask for the button's size again.
    m_unavailableAction->updateGeometry();
    m_pages->setCurrentWidget(m_unavailable);
}

// Replaces the queue's rows, its count and its page. The selection is restored afterwards, because
// an index from before the change no longer has to point at the same draft.
void SynthesisCandidateReviewSheet::showQueue()
{
    // A current row that moves while the rows are replaced is not the researcher's choice and must
    // not reach select. The flag is a plain bool without a count, so it is lowered before
    // showSelection raises it for itself.
    m_isFilling = true;
    m_queueModel->setRows(m_state->candidates());
    m_isFilling = false;
    m_queueCount->setText(QString::number(m_state->candidates().size()));
    m_queueStack->setCurrentIndex(m_state->candidates().isEmpty() ? 1 : 0);
    showSelection();
}

// Highlights the state's selected draft in the queue and rebuilds the evidence cards for it. It
// ends in showFields on both ways out, so the fields and the accept button follow the selection.
void SynthesisCandidateReviewSheet::showSelection()
{
    m_isFilling = true;
    const std::optional<SynthesisCandidate> candidate = m_state->selectedCandidate();
    // Looked up by id, not by a remembered row. A draft that is not in the queue gives an invalid
    // index and the highlight is cleared.
    const QModelIndex index = candidate ? m_queueModel->indexOf(candidate->id) : QModelIndex();
    if (index.isValid())
        m_queue->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    else
        m_queue->selectionModel()->clearSelection();
    m_isFilling = false;
    m_readingStack->setCurrentIndex(candidate ? 1 : 0);

    // deleteLater lets a card finish an event it may be handling, such as a click on its button.
    // Qt takes the widget out of the layout when it is deleted, so the layout needs no clearing.
    for (QWidget *card : std::as_const(m_evidenceCards))
        card->deleteLater();
    m_evidenceCards.clear();
    if (!candidate) {
        // Without a selection the fields still have to be brought in line with the state and the
        // accept button updated.
        showFields();
        return;
    }
    // The placeholder is derived from the claim as drafted, not from the text being edited, so it
    // stays the same while the researcher types.
    m_title->setPlaceholderText(SynthesisCandidateReviewState::titlePlaceholder(candidate->claim));
    m_uncertainty->setText(candidate->uncertainty);
    QWidget *host = m_readingPage;
    // The cards appear in the order of the draft's links. A link whose excerpt is not found still
    // gets a card, so that a missing citation is visible and not silently dropped.
    for (const SynthesisCandidate::EvidenceLink &link : candidate->evidenceLinks) {
        const std::optional<SynthesisCandidateReviewState::EvidenceExcerpt> excerpt
            = m_state->excerpt(link.assignmentId);
        auto *card = new Panel(6, BrevaneColor::paperRaised(), true, host);
        auto *layout = new QVBoxLayout(card);
        layout->setContentsMargins(14, 12, 14, 12);
        layout->setSpacing(8);
        auto *top = new QHBoxLayout;
        // Any role other than supports is shown as COMPLICATES.
        const bool supports = link.role == SynthesisCandidate::EvidenceRole::supports;
        top->addWidget(text(supports ? tr("SUPPORTS") : tr("COMPLICATES"), BrevaneFont::monospace(10, QFont::Bold),
                            supports ? BrevaneColor::success() : BrevaneColor::danger(), card, false));
        if (excerpt) {
            // The recording's name stands in only when there is no case label at all; a label that
            // is present but empty is kept. A case label "P3" with the code "Trust" reads "P3 ·
            // Trust · " followed by the excerpt's start time.
            const QString source = excerpt->caseLabel.value_or(excerpt->recordingName) + QStringLiteral(" · ")
                + excerpt->codeName + QStringLiteral(" · ") + SynthesisCandidateReviewState::timecode(excerpt->start);
            auto *sourceLine = text(source, BrevaneFont::monospace(11), BrevaneColor::inkSoft(), card, false);
            // The line does not wrap and is cut on the right when the card is narrow, so the case
            // or recording name at its start remains readable.
            sourceLine->setElideMode(Qt::ElideRight);
            top->addWidget(sourceLine, 1);
        }
        // With an excerpt the source line already takes the spare width; without one the stretch
        // does, keeping the role at the left edge.
        top->addStretch(excerpt ? 0 : 1);
        layout->addLayout(top);
        auto *open = new BrevaneButton(tr("Open in Transcript"), BrevaneGhostButtonStyle(), card);
        open->setSymbol(QStringLiteral("text.line.first.and.arrowtriangle.forward"));
        if (excerpt) {
            layout->addWidget(text(QStringLiteral("“") + excerpt->excerpt + QStringLiteral("”"),
                                   BrevaneFont::serif(15, QFont::Medium), BrevaneColor::ink(), card));
            // The button's handler needs a copy of its own, because the local excerpt ends with
            // this pass of the loop, long before a click.
            const SynthesisCandidateReviewState::EvidenceExcerpt target = *excerpt;
            // The sheet closes first, so the transcript opens in a window no sheet covers.
            connect(open, &BrevaneButton::clicked, this, [this, target] {
                // A sheet set to be deleted on close is deleted later, from the event loop, so the
                // state can still be used in the next line.
                reject();
                m_state->openExcerpt(target);
            });
        } else {
            layout->addWidget(text(tr("This cited coded excerpt is no longer available."), BrevaneFont::system(12),
                                   BrevaneColor::inkSoft(), card));
            // The button remains but is disabled and gets no handler, as there is no excerpt to
            // open.
            open->setEnabled(false);
        }
        layout->addWidget(open, 0, Qt::AlignLeft);
        m_evidenceLayout->addWidget(card);
        // Remembered so that the next call can remove exactly these cards and leave the rest of
        // the page alone.
        m_evidenceCards.append(card);
    }
    showFields();
}

// Copies the state's title, claim and note into the widgets. It raises and lowers the flag itself,
// so it must not be called inside another stretch that relies on the flag, which would end early.
void SynthesisCandidateReviewSheet::showFields()
{
    m_isFilling = true;
    // Written only when different. Setting a text again would move the cursor and discard the undo
    // history, which would disturb typing whenever an edit comes back from the state as a change
    // of the fields.
    if (m_title->text() != m_state->findingTitle())
        m_title->setText(m_state->findingTitle());
    if (m_claim->toPlainText() != m_state->editedClaim())
        m_claim->setPlainText(m_state->editedClaim());
    if (m_note->text() != m_state->decisionNote())
        m_note->setText(m_state->decisionNote());
    m_isFilling = false;
    // Read after the fields are filled; the state decides whether the draft can be accepted.
    // Dismissing does not depend on it.
    m_accept->setEnabled(m_state->canAccept());
}

// Called for every change of the error. A cleared error ends at the check below, so dismissing it
// from the alert's handler opens no further box.
void SynthesisCandidateReviewSheet::showDecisionError()
{
    const std::optional<AppAlertError> &error = m_state->decisionError();
    if (!error)
        return;
    QMessageBox *box = BrevaneAlert::error(this, tr("Couldn't Apply Decision"), error->message);
    connect(box, &QMessageBox::finished, this, [this, box] {
        // Another alert may have taken the place of this one in the meantime; only a pointer that
        // still names this box is cleared.
        if (m_alert == box)
            m_alert = nullptr;
        // The error is kept until the box has been closed and is then cleared in the state. If the
        // sheet is destroyed first, the connection goes with it and this does not run.
        m_state->dismissDecisionError();
    });
    m_alert = box;
    box->open();
}
