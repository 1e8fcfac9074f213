/*
 * Shows one recording either as a live run or as an empty state with a single action. The window's
 * signals lead to refresh(), which reads the recording and its status override afresh, lets
 * stateFor() pick the state and hands over to showProgress() or showEmptyState(). The progress
 * panel is built once and then hidden or shown, while the empty state is made anew when its state
 * or name changes. m_paneState, m_shownName and m_shownChecklist remember what is on screen, so
 * that a report without news does not rebuild it. The buttons only ask the window; the pane
 * changes when the window reports back.
 */
#include "RecordingProcessingDetailView.h"

#include "app/Navigator.h"
#include "design/BrevaneButton.h"
#include "design/BrevaneCard.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneEmptyState.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneGhostButtonStyle.h"
#include "design/BrevaneScreenTitle.h"
#include "design/BrevaneSpinner.h"
#include "design/BrevaneSymbolView.h"
#include "design/BrevaneText.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Gives the helpers and the static methods one translation context. Qt returns the text itself
// when it has no translation for it.
QString translated(const char *text)
{
    return QCoreApplication::translate("RecordingProcessingDetailView", text);
}

// One row of the step card: a symbol in a 16-wide slot and the step's name. The current step's symbol pulses.
class StepRow : public QWidget
{
public:
    StepRow(const QString &icon, const QString &title, const BrevaneColorPair &tint, bool isCurrent, QWidget *parent)
        : QWidget(parent)
        , m_icon(icon)
        , m_tint(tint)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        m_symbol = new BrevaneSymbolView(icon, 12, tint, this);
        m_symbol->setFixedWidth(16);
        layout->addWidget(m_symbol, 0, Qt::AlignVCenter);
        auto *name = new BrevaneText(title, BrevaneFont::system(12, isCurrent ? QFont::DemiBold : QFont::Normal),
                                     isCurrent ? BrevaneColor::ink() : BrevaneColor::inkSoft(), this);
        name->setObjectName(QStringLiteral("stepName"));
        layout->addWidget(name, 0, Qt::AlignVCenter);
        layout->addStretch(1);
        if (isCurrent) {
            // The timer is the row's child, so it stops for good when fillStepCard() deletes the
            // row.
            auto *pulse = new QTimer(this);
            pulse->setInterval(50);
            connect(pulse, &QTimer::timeout, this, [this] {
                // The cosine moves the opacity between 0.30 and 1.00, starting near full. At 0.1
                // per 50 ms tick a full swing of 2π takes about 63 ticks, or some 3 seconds.
                m_phase += 0.1;
                m_symbol->setSymbol(m_icon, m_tint.withOpacity(0.65 + 0.35 * std::cos(m_phase)));
            });
            pulse->start();
        }
    }

private:
    QString m_icon;
    BrevaneColorPair m_tint;
    BrevaneSymbolView *m_symbol;
    double m_phase = 0.0;
};

// The raised card the steps sit on.
class StepCard : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { BrevaneCard::paintSurface(this, 10.0); }
};

// A wrapping label inside a centring layout gets no height for its width by itself: give it the lines it needs.
void setWrappedText(BrevaneText *label, const QString &text)
{
    label->setText(text);
    label->setMinimumHeight(label->heightForWidth(label->width()));
}

BrevaneText *centredText(const QFont &font, const BrevaneColorPair &colour, const QString &name, QWidget *parent)
{
    auto *text = new BrevaneText(QString(), font, colour, parent);
    text->setObjectName(name);
    text->setAlignment(Qt::AlignHCenter);
    return text;
}

} // namespace

