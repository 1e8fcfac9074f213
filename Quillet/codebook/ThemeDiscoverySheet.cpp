/*
 * Builds the theme discovery dialog and redraws it from ThemeDiscoveryState, which holds the run,
 * the proposals and the decisions made on them. Buttons only call into the state; its changed
 * signal leads back to showPhase, which picks one of four stacked pages, updates the footer and
 * has the cards rebuilt. Failed saves take a separate path through saveErrorChanged to an alert.
 * Closing goes through done, which aborts the run before the dialog finishes.
 */
#include "ThemeDiscoverySheet.h"

#include "CodebookSymbols.h"
#include "ThemeDiscoveryState.h"

#include "design/BrevaneAlert.h"
#include "design/BrevaneButton.h"
#include "design/BrevaneCard.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneInlineButtonStyle.h"
#include "design/BrevanePrimaryButtonStyle.h"
#include "design/BrevaneSpinner.h"
#include "design/BrevaneSymbolView.h"
#include "design/BrevaneText.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Values double as page indices in m_phases, so the constructor must insert the pages in this
// order: running at 0, empty at 1, list at 2, failed at 3.
enum Page { runningPage, emptyPage, listPage, failedPage };

// One proposal: raised paper, dimmed while set aside.
class CandidateCard : public QWidget
{
public:
    // The flag is fixed for the card's lifetime; a candidate that is set aside or restored gets a
    // new card from rebuildCards.
    CandidateCard(bool isDiscarded, QWidget *parent)
        : QWidget(parent)
        , m_isDiscarded(isDiscarded)
    {
        if (isDiscarded) {
            auto *dim = new QGraphicsOpacityEffect(this);
            // Fades the whole card, its texts and buttons included, and multiplies with the fill's
            // own alpha in paintEvent: 0.55 × 0.4 leaves the paper of a discarded card at about
            // 0.22.
            dim->setOpacity(0.55);
            setGraphicsEffect(dim);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = BrevaneColor::paperRaised().current();
        if (m_isDiscarded)
            fill.setAlphaF(0.4f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        // The half-pixel inset keeps the antialiased edge inside the widget: a 100 × 40 card is
        // filled from 0.5 to 99.5 across and from 0.5 to 39.5 down.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }

private:
    bool m_isDiscarded;
};

// Builds a page whose optional top widget and text are held in the vertical middle by a stretch at
// either end. The layout takes over the parenting of top, so callers may create it without a
// parent. A caller that wants to add more below the text asks for the layout through layoutOut and
// must insert before the last stretch.
QWidget *centredMessage(QWidget *top, const QString &text, QWidget *parent, QVBoxLayout **layoutOut = nullptr)
{
    auto *page = new QWidget(parent);
    page->setMinimumHeight(180);
    auto *layout = new QVBoxLayout(page);
    layout->addStretch(1);
    if (top)
        layout->addWidget(top, 0, Qt::AlignHCenter);
    auto *message = new BrevaneText(text, BrevaneFont::system(13), BrevaneColor::inkSoft(), page);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignCenter);
    // Added without an alignment so that the label gets the full page width to wrap in; the text
    // centres itself within it.
    layout->addWidget(message);
    layout->addStretch(1);
    if (layoutOut)
        *layoutOut = layout;
    return page;
}

} // namespace

ThemeDiscoverySheet::ThemeDiscoverySheet(ProjectSession &session, const QList<Code> &existingCodes,
                                         const QString &model, const QUrl &localModelUrl, QWidget *parent)
    : PaperSurface(parent)
    , m_state(std::make_unique<ThemeDiscoveryState>(session, existingCodes, model, localModelUrl))
{
    CodebookSymbols::ensureLoaded();
    // Callers must not keep a plain pointer to the sheet past its closing, since the dialog is
    // then deleted.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("Discover Themes"));
    setFixedWidth(520);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 20, 24, 20);
    stack->setSpacing(14);
    stack->addWidget(
        new BrevaneText(tr("Discover Themes"), BrevaneFont::serif(22, QFont::Medium), BrevaneColor::ink(), this));
    auto *intro = new BrevaneText(tr("The local AI reads a sample of your transcripts and proposes recurring themes as "
                                     "candidate codes. Nothing is added until you accept it."),
                                  BrevaneFont::system(12), BrevaneColor::inkSoft(), this);
    intro->setWordWrap(true);
    stack->addWidget(intro);

