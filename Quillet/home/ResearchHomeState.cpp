/*
 * Works out what Research Home says and offers, and carries out its presses. The project data
 * comes either from a live Navigator or from a fixed set of inputs, and title, studyFrame,
 * recordings and stats hide which one, so the texts and decisions below are computed afresh from
 * those four on every call. With a Navigator, its signals are passed on as changed, and statistics
 * that repeat the last ones are dropped on the way. The actions go back to the Navigator and do
 * nothing without one.
 */
#include "ResearchHomeState.h"

#include "app/Navigator.h"
#include "design/CountLabel.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Looks the text up in the "ResearchHome" context, which the row delegates use as well. Text
// without a translation comes back unchanged.
QString translated(const char *text)
{
    return QCoreApplication::translate("ResearchHome", text);
}

} // namespace

ResearchHomeState::ResearchHomeState(Navigator &window, QObject *parent)
    : QObject(parent)
    , m_window(&window)
{
    connect(m_window, &Navigator::projectTitleChanged, this, &ResearchHomeState::changed);
    connect(m_window, &Navigator::studyFrameChanged, this, &ResearchHomeState::changed);
    connect(m_window, &Navigator::recordingsChanged, this, &ResearchHomeState::changed);
    // Unlike the three signals above, this one passes through a filter, because it can arrive with
    // nothing new.
    connect(m_window, &Navigator::dashboardStatsChanged, this, &ResearchHomeState::takeStats);
    // The window's statistics stay empty until its first computation comes back, and one is always under way
    // when this screen is chosen; a study whose real statistics are all empty waits for that one.
    m_shownStats = m_window->dashboardStats();
    m_hasStats = m_shownStats != ProjectDashboardStats::empty();
}

void ResearchHomeState::takeStats()
{
    // Each visit reads the statistics again; most often nothing changed meanwhile.
    if (m_hasStats && m_window->dashboardStats() == m_shownStats)
        return;
    // If the constructor saw empty statistics, m_hasStats is still false, so the first signal
    // passes even when the result is empty again; later equal ones are dropped. Both members are
    // set before the emit, so a slot that causes another call here meets the new values.
    m_hasStats = true;
    m_shownStats = m_window->dashboardStats();
    emit changed();
}