RecordingProcessingDetailView::RecordingProcessingDetailView(Navigator &window, const QUuid &recordingId,
                                                             QWidget *parent)
    : PaperSurface(parent)
    , m_window(window)
    , m_recordingId(recordingId)
{
    // The header stays in every state. Below it stands either the progress panel or the empty
    // state that showEmptyState() adds to this same layout.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(24, 20, 24, 0);
    m_title = new BrevaneScreenTitle(QString(), this);
    header->addWidget(m_title, 1);
    outer->addLayout(header);

    m_progressPanel = new QWidget(this);
    auto *panel = new QVBoxLayout(m_progressPanel);
    panel->setContentsMargins(32, 32, 32, 32);
    panel->setSpacing(20);
    // This stretch and the one after the cancel button share the spare height, which keeps the
    // content in the middle.
    panel->addStretch(1);

    auto *hero = new QVBoxLayout;
    hero->setSpacing(8);
    m_spinner = new BrevaneSpinner(32, m_progressPanel);
    hero->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_progressBar = new QProgressBar(m_progressPanel);
    // Thousandths, matching the factor in showProgress(): a fraction of 0.456 sets 456.
    m_progressBar->setRange(0, 1000);
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedWidth(360);
    hero->addWidget(m_progressBar, 0, Qt::AlignHCenter);
    QFont percentFont = BrevaneFont::system(12, QFont::DemiBold);
    // Digits of equal width keep the centred figure from shifting as it counts from 10% to 99%.
    // The style hint steers the choice if neither family is installed.
    percentFont.setFamilies({ QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace") });
    percentFont.setStyleHint(QFont::Monospace);
    m_percentLabel = centredText(percentFont, BrevaneColor::accent(), QStringLiteral("percent"), m_progressPanel);
    hero->addWidget(m_percentLabel, 0, Qt::AlignHCenter);
    m_phaseLabel = centredText(BrevaneFont::serif(18, QFont::DemiBold), BrevaneColor::ink(), QStringLiteral("phase"),
                               m_progressPanel);
    hero->addWidget(m_phaseLabel, 0, Qt::AlignHCenter);
    m_stepLabel = centredText(BrevaneFont::system(12, QFont::DemiBold), BrevaneColor::accent(), QStringLiteral("step"),
                              m_progressPanel);
    hero->addWidget(m_stepLabel, 0, Qt::AlignHCenter);
    m_detailLabel
        = centredText(BrevaneFont::system(12), BrevaneColor::inkSoft(), QStringLiteral("detail"), m_progressPanel);
    m_detailLabel->setWordWrap(true);
    // Fixed here because setWrappedText() measures the text against this width.
    m_detailLabel->setFixedWidth(420);
    hero->addWidget(m_detailLabel, 0, Qt::AlignHCenter);
    panel->addLayout(hero);

    m_stepCard = new StepCard(m_progressPanel);
    m_stepCard->setFixedWidth(420);
    auto *card = new QVBoxLayout(m_stepCard);
    card->setContentsMargins(12, 12, 12, 12);
    card->setSpacing(8);
    m_stepRowsLayout = new QVBoxLayout;
    m_stepRowsLayout->setSpacing(8);
    card->addLayout(m_stepRowsLayout);
    m_noteLabel = new BrevaneText(QString(), BrevaneFont::system(11), BrevaneColor::inkSoft(), m_stepCard);
    m_noteLabel->setObjectName(QStringLiteral("note"));
    m_noteLabel->setWordWrap(true);
    // The card's width less its left and right margins: 420 - 24 = 396.
    m_noteLabel->setFixedWidth(420 - 2 * 12);
    card->addSpacing(4);
    card->addWidget(m_noteLabel);
    panel->addWidget(m_stepCard, 0, Qt::AlignHCenter);

    m_nameLabel = centredText(BrevaneFont::system(12), BrevaneColor::inkSoft(), QStringLiteral("recordingName"),
                              m_progressPanel);
    m_nameLabel->setMaximumLineCount(2);
    m_nameLabel->setFixedWidth(420);
    panel->addWidget(m_nameLabel, 0, Qt::AlignHCenter);
    m_cancelButton = new BrevaneButton(translated("Cancel Transcription"), BrevaneGhostButtonStyle(), m_progressPanel);
    // Nothing is changed here: the pane leaves the progress state only when a later refresh()
    // finds no live run.
    connect(m_cancelButton, &BrevaneButton::clicked, this, [this] { m_window.cancelTranscription(m_recordingId); });
    panel->addWidget(m_cancelButton, 0, Qt::AlignHCenter);
    panel->addStretch(1);
    outer->addWidget(m_progressPanel);

    // Both are needed: a run's progress comes in as a status override, while a new name or stored
    // status comes with the recordings.
    connect(&m_window, &Navigator::statusOverridesChanged, this, &RecordingProcessingDetailView::refresh);
    connect(&m_window, &Navigator::recordingsChanged, this, &RecordingProcessingDetailView::refresh);
    // Last, because it writes to the widgets made above; without it the pane would stay blank
    // until the window's next signal.
    refresh();
}

// An override decides alone, whatever is stored: a failed recording with a progress override shows
// as progress, and an override of another kind shows as interrupted. Without one, a stored status
// of transcribing gives notTranscribedYet, since only an override stands for a live run.
RecordingProcessingDetailView::PaneState
RecordingProcessingDetailView::stateFor(RecordingStatus status, const std::optional<RecordingStatusOverride> &override)
{
    if (override)
        return override->kind() == RecordingStatusOverride::Kind::progress ? PaneState::progress
                                                                           : PaneState::interrupted;
    switch (status) {
    case RecordingStatus::failed:
        return PaneState::failed;
    case RecordingStatus::cancelled:
        return PaneState::cancelled;
    case RecordingStatus::imported:
    case RecordingStatus::transcribing:
    case RecordingStatus::transcribed:
        break;
    }
    return PaneState::notTranscribedYet;
}

// The name is joined to the text instead of going through arg(), so a "%1" in a name stays as it
// is. Each fragment therefore brings its own leading space or apostrophe: "Interview" becomes
// "Interview's transcription was cancelled."
QString RecordingProcessingDetailView::notStartedMessage(const Recording &recording)
{
    switch (recording.status) {
    case RecordingStatus::failed:
        return recording.displayName
            + translated(" couldn't be transcribed. Retry, or check the audio file if it keeps failing.");
    case RecordingStatus::cancelled:
        return recording.displayName + translated("'s transcription was cancelled.");
    case RecordingStatus::imported:
    case RecordingStatus::transcribing:
    case RecordingStatus::transcribed:
        break;
    }
    return recording.displayName + translated(" hasn't been transcribed yet.");
}

QString RecordingProcessingDetailView::interruptedMessage(const Recording &recording)
{
    return recording.displayName
        + translated(" didn't finish last time \u2014 Quillet quit or crashed mid-run. Nothing was lost; retry to "
                     "start again from the top.");
}

// The value is not limited to 0–100% here. 0.125 is 12.5 before rounding and gives "13%".
QString RecordingProcessingDetailView::percentText(double fraction)
{
    return QString::number(std::llround(fraction * 100.0)) + QLatin1Char('%');
}

// Read from the remembered checklist, not from the widgets, so the order here has to match that of
// fillStepCard(). It is empty without a checklist, even though old rows may still sit in the
// hidden card.
QList<std::pair<QString, QString>> RecordingProcessingDetailView::stepRows() const
{
    QList<std::pair<QString, QString>> rows;
    if (!m_shownChecklist)
        return rows;
    for (const QString &step : m_shownChecklist->completedSteps)
        rows.append({ step, QStringLiteral("done") });
    rows.append({ m_shownChecklist->currentStep, QStringLiteral("current") });
    for (const QString &step : m_shownChecklist->upcomingSteps)
        rows.append({ step, QStringLiteral("upcoming") });
    return rows;
}

void RecordingProcessingDetailView::refresh()
{
    const std::optional<Recording> recording = m_window.recording(m_recordingId);
    // A recording the window no longer knows leaves the pane as it was.
    if (!recording)
        return;
    setWindowTitle(recording->displayName);
    m_title->setTitle(recording->displayName);
    const std::optional<RecordingStatusOverride> override = m_window.statusOverride(*recording);
    const PaneState state = stateFor(recording->status, override);
    if (state == PaneState::progress)
        showProgress(*recording, *override);
    else
        showEmptyState(*recording, state);
}

void RecordingProcessingDetailView::showProgress(const Recording &recording, const RecordingStatusOverride &progress)
{
    // Both values are taken before anything is hidden, as hiding a widget can move the focus.
    // isVisibleTo() asks whether the panel would show with the pane, so the answer also holds
    // while the pane itself is off screen.
    const bool wasShowingProgress = m_paneState == PaneState::progress && m_progressPanel->isVisibleTo(this);
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    m_paneState = PaneState::progress;
    if (m_emptyState) {
        m_emptyState->hide();
        // Deleted later, not at once: its own button's handler calls the window, whose signals can
        // lead back here while that handler is still running.
        m_emptyState->deleteLater();
        m_emptyState = nullptr;
    }

    // A fraction that is not a number shows as work without a known end.
    const std::optional<double> fraction
        = progress.fraction() && std::isfinite(*progress.fraction()) ? progress.fraction() : std::nullopt;
    m_spinner->setVisible(!fraction);
    m_progressBar->setVisible(bool(fraction));
    m_percentLabel->setVisible(bool(fraction));
    if (fraction) {
        // Limited to 0–1 so the value stays within the bar's range; QProgressBar ignores values
        // outside it. The finite check above matters here too, since a NaN would pass through
        // clamp and has no defined rounding.
        m_progressBar->setValue(int(std::lround(std::clamp(*fraction, 0.0, 1.0) * 1000.0)));
        m_percentLabel->setText(percentText(*fraction));
    }
    m_phaseLabel->setText(progress.text());
    const std::optional<RecordingProgressChecklist> &checklist = progress.checklist();
    m_stepLabel->setVisible(bool(checklist));
    if (checklist)
        m_stepLabel->setText(translated("Step %1 of %2").arg(checklist->currentIndex).arg(checklist->totalCount));
    m_detailLabel->setVisible(bool(progress.detail()));
    setWrappedText(m_detailLabel, progress.detail().value_or(QString()));
    m_stepCard->setVisible(bool(checklist));
    // The rows are rebuilt only when the checklist differs. Doing it on each report would restart
    // the current step's pulse every time.
    if (checklist != m_shownChecklist) {
        m_shownChecklist = checklist;
        if (checklist)
            fillStepCard(*checklist);
    }
    setWrappedText(m_nameLabel, recording.displayName);
    // setWrappedText() asks for room for the whole name. Where that exceeds the label's maximum
    // height, the minimum is brought down to it, because in Qt a larger minimum wins over the
    // maximum.
    m_nameLabel->setMinimumHeight(std::min(m_nameLabel->minimumHeight(), m_nameLabel->maximumHeight()));
    m_progressPanel->show();
    // Only on the change into progress, when the button that had the focus may just have gone.
    // Later reports leave the focus where the user put it.
    if (!wasShowingProgress && hadFocus)
        m_cancelButton->setFocus();
}

void RecordingProcessingDetailView::fillStepCard(const RecordingProgressChecklist &checklist)
{
    // takeAt() hands over the layout item but does not delete it or its widget, so both are
    // deleted here. The widgets go at once, so old rows are never shown beside the new ones. The
    // loop ends when the layout is empty and takeAt() returns null.
    while (QLayoutItem *item = m_stepRowsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString &step : checklist.completedSteps)
        m_stepRowsLayout->addWidget(
            new StepRow(QStringLiteral("checkmark.circle.fill"), step, BrevaneColor::success(), false, m_stepCard));
    m_stepRowsLayout->addWidget(new StepRow(QStringLiteral("arrow.triangle.2.circlepath"), checklist.currentStep,
                                            BrevaneColor::accent(), true, m_stepCard));
    for (const QString &step : checklist.upcomingSteps)
        m_stepRowsLayout->addWidget(
            new StepRow(QStringLiteral("circle"), step, BrevaneColor::inkFaint(), false, m_stepCard));
    m_noteLabel->setVisible(bool(checklist.note));
    setWrappedText(m_noteLabel, checklist.note.value_or(QString()));
}

void RecordingProcessingDetailView::showEmptyState(const Recording &recording, PaneState state)
{
    // State and name settle every text below, so with both unchanged the present widget can stay,
    // and its button keeps the focus. The pointer is checked as well because m_paneState starts as
    // notTranscribedYet before any empty state exists.
    if (m_emptyState && state == m_paneState && recording.displayName == m_shownName)
        return;
    m_paneState = state;
    m_shownName = recording.displayName;
    // Forgotten so that the next run fills the step card again, even with an equal checklist, and
    // stepRows() is empty meanwhile.
    m_shownChecklist.reset();
    m_progressPanel->hide();

    QString icon;
    QString title;
    // Fits the failed, cancelled and not yet transcribed states. Only interrupted replaces it, as
    // that comes from an override and not from the stored status.
    QString message = notStartedMessage(recording);
    QString action = translated("Retry Transcription");
    switch (state) {
    case PaneState::interrupted:
        icon = QStringLiteral("exclamationmark.triangle");
        title = translated("Interrupted");
        message = interruptedMessage(recording);
        break;
    case PaneState::failed:
        icon = QStringLiteral("xmark.octagon");
        title = translated("Transcription Failed");
        break;
    case PaneState::cancelled:
        icon = QStringLiteral("slash.circle");
        title = translated("Transcription Cancelled");
        break;
    case PaneState::notTranscribedYet:
    // refresh() sends progress to showProgress(), so this label only completes the switch.
    case PaneState::progress:
        icon = QStringLiteral("hourglass");
        title = translated("Not Transcribed Yet");
        action = translated("Start Transcription");
        break;
    }
    // The button that had the keyboard goes: its successor takes it, so the keyboard is not left nowhere.
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    if (m_emptyState) {
        m_emptyState->hide();
        m_emptyState->deleteLater();
    }
    m_emptyState = new BrevaneEmptyState(
        icon, title, message, action,
        [this] {
            // Looked up at the click, not captured when the button was made: name or status may
            // have changed since. If the recording is gone, the click does nothing.
            if (const std::optional<Recording> current = m_window.recording(m_recordingId))
                m_window.requestFirstTranscription(*current);
        },
        this);
    layout()->addWidget(m_emptyState);
    if (hadFocus && m_emptyState->actionButton())
        m_emptyState->actionButton()->setFocus();
}