    // The pages are filled once here; later phase changes only switch the index, and the list page
    // alone has its content rebuilt.
    m_phases = new QStackedWidget(this);
    auto *spinner = new BrevaneSpinner(22, this);
    m_phases->insertWidget(runningPage,
                           centredMessage(spinner,
                                          tr("Reading the transcripts and drafting candidate themes \u2014 this can "
                                             "take a minute on a local model."),
                                          m_phases));
    m_phases->insertWidget(
        emptyPage,
        centredMessage(new BrevaneSymbolView(QStringLiteral("text.magnifyingglass"), 28, BrevaneColor::inkFaint()),
                       tr("No new themes found \u2014 the transcripts may be short, or your codebook may "
                          "already cover what's there."),
                       m_phases));

    auto *scroll = new QScrollArea(m_phases);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMinimumHeight(220);
    scroll->setMaximumHeight(380);
    m_cardList = new QWidget(scroll);
    // The list sits on the sheet's paper, not on the toolkit's grey.
    for (QWidget *surface : { scroll->viewport(), m_cardList }) {
        QPalette paper = surface->palette();
        paper.setColor(QPalette::Window, BrevaneColor::paper().current());
        surface->setPalette(paper);
        // Without automatic filling, the Window colour set just above would not be painted by
        // these plain widgets.
        surface->setAutoFillBackground(true);
    }
    m_cardLayout = new QVBoxLayout(m_cardList);
    m_cardLayout->setContentsMargins(0, 0, 0, 0);
    m_cardLayout->setSpacing(8);
    // From here the scroll area owns m_cardList, which stays the same widget for the sheet's life
    // while its cards come and go.
    scroll->setWidget(m_cardList);
    m_phases->insertWidget(listPage, scroll);

    QVBoxLayout *failedLayout = nullptr;
    QWidget *failed = centredMessage(
        new BrevaneSymbolView(QStringLiteral("exclamationmark.triangle"), 28, BrevaneColor::inkFaint()), QString(),
        m_phases, &failedLayout);
    // The page was created with an empty text; showPhase fills this label each time it shows a
    // failure, so the pointer is kept.
    m_failureText = failed->findChild<BrevaneText *>();
    m_tryAgainButton = new BrevaneButton(tr("Try Again"), BrevanePrimaryButtonStyle(), failed);
    connect(m_tryAgainButton, &BrevaneButton::clicked, m_state.get(), &ThemeDiscoveryState::startRun);
    // Index count - 1 puts the button between the message and the closing stretch: the page holds
    // stretch, symbol, message, stretch, so the button goes in at 3 and the group stays centred.
    failedLayout->insertWidget(failedLayout->count() - 1, m_tryAgainButton, 0, Qt::AlignHCenter);
    m_phases->insertWidget(failedPage, failed);
    stack->addWidget(m_phases, 1);

    auto *footer = new QHBoxLayout;
    m_count = new BrevaneText(QString(), BrevaneFont::system(12), BrevaneColor::inkSoft(), this);
    footer->addWidget(m_count);
    footer->addStretch(1);
    m_closeButton = new BrevaneButton(tr("Close"), BrevanePrimaryButtonStyle(), this);
    // QDialog::accept ends in the overridden done, so this button also aborts a run still under
    // way.
    connect(m_closeButton, &BrevaneButton::clicked, this, &QDialog::accept);
    footer->addWidget(m_closeButton);
    stack->addLayout(footer);

    // Connected only once all the widgets exist, and before the run starts: startRun emits changed
    // during the call, and showPhase then already uses the pages, the footer and the card list.
    connect(m_state.get(), &ThemeDiscoveryState::changed, this, &ThemeDiscoverySheet::showPhase);
    connect(m_state.get(), &ThemeDiscoveryState::saveErrorChanged, this, &ThemeDiscoverySheet::showSaveError);
    connect(m_state.get(), &ThemeDiscoveryState::codebookChanged, this, &ThemeDiscoverySheet::codebookChanged);
    m_state->startRun();
    showPhase();
}