// Leaves m_window to its member default. The accessors below read m_inputs only while that pointer
// is null.
ResearchHomeState::ResearchHomeState(Inputs inputs, QObject *parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
{ }

QString ResearchHomeState::title() const
{
    return m_window ? m_window->projectTitle() : m_inputs.title;
}

// The result refers into the window or into m_inputs, so it should not be kept across a change.
// The window's accessor must return a reference as well: a value would turn the conditional into a
// temporary and leave this reference dangling.
const StudyFrame &ResearchHomeState::studyFrame() const
{
    return m_window ? m_window->studyFrame() : m_inputs.studyFrame;
}

const QList<Recording> &ResearchHomeState::recordings() const
{
    return m_window ? m_window->recordings() : m_inputs.recordings;
}

const ProjectDashboardStats &ResearchHomeState::stats() const
{
    return m_window ? m_window->dashboardStats() : m_inputs.stats;
}

// The tests run in the order of the research work, and the first unmet one wins. With three
// recordings of which two are transcribed, the answer is continueTranscription, however many codes
// or findings exist. With no recordings 0 < 0 is false, so the choice falls to the study frame and
// the counts.
ResearchHomeState::NextStep ResearchHomeState::nextStep(const QList<Recording> &recordings, const StudyFrame &frame,
                                                        const ProjectDashboardStats &stats)
{
    const auto transcribed = std::count_if(recordings.cbegin(), recordings.cend(), [](const Recording &recording) {
        return recording.status == RecordingStatus::transcribed;
    });
    if (transcribed < recordings.size())
        return NextStep::continueTranscription;
    if (frame.isEmpty())
        return NextStep::defineStudyFrame;
    if (stats.codeCount == 0)
        return NextStep::buildCodebook;
    if (stats.acceptedQuoteCount == 0)
        return NextStep::codeFirstExcerpt;
    if (stats.findingCount == 0)
        return NextStep::writeFirstFinding;
    if (stats.memoCount == 0)
        return NextStep::captureMemo;
    return NextStep::reviewFindings;
}

ResearchHomeState::NextStep ResearchHomeState::nextStep() const
{
    return nextStep(recordings(), studyFrame(), stats());
}

QString ResearchHomeState::titleOf(NextStep step)
{
    switch (step) {
    case NextStep::continueTranscription:
        return translated("Continue transcription");
    case NextStep::defineStudyFrame:
        return translated("Define Study Frame");
    case NextStep::buildCodebook:
        return translated("Build your codebook");
    case NextStep::codeFirstExcerpt:
        return translated("Code a first excerpt");
    case NextStep::writeFirstFinding:
        return translated("Write your first finding");
    case NextStep::captureMemo:
        return translated("Capture an analytic memo");
    // Shares the return after the switch. With each step listed and no default, compilers can warn
    // when a new step lacks a case, and the function still returns a text for a value outside the
    // enum.
    case NextStep::reviewFindings:
        break;
    }
    return translated("Review your findings");
}

QString ResearchHomeState::detailOf(NextStep step)
{
    switch (step) {
    case NextStep::continueTranscription:
        return translated(
            "Your interview material is in place. Finish the transcript before you begin interpretation.");
    case NextStep::defineStudyFrame:
        return translated("Your transcripts are ready. Set the question and material boundary that should orient the "
                          "first pass of analysis.");
    case NextStep::buildCodebook:
        return translated("The corpus is ready. Define a small working codebook to give recurring patterns a name.");
    case NextStep::codeFirstExcerpt:
        return translated("Your codebook is ready. Mark the exact passages that matter, rather than coding whole "
                          "interviews at once.");
    case NextStep::writeFirstFinding:
        return translated(
            "You have coded material. Turn the strongest excerpts into a claim you can inspect and defend.");
    case NextStep::captureMemo:
        return translated("Your first finding is in place. Capture the reasoning, tension, or next question that "
                          "should travel with it.");
    case NextStep::reviewFindings:
        break;
    }
    return translated("Your research is moving from coded material toward evidence-backed interpretation.");
}

QString ResearchHomeState::iconOf(NextStep step)
{
    switch (step) {
    case NextStep::continueTranscription:
        return QStringLiteral("waveform");
    case NextStep::defineStudyFrame:
        return QStringLiteral("scope");
    case NextStep::buildCodebook:
        return QStringLiteral("tag");
    case NextStep::codeFirstExcerpt:
        return QStringLiteral("quote.bubble");
    case NextStep::captureMemo:
        return QStringLiteral("square.and.pencil");
    // These two steps share an icon, as they share a destination in advanceResearch.
    case NextStep::writeFirstFinding:
    case NextStep::reviewFindings:
        break;
    }
    return QStringLiteral("text.quote");
}

void ResearchHomeState::advanceResearch()
{
    // Finds the first recording, in list order, whose transcribed state equals the argument. For a
    // list of transcribed, untranscribed, transcribed, false gives the second and true gives the
    // first.
    const auto firstRecording = [this](bool transcribed) -> std::optional<QUuid> {
        for (const Recording &recording : recordings()) {
            if ((recording.status == RecordingStatus::transcribed) == transcribed)
                return recording.id;
        }
        return std::nullopt;
    };
    switch (nextStep()) {
    case NextStep::continueTranscription:
        // This step is chosen only when some recording is not transcribed, so the search finds
        // one.
        if (const std::optional<QUuid> id = firstRecording(false))
            selectRecording(*id);
        return;
    case NextStep::defineStudyFrame:
        editStudyFrame();
        return;
    case NextStep::buildCodebook:
        openCodebook();
        return;
    case NextStep::codeFirstExcerpt:
        // The step can also be reached with no recordings at all; the search then comes back empty
        // and the press does nothing.
        if (const std::optional<QUuid> id = firstRecording(true))
            selectRecording(*id);
        return;
    case NextStep::captureMemo:
        openMemos();
        return;
    case NextStep::writeFirstFinding:
    case NextStep::reviewFindings:
        openFindings();
        return;
    }
}

int ResearchHomeState::transcribedCount() const
{
    return int(std::count_if(recordings().cbegin(), recordings().cend(), [](const Recording &recording) {
        return recording.status == RecordingStatus::transcribed;
    }));
}

int ResearchHomeState::startedStageCount() const
{
    // Each condition adds 1, independently of the others, for a result from 0 to 4. Two
    // recordings, one of them transcribed, no accepted quotes and one finding give 1 + 1 + 0 + 1 =
    // 3. The same four conditions end the cards in stageCards, so they must change together.
    return int(!recordings().isEmpty()) + int(transcribedCount() > 0) + int(stats().acceptedQuoteCount > 0)
        + int(stats().findingCount > 0);
}

QList<ResearchHomeState::StageCard> ResearchHomeState::stageCards() const
{
    const int recordingCount = int(recordings().size());
    return {
        { QStringLiteral("01"), QStringLiteral("waveform"), translated("Material"),
          countLabel(recordingCount, translated("interview")), recordingCount != 0 },
        { QStringLiteral("02"), QStringLiteral("text.bubble"), translated("Transcript"),
          translated("%1 ready").arg(transcribedCount()), transcribedCount() > 0 },
        { QStringLiteral("03"), QStringLiteral("tag"), translated("Coding"),
          countLabel(stats().acceptedQuoteCount, translated("excerpt")), stats().acceptedQuoteCount > 0 },
        { QStringLiteral("04"), QStringLiteral("text.quote"), translated("Findings"),
          countLabel(stats().findingCount, translated("claim")), stats().findingCount > 0 },
    };
}

QString ResearchHomeState::studyFrameTitle() const
{
    return studyFrame().isEmpty() ? translated("Give this corpus a question to work against.")
                                  : translated("The question holding this reading together.");
}

bool ResearchHomeState::offersDefineStudyFrame() const
{
    // With both conditions true, nextStep is continueTranscription, so the frame is not yet the
    // main step. Once every recording is transcribed, an empty frame becomes the next step itself
    // and this extra offer goes away.
    return studyFrame().isEmpty() && transcribedCount() < recordings().size();
}

QString ResearchHomeState::inquiryTitle() const
{
    return stats().researchQuestionPulses.isEmpty()
        ? translated("Keep multiple questions distinct as the material grows.")
        : translated("The questions currently carrying your findings.");
}

QString ResearchHomeState::crossCuttingText() const
{
    const int count = stats().crossCuttingFindingCount;
    // An empty string means there is nothing to say about cross-cutting findings.
    if (count < 1)
        return {};
    return count == 1 ? translated("1 cross-cutting finding remains visible outside these threads.")
                      : translated("%1 cross-cutting findings remain visible outside these threads.").arg(count);
}

QString ResearchHomeState::questionCountsLine(const ResearchQuestionPulse &pulse)
{
    return countLabel(pulse.findingCount, translated("finding")) + QStringLiteral(" \u00b7 ")
        + countLabel(pulse.evidenceCount, translated("linked excerpt"));
}

// The first pulse in the statistics' order, or null when there is none. The pointer leads into the
// statistics' own list, so it must not outlive a change of them.
const FindingPulse *ResearchHomeState::topPulse() const
{
    return stats().findingPulses.isEmpty() ? nullptr : &stats().findingPulses.first();
}

QString ResearchHomeState::pulseHeadline() const
{
    if (const FindingPulse *top = topPulse())
        return top->title;
    if (stats().acceptedQuoteCount != 0)
        return translated("Your coded material is ready for a first research claim.");
    return translated("No evidence trail is ready to inspect yet.");
}

QString ResearchHomeState::pulseIcon() const
{
    const FindingPulse *top = topPulse();
    if (!top)
        return QStringLiteral("scope");
    if (top->evidenceCount() == 0)
        return QStringLiteral("circle.dashed");
    if (top->complicationCount != 0)
        return QStringLiteral("circle.lefthalf.filled");
    return QStringLiteral("arrow.triangle.branch");
}

ResearchHomeState::Tint ResearchHomeState::pulseTint() const
{
    const FindingPulse *top = topPulse();
    // The status counts here but not in pulseIcon: a claim marked as needing evidence keeps the
    // accent tint even with complications.
    if (!top || top->evidenceCount() == 0 || top->status == Finding::Status::needsMoreEvidence)
        return Tint::accent;
    if (top->complicationCount != 0)
        return Tint::success;
    // What remains is a claim with evidence but no complicating excerpt. Four supporting excerpts
    // and no complication give danger; one complication turns that into success, matching
    // pulseDetail, which asks for a case that challenges the claim.
    return Tint::danger;
}

QString ResearchHomeState::pulseDetail() const
{
    const FindingPulse *top = topPulse();
    if (!top && stats().acceptedQuoteCount == 0)
        return translated("Once you accept exact coded excerpts, Research Home will surface the first claim that "
                          "needs attention.");
    // From here on top is dereferenced, so the null case has to leave first.
    if (!top)
        return translated("Write a researcher-authored Finding, then use this surface to notice its support, "
                          "qualifications, and case coverage.");
    if (top->evidenceCount() == 0)
        return translated("This claim has no linked excerpt yet. Treat it as a working proposition and attach the "
                          "exact material that prompted it.");
    if (top->status == Finding::Status::needsMoreEvidence)
        return translated("You marked this claim as needing evidence. The current material reaches %1; use "
                          "comparison to make the next search deliberate.")
            .arg(countLabel(top->recordingCount, translated("case")));
    if (top->complicationCount == 0)
        return translated("The current reading has no complicating excerpt. Look for a case that limits, "
                          "challenges, or changes the shape of this claim before settling it.");
    // With five recordings, a claim reaching all five gets this text, and one reaching three gets
    // "3 of 5 cases" below. The >= also takes in a count above the list's size, which statistics
    // older than the list could give.
    if (top->recordingCount >= recordings().size())
        return translated("This claim now includes both supporting and complicating material across the current "
                          "case set. Preserve the tension in your next memo.");
    return translated("This reading currently hears %1 of %2 cases. The remaining cases are open invitations to "
                      "look, not evidence of absence.")
        .arg(top->recordingCount)
        .arg(recordings().size());
}

ResearchHomeState::PulseActions ResearchHomeState::pulseActions() const
{
    if (topPulse())
        return PulseActions::openOrCompare;
    // Findings can exist without a pulse to show; then neither opening nor writing is offered.
    // Writing is offered only at a finding count of zero.
    return stats().findingCount > 0 ? PulseActions::none : PulseActions::writeFinding;
}

bool ResearchHomeState::comparisonEnabled() const
{
    return recordings().size() >= 2;
}

bool ResearchHomeState::writeFindingEnabled() const
{
    return stats().acceptedQuoteCount != 0;
}

QString ResearchHomeState::caseContextValue() const
{
    return QStringLiteral("%1/%2").arg(stats().profileCount).arg(recordings().size());
}

QString ResearchHomeState::caseContextDetail() const
{
    const qsizetype cases = recordings().size();
    // Without the first test, an empty project would count as fully profiled, since 0 equals 0.
    // Three profiles for three recordings read "interviews profiled"; two for three use the other
    // wording.
    return cases > 0 && cases == stats().profileCount ? translated("interviews profiled")
                                                      : translated("interviews have case context");
}

bool ResearchHomeState::offersReviewProfiles() const
{
    return !recordings().isEmpty();
}

QString ResearchHomeState::memoDetail() const
{
    if (!stats().latestMemo)
        return translated("no memo recorded yet");
    const QString &memoTitle = stats().latestMemo->title;
    // The title is put in by the only arg call, so a "%1" inside a memo's title stays as written.
    return translated("latest: %1").arg(memoTitle.isEmpty() ? translated("Untitled memo") : memoTitle);
}

QString ResearchHomeState::evidencePositionText() const
{
    const int findings = stats().findingCount;
    // Accepted excerpts change the wording only while there are no findings; from the first
    // finding on, its count decides.
    if (findings == 0 && stats().acceptedQuoteCount != 0)
        return translated("Your coded excerpts are ready to become a defensible research claim.");
    if (findings == 0)
        return translated("No evidence-backed claims yet. Coding creates the material for your first finding.");
    return findings == 1 ? translated("1 active claim is anchored in exact interview excerpts.")
                         : translated("%1 active claims are anchored in exact interview excerpts.").arg(findings);
}

QString ResearchHomeState::evidenceButtonTitle() const
{
    return stats().findingCount > 0 ? translated("Review Findings") : translated("Write a Finding");
}

QString ResearchHomeState::corpusSentence() const
{
    return translated("%1 transcript segments across %2.")
        .arg(stats().segmentCount)
        .arg(countLabel(int(recordings().size()), translated("recording")));
}

QString ResearchHomeState::corpusCounts() const
{
    return countLabel(stats().codeCount, translated("code")) + QStringLiteral(" \u00b7 ")
        + countLabel(stats().acceptedQuoteCount, translated("accepted excerpt"));
}

bool ResearchHomeState::exportsEnabled() const
{
    return stats().acceptedQuoteCount != 0;
}

QList<Recording> ResearchHomeState::recentRecordings() const
{
    // Sorts a copy, so the project's own order stays as it is. The sort is stable: recordings with
    // equal times keep their order, and the list does not shuffle between rebuilds.
    QList<Recording> recent = recordings();
    std::stable_sort(recent.begin(), recent.end(),
                     [](const Recording &left, const Recording &right) { return left.updatedAt > right.updatedAt; });
    // The test matters because resize would pad a shorter list with default-constructed
    // recordings.
    if (recent.size() > 5)
        recent.resize(5);
    return recent;
}

QString ResearchHomeState::shortDuration(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return translated("unknown length");
    // Past any real recording the count no longer fits; the longest label stands in rather than overflowing.
    const double rounded = std::round(seconds);
    // Converting a double beyond the range of qint64 is undefined. The limit sits a little below
    // 2^63, about 9.22e18, so every value that reaches the cast fits.
    const qint64 whole = rounded >= 9.2e18 ? std::numeric_limits<qint64>::max() : qint64(rounded);
    // Minutes are rounded down, but anything under a minute shows as 1m: 20 seconds give 1m, 754
    // give 12m and 3725 give 1h 2m. As seconds are rounded first, 3599.6 becomes 3600 and shows 1h
    // 0m.
    if (whole < 3600)
        return QStringLiteral("%1m").arg(whole < 60 ? 1 : whole / 60);
    return QStringLiteral("%1h %2m").arg(whole / 3600).arg((whole / 60) % 60);
}

// This and the actions below need a window; on a state built from fixed inputs they do nothing, so
// a press is harmless there.
void ResearchHomeState::editStudyFrame()
{
    if (m_window)
        m_window->setEditingStudyFrame(true);
}

void ResearchHomeState::openResearchQuestions()
{
    if (m_window)
        m_window->setSelection(ProjectSidebarItem::researchQuestions());
}

void ResearchHomeState::openCodebook()
{
    if (m_window)
        m_window->setSelection(ProjectSidebarItem::codebook());
}

void ResearchHomeState::openFindings()
{
    if (m_window)
        m_window->setSelection(ProjectSidebarItem::findings());
}

// Names one finding, whereas openFindings selects the findings screen as a whole.
void ResearchHomeState::openFinding(const QUuid &findingId)
{
    if (m_window)
        m_window->openFinding(findingId);
}

void ResearchHomeState::openProfiles()
{
    if (m_window)
        m_window->setSelection(ProjectSidebarItem::interviewProfiles());
}

void ResearchHomeState::openComparison()
{
    if (m_window)
        m_window->setSelection(ProjectSidebarItem::caseComparison());
}

void ResearchHomeState::openMemos()
{
    if (m_window)
        m_window->setSelection(ProjectSidebarItem::researchMemos());
}

void ResearchHomeState::openExports()
{
    if (m_window)
        m_window->setSelection(ProjectSidebarItem::exports());
}

// Hands the id to openRecording instead of setting a sidebar selection itself. advanceResearch
// also ends here for its two recording steps.
void ResearchHomeState::selectRecording(const QUuid &recordingId)
{
    if (m_window)
        m_window->openRecording(recordingId);
}