ThemeDiscoverySheet::~ThemeDiscoverySheet()
{
    // Covers a sheet that is destroyed without having been closed, for example along with its
    // parent, where done is never called. Cancelling a second time after done is harmless to the
    // state, as it only moves the run number on.
    m_state->cancelRun();
}

// Returns the buttons of the first card with this name. An open card has "Add to Codebook" and
// "Discard", a discarded one "Restore"; an accepted card has no action, so its list is empty, as
// it is for an unknown name.
QList<BrevaneButton *> ThemeDiscoverySheet::cardButtons(const QString &candidateName) const
{
    for (QWidget *card : m_cardList->findChildren<QWidget *>(QStringLiteral("themeCard"), Qt::FindDirectChildrenOnly)) {
        if (card->property("candidateName").toString() == candidateName)
            return card->findChildren<BrevaneButton *>();
    }
    return {};
}

// Brings the whole sheet in line with the state and may be called at any time, since it reads
// everything afresh and remembers nothing between calls.
void ThemeDiscoverySheet::showPhase()
{
    const bool hasCandidates = !m_state->candidates().isEmpty();
    switch (m_state->phase()) {
    case ThemeDiscoveryState::Phase::running:
        m_phases->setCurrentIndex(runningPage);
        break;
    case ThemeDiscoveryState::Phase::reviewing:
        // A finished run without proposals is no failure: it stays in the reviewing phase and gets
        // a page of its own.
        m_phases->setCurrentIndex(hasCandidates ? listPage : emptyPage);
        break;
    case ThemeDiscoveryState::Phase::failed:
        m_failureText->setText(m_state->failureMessage());
        m_phases->setCurrentIndex(failedPage);
        break;
    }
    // The count appears as soon as there are cards to decide on, so it starts at "0 added to
    // codebook"; it is hidden on the other three pages.
    const bool showsCount = m_state->phase() == ThemeDiscoveryState::Phase::reviewing && hasCandidates;
    m_count->setText(m_state->acceptedCountText());
    m_count->setVisible(showsCount);
    m_closeButton->setText(m_state->closeTitle());
    rebuildCards();
}

void ThemeDiscoverySheet::rebuildCards()
{
    // A handful of proposals at most: rebuilt whole on every change.
    const QList<QWidget *> old
        = m_cardList->findChildren<QWidget *>(QStringLiteral("themeCard"), Qt::FindDirectChildrenOnly);
    // Read before the old cards are hidden, because hiding a focused widget moves the focus
    // elsewhere and the answer would be lost.
    QWidget *focused = focusWidget();
    const bool focusWasInCards = focused && m_cardList->isAncestorOf(focused);
    for (QWidget *card : old) {
        // The button that was pressed may still be on the stack: the card goes once control is back.
        card->setObjectName(QString());
        card->hide();
        card->deleteLater();
    }
    // Deleting a layout item does not delete its widget, which deleteLater has already dealt with.
    // This also removes the closing stretch, so that stretches do not pile up with each rebuild.
    while (QLayoutItem *item = m_cardLayout->takeAt(0))
        delete item;

    BrevaneButton *firstAction = nullptr;
    for (const ThemeCandidate &candidate : m_state->candidates()) {
        const bool accepted = m_state->acceptedIds().contains(candidate.id);
        // Accepted takes precedence, so a card is in exactly one of three states: accepted,
        // discarded or open.
        const bool discarded = !accepted && m_state->discardedIds().contains(candidate.id);
        auto *card = new CandidateCard(discarded, m_cardList);
        card->setObjectName(QStringLiteral("themeCard"));
        card->setProperty("candidateName", candidate.name);
        auto *layout = new QVBoxLayout(card);
        layout->setContentsMargins(12, 10, 12, 10);
        layout->setSpacing(6);

        auto *top = new QHBoxLayout;
        top->addWidget(
            new BrevaneSymbolView(accepted ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("sparkles"), 14,
                                  accepted ? BrevaneColor::accent() : BrevaneColor::inkFaint(), card));
        auto *name
            = new BrevaneText(candidate.name, BrevaneFont::system(13, QFont::DemiBold), BrevaneColor::ink(), card);
        name->setWordWrap(true);
        top->addWidget(name, 1);
        if (accepted) {
            top->addWidget(new BrevaneText(tr("Added"), BrevaneFont::system(12), BrevaneColor::accent(), card));
        } else if (discarded) {
            auto *restore = new BrevaneButton(tr("Restore"), BrevaneInlineButtonStyle(BrevaneColor::inkFaint()), card);
            // The id is captured by value because the loop's reference is gone by the time the
            // button is clicked.
            connect(restore, &BrevaneButton::clicked, this, [this, id = candidate.id] { m_state->restore(id); });
            top->addWidget(restore);
            // Keeps the first action met from the top, which may be a "Restore": with the first
            // card accepted and the second discarded, the focus lands on the second card's button.
            firstAction = firstAction ? firstAction : restore;
        } else {
            auto *add
                = new BrevaneButton(tr("Add to Codebook"), BrevaneInlineButtonStyle(BrevaneColor::accent()), card);
            // Accepting emits changed and so rebuilds the cards while this click is still being
            // handled. The handler therefore works on its own copy of the candidate, not on the
            // card or the state's list.
            connect(add, &BrevaneButton::clicked, this, [this, candidate] { m_state->accept(candidate); });
            top->addWidget(add);
            auto *discard = new BrevaneButton(tr("Discard"), BrevaneInlineButtonStyle(BrevaneColor::inkFaint()), card);
            connect(discard, &BrevaneButton::clicked, this, [this, id = candidate.id] { m_state->discard(id); });
            top->addWidget(discard);
            firstAction = firstAction ? firstAction : add;
        }
        layout->addLayout(top);
        auto *definition
            = new BrevaneText(candidate.definition, BrevaneFont::system(12), BrevaneColor::inkSoft(), card);
        definition->setWordWrap(true);
        layout->addWidget(definition);
        if (!candidate.supportingQuote.isEmpty()) {
            QFont italic = BrevaneFont::system(12);
            italic.setItalic(true);
            auto *quote = new BrevaneText(u'\u201C' + candidate.supportingQuote + u'\u201D', italic,
                                          BrevaneColor::inkFaint(), card);
            quote->setWordWrap(true);
            layout->addWidget(quote);
        }
        m_cardLayout->addWidget(card);
    }
    // Takes up the spare height, so a few cards sit at the top instead of being spread over the
    // area.
    m_cardLayout->addStretch(1);
    // The button pressed has gone with its card: keyboard work carries on at the first card still open.
    if (focusWasInCards)
        (firstAction ? static_cast<QWidget *>(firstAction) : m_closeButton)->setFocus();
}

void ThemeDiscoverySheet::showSaveError()
{
    // Dismissing an error sends the same signal with no error left, which must not open anything.
    // While an alert is still there, no second one is stacked on it.
    if (!m_state->saveError() || m_alert)
        return;
    m_alert = BrevaneAlert::error(this, tr("Couldn't Save Theme"), m_state->saveError()->message);
    // Clearing the error when the alert finishes keeps the state from holding on to a failure that
    // has been read.
    connect(m_alert, &QMessageBox::finished, m_state.get(), &ThemeDiscoveryState::dismissSaveError);
    // Opens without blocking, so the outcome arrives through finished and not as a return value.
    m_alert->open();
}

// Accepting and rejecting the dialog both end here, which makes it the one place to abort the run
// on closing.
void ThemeDiscoverySheet::done(int result)
{
    m_state->cancelRun();
    QDialog::done(result);
}

void ThemeDiscoverySheet::keyPressEvent(QKeyEvent *event)
{
    // Return is the sheet's default action, "Close" or "Done", wherever the focus is; Space presses the focused
    // card button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    // Other keys keep the dialog's standard handling; Escape rejects it and so reaches done as
    // well.
    QDialog::keyPressEvent(event);
}
