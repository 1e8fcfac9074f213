/*
 * Pins the rules and wording of the research home without drawing it. Most tests build the state
 * from a snapshot of title, study frame, recordings and statistics, so each rule can be tried with
 * numbers chosen for it. The navigation tests at the end bind the state to a project window
 * instead and check that acting on the next step moves that window. The texts are compared
 * literally, so a change of wording has to be made here too.
 */
#include "Quillet/StudyFixture.h"

#include <home/ResearchHomeState.h>

#include <cmath>
#include <limits>

namespace {

using NextStep = ResearchHomeState::NextStep;
using Tint = ResearchHomeState::Tint;

// An in-memory recording with a fresh id. The minutes count from a fixed 09:00 UTC, so 7 gives
// 09:07 and the order by time does not depend on the clock of the machine.
Recording recording(RecordingStatus status, int updatedMinute = 0, const QString &name = QStringLiteral("Interview"))
{
    Recording made;
    made.id = QUuid::createUuid();
    made.displayName = name;
    made.status = status;
    made.updatedAt = QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC).addSecs(60 * updatedMinute);
    return made;
}

// Sets the four counts that the next-step rules are tried with; everything else keeps its default,
// including an empty list of finding pulses.
ProjectDashboardStats counts(int codes, int accepted, int findings, int memos)
{
    ProjectDashboardStats stats;
    stats.codeCount = codes;
    stats.acceptedQuoteCount = accepted;
    stats.findingCount = findings;
    stats.memoCount = memos;
    return stats;
}

// One filled field is enough for the study frame to count as defined.
const StudyFrame framed { QStringLiteral("How is care handed over?"), QString(), QString() };

// The rules are tried in order: unfinished transcription, the frame, codes, excerpts, findings,
// memos, then review. The cancelled row shows the order at work, because its frame is empty too
// and transcription still wins. Without any recording there is nothing to transcribe, so the frame
// comes first.
TEST(ResearchHomeRules, TheFirstNextStepRuleThatHoldsWins)
{
    using Status = RecordingStatus;
    // The last number counts the stages begun: a recording exists, one is transcribed, an excerpt
    // is accepted, a finding exists. The failed row gets 3 because only the transcript is missing.
    // Codes without an excerpt add nothing, so that row stays at 2, and neither the frame nor the
    // memos change the number.
    const struct
    {
        const char *name;
        QList<Status> recordings;
        StudyFrame frame;
        ProjectDashboardStats stats;
        NextStep step;
        int stages;
    } cases[] = {
        { "no recording at all", {}, {}, counts(0, 0, 0, 0), NextStep::defineStudyFrame, 0 },
        { "one still imported",
          { Status::transcribed, Status::imported },
          framed,
          counts(3, 3, 3, 3),
          NextStep::continueTranscription,
          4 },
        { "a failed run holds", { Status::failed }, framed, counts(3, 3, 3, 3), NextStep::continueTranscription, 3 },
        { "a cancelled run holds", { Status::cancelled }, {}, counts(0, 0, 0, 0), NextStep::continueTranscription, 1 },
        { "a frame of blanks",
          { Status::transcribed },
          { QStringLiteral("  \n"), QStringLiteral("\t"), {} },
          counts(3, 3, 3, 3),
          NextStep::defineStudyFrame,
          4 },
        { "no code", { Status::transcribed }, framed, counts(0, 0, 0, 0), NextStep::buildCodebook, 2 },
        { "codes, no excerpt", { Status::transcribed }, framed, counts(2, 0, 0, 0), NextStep::codeFirstExcerpt, 2 },
        { "memos but no finding", { Status::transcribed }, framed, counts(2, 5, 0, 2), NextStep::writeFirstFinding, 3 },
        { "a finding, no memo", { Status::transcribed }, framed, counts(2, 5, 1, 0), NextStep::captureMemo, 4 },
        { "every stage", { Status::transcribed }, framed, counts(2, 5, 1, 1), NextStep::reviewFindings, 4 },
        // Findings count as begun whatever came before them.
        { "findings before transcripts",
          { Status::imported },
          framed,
          counts(0, 0, 2, 0),
          NextStep::continueTranscription,
          2 },
    };
    for (const auto &row : cases) {
        // Adds the row's name to failure messages, since the expectations below are the same lines
        // for each row.
        SCOPED_TRACE(row.name);
        QList<Recording> recordings;
        for (const Status status : row.recordings)
            recordings.append(recording(status));
        const ResearchHomeState home({ QStringLiteral("Study"), row.frame, recordings, row.stats });
        EXPECT_EQ(home.nextStep(), row.step);
        EXPECT_EQ(home.startedStageCount(), row.stages);
    }
    EXPECT_EQ(ResearchHomeState::titleOf(NextStep::codeFirstExcerpt), QStringLiteral("Code a first excerpt"));
    EXPECT_EQ(ResearchHomeState::iconOf(NextStep::writeFirstFinding),
              ResearchHomeState::iconOf(NextStep::reviewFindings));
}

// Interviews, excerpts and claims follow their number, zero taking the plural, while "ready" reads
// the same for 1 and 5. A card is ready as soon as its own count is above zero.
TEST(ResearchHomeRules, StageCardsCountWithoutPluralisingReady)
{
    const ResearchHomeState one({ {}, framed, { recording(RecordingStatus::transcribed) }, counts(1, 1, 0, 0) });
    const QList<ResearchHomeState::StageCard> cards = one.stageCards();
    ASSERT_EQ(cards.size(), 4);
    EXPECT_EQ(cards[0].value, QStringLiteral("1 interview"));
    EXPECT_EQ(cards[1].value, QStringLiteral("1 ready"));
    EXPECT_EQ(cards[2].value, QStringLiteral("1 excerpt"));
    EXPECT_EQ(cards[3].value, QStringLiteral("0 claims"));
    EXPECT_FALSE(cards[3].isReady);
    EXPECT_TRUE(cards[2].isReady);

    QList<Recording> five;
    for (int index = 0; index < 5; ++index)
        five.append(recording(RecordingStatus::transcribed));
    EXPECT_EQ(ResearchHomeState({ {}, framed, five, {} }).stageCards()[1].value, QStringLiteral("5 ready"));
    const ResearchHomeState none({ {}, {}, {}, {} });
    EXPECT_EQ(none.stageCards()[0].value, QStringLiteral("0 interviews"));
    EXPECT_FALSE(none.stageCards()[0].isReady);
}

// A linked finding with a fixed title. Context links stay at their default, and reached is the
// number of recordings behind the evidence.
FindingPulse topPulse(Finding::Status status, int support, int complication, int reached)
{
    FindingPulse pulse;
    pulse.id = QUuid::createUuid();
    pulse.title = QStringLiteral("Lists travel");
    pulse.status = status;
    pulse.supportCount = support;
    pulse.complicationCount = complication;
    pulse.recordingCount = reached;
    return pulse;
}

// Covers the card that speaks about the most urgent finding, or invites the first one when there
// is none.
TEST(ResearchHomeRules, ThePulseReadsTheFindingThatNeedsAttentionFirst)
{
    using Status = Finding::Status;
    // Without a finding, the accepted excerpts choose the headline. With one, the links choose the
    // icon: none, support alone, or support with a complication. The status of needing evidence
    // keeps the accent tint whatever is linked, while a developing claim turns from danger to
    // success once a complication is present. Reaching 3 of 5 recordings names the gap, and 5 of 5
    // drops it.
    const struct
    {
        const char *name;
        std::optional<FindingPulse> top;
        int accepted;
        int findings;
        int recordings;
        const char *headline;
        const char *icon;
        Tint tint;
        const char *detailStart;
        ResearchHomeState::PulseActions actions;
    } cases[] = {
        { "empty study", std::nullopt, 0, 0, 1, "No evidence trail is ready to inspect yet.", "scope", Tint::accent,
          "Once you accept exact coded excerpts", ResearchHomeState::PulseActions::writeFinding },
        { "coded, no finding", std::nullopt, 3, 0, 1, "Your coded material is ready for a first research claim.",
          "scope", Tint::accent, "Write a researcher-authored Finding", ResearchHomeState::PulseActions::writeFinding },
        { "needs evidence, none linked", topPulse(Status::needsMoreEvidence, 0, 0, 0), 3, 1, 2, "Lists travel",
          "circle.dashed", Tint::accent, "This claim has no linked excerpt yet.",
          ResearchHomeState::PulseActions::openOrCompare },
        { "needs evidence, one case", topPulse(Status::needsMoreEvidence, 1, 0, 1), 3, 1, 2, "Lists travel",
          "arrow.triangle.branch", Tint::accent,
          "You marked this claim as needing evidence. The current material reaches 1 case; use",
          ResearchHomeState::PulseActions::openOrCompare },
        { "needs evidence with tension", topPulse(Status::needsMoreEvidence, 1, 1, 2), 3, 1, 2, "Lists travel",
          "circle.lefthalf.filled", Tint::accent,
          "You marked this claim as needing evidence. The current material "
          "reaches 2 cases;",
          ResearchHomeState::PulseActions::openOrCompare },
        { "support only", topPulse(Status::developing, 2, 0, 1), 3, 1, 2, "Lists travel", "arrow.triangle.branch",
          Tint::danger, "The current reading has no complicating excerpt.",
          ResearchHomeState::PulseActions::openOrCompare },
        { "tension in 3 of 5", topPulse(Status::developing, 2, 1, 3), 3, 1, 5, "Lists travel", "circle.lefthalf.filled",
          Tint::success, "This reading currently hears 3 of 5 cases.", ResearchHomeState::PulseActions::openOrCompare },
        { "tension in all 5", topPulse(Status::developing, 2, 1, 5), 3, 1, 5, "Lists travel", "circle.lefthalf.filled",
          Tint::success, "This claim now includes both supporting and complicating",
          ResearchHomeState::PulseActions::openOrCompare },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        ProjectDashboardStats stats = counts(1, row.accepted, row.findings, 0);
        // The card reads the front of the list, which is sorted by urgency elsewhere, so a single
        // pulse is enough here.
        if (row.top)
            stats.findingPulses.append(*row.top);
        QList<Recording> recordings;
        for (int index = 0; index < row.recordings; ++index)
            recordings.append(recording(RecordingStatus::transcribed));
        const ResearchHomeState home({ {}, framed, recordings, stats });
        EXPECT_EQ(home.pulseHeadline(), QString::fromUtf8(row.headline));
        EXPECT_EQ(home.pulseIcon(), QString::fromUtf8(row.icon));
        EXPECT_EQ(home.pulseTint(), row.tint);
        // Compares just the beginning, so the rest of the longer sentence can change without
        // touching the table.
        EXPECT_TRUE(home.pulseDetail().startsWith(QString::fromUtf8(row.detailStart)))
            << home.pulseDetail().toStdString();
        EXPECT_EQ(home.pulseActions(), row.actions);
        // Writing a finding depends on accepted excerpts alone and comparing on two or more
        // recordings, whatever finding the card shows.
        EXPECT_EQ(home.writeFindingEnabled(), row.accepted != 0);
        EXPECT_EQ(home.comparisonEnabled(), row.recordings >= 2);
    }
}

// Goes through the sentences at one, at several and at zero, where the verb has to change along
// with the noun: "claim is" against "claims are", "finding remains" against "findings remain".
TEST(ResearchHomeRules, CardSentencesCountAndPluraliseAtTheEdges)
{
    ProjectDashboardStats stats = counts(1, 1, 1, 0);
    stats.segmentCount = 212;
    stats.profileCount = 1;
    stats.crossCuttingFindingCount = 1;
    const ResearchHomeState one({ {}, framed, { recording(RecordingStatus::transcribed) }, stats });
    EXPECT_EQ(one.corpusSentence(), QStringLiteral("212 transcript segments across 1 recording."));
    EXPECT_EQ(one.corpusCounts(), QStringLiteral("1 code \u00b7 1 accepted excerpt"));
    EXPECT_EQ(one.evidencePositionText(), QStringLiteral("1 active claim is anchored in exact interview excerpts."));
    EXPECT_EQ(one.crossCuttingText(), QStringLiteral("1 cross-cutting finding remains visible outside these threads."));
    // Profiles over recordings. The line below it reads differently for the complete 1 of 1 and
    // for the 4 of 5 further down.
    EXPECT_EQ(one.caseContextValue(), QStringLiteral("1/1"));
    EXPECT_EQ(one.caseContextDetail(), QStringLiteral("interviews profiled"));
    EXPECT_EQ(one.memoDetail(), QStringLiteral("no memo recorded yet"));

    stats = counts(0, 0, 3, 1);
    stats.crossCuttingFindingCount = 2;
    stats.profileCount = 4;
    // The memo has an empty title, so the card must fall back to "Untitled memo" instead of ending
    // after the colon.
    stats.latestMemo = MemoPulse { QUuid::createUuid(), QString(), ResearchMemo::Kind::reflexive, {} };
    QList<Recording> five;
    for (int index = 0; index < 5; ++index)
        five.append(recording(RecordingStatus::transcribed));
    const ResearchHomeState three({ {}, {}, five, stats });
    EXPECT_EQ(three.evidencePositionText(),
              QStringLiteral("3 active claims are anchored in exact interview excerpts."));
    EXPECT_EQ(three.crossCuttingText(),
              QStringLiteral("2 cross-cutting findings remain visible outside these threads."));
    EXPECT_EQ(three.caseContextValue(), QStringLiteral("4/5"));
    EXPECT_EQ(three.caseContextDetail(), QStringLiteral("interviews have case context"));
    EXPECT_EQ(three.memoDetail(), QStringLiteral("latest: Untitled memo"));
    // Five transcribed interviews, three findings and a memo do not enable exports here; the study
    // has neither a code nor an accepted excerpt.
    EXPECT_FALSE(three.exportsEnabled());
    // The frame is empty but every interview is transcribed: the next step leads there, the card offers nothing.
    EXPECT_FALSE(three.offersDefineStudyFrame());
    EXPECT_TRUE(ResearchHomeState({ {}, {}, { recording(RecordingStatus::imported) }, {} }).offersDefineStudyFrame());

    // Four accepted excerpts without a finding give the invitation in place of a count, and no
    // cross-cutting finding gives an empty text instead of a sentence about zero.
    const ResearchHomeState coded({ {}, {}, {}, counts(1, 4, 0, 0) });
    EXPECT_EQ(coded.evidencePositionText(),
              QStringLiteral("Your coded excerpts are ready to become a defensible research claim."));
    EXPECT_EQ(coded.crossCuttingText(), QString());

    // The two counts in the line choose singular or plural separately, hence 2 beside 1.
    ResearchQuestionPulse question;
    question.findingCount = 2;
    question.evidenceCount = 1;
    EXPECT_EQ(ResearchHomeState::questionCountsLine(question), QStringLiteral("2 findings \u00b7 1 linked excerpt"));
}

// Sorted by latest change and cut to five: of the minutes 9, 7, 7, 5, 3, 2 and 1 the last two fall
// away. Recordings changed at the same minute keep the order they came in.
TEST(ResearchHomeRules, RecentRecordingsAreTheFiveLatestWithStableTies)
{
    QList<Recording> recordings;
    for (int minute : { 3, 7, 1, 7, 9, 2, 5 })
        recordings.append(recording(RecordingStatus::transcribed, minute, QStringLiteral("m%1").arg(minute)));
    // Index 3 is the second recording of minute 7; without its own name a swap of the two could
    // not be noticed.
    recordings[3].displayName = QStringLiteral("m7 second");
    const ResearchHomeState home({ {}, framed, recordings, {} });
    QStringList names;
    for (const Recording &recent : home.recentRecordings())
        names.append(recent.displayName);
    EXPECT_EQ(names, (QStringList { "m9", "m7", "m7 second", "m5", "m3" }));
}

// Seconds are rounded first and then cut down to whole minutes. 3599.4 becomes 3599 and reads 59m,
// while 3599.5 becomes 3600 and reads 1h 0m; 119 is still 1m.
TEST(ResearchHomeRules, DurationLabelsRoundToWholeSeconds)
{
    // Zero, negative, NaN and infinite lengths are unknown, but a positive length below a minute
    // shows as 1m, even 0.4, which rounds to zero. The huge value must be limited before it
    // becomes an integer: the largest signed 64-bit number of seconds, divided by 3600, gives the
    // hours in the last row.
    const struct
    {
        double seconds;
        const char *label;
    } cases[] = {
        { 0, "unknown length" },
        { -3, "unknown length" },
        { std::nan(""), "unknown length" },
        { std::numeric_limits<double>::infinity(), "unknown length" },
        { 0.4, "1m" },
        { 59.5, "1m" },
        { 119, "1m" },
        { 3599.4, "59m" },
        { 3599.5, "1h 0m" },
        { 5430, "1h 30m" },
        { 7260, "2h 1m" },
        { 1e300, "2562047788015215h 30m" },
    };
    for (const auto &row : cases)
        EXPECT_EQ(ResearchHomeState::shortDuration(row.seconds), QString::fromUtf8(row.label)) << row.seconds;
}

// The project window's side: the button of the next step acts through it, on real packages at several stages.
class ResearchHomeNavigationTest : public QuilletTest::StudyFixture
{
};

// One study grows from an untranscribed recording to a finding, and after each change the same
// button has to lead somewhere else.
TEST_F(ResearchHomeNavigationTest, TheNextStepLeadsThroughTheWindowAsTheStudyGrows)
{
    const Recording done = addRecording(QStringLiteral("Ward"), RecordingStatus::transcribed, 1);
    const Recording waiting = addRecording(QStringLiteral("Clinic"), RecordingStatus::imported, 2);
    auto window = openWindow();
    // Bound to the window instead of a snapshot, so this one object gives a new next step as the
    // window's data changes.
    ResearchHomeState home(*window);
    EXPECT_EQ(home.nextStep(), NextStep::continueTranscription);
    // Opens Clinic, the recording that is still waiting, and passes over Ward, which is done.
    home.advanceResearch();
    EXPECT_EQ(window->selection(), ProjectSidebarItem::recording(waiting.id));

    session().deleteRecordingCascade(waiting.id);
    // The previous step moved the selection away. Going back to the research home and settling
    // lets the window take in the deletion before the next step is read.
    window->setSelection(ProjectSidebarItem::researchHome());
    settle();
    EXPECT_EQ(home.nextStep(), NextStep::defineStudyFrame);
    home.advanceResearch();
    EXPECT_TRUE(window->isEditingStudyFrame());
    window->setEditingStudyFrame(false);
    ASSERT_TRUE(window->saveStudyFrame(framed));

    // The sample interview brings codes and accepted excerpts: the next step is a first finding.
    seedSample();
    settle();
    EXPECT_EQ(home.nextStep(), NextStep::writeFirstFinding);
    EXPECT_GT(home.stats().acceptedQuoteCount, 0);
    home.advanceResearch();
    EXPECT_EQ(window->selection(), ProjectSidebarItem::findings());

    const Finding finding = addFinding(QStringLiteral("Lists travel"));
    window->setSelection(ProjectSidebarItem::researchHome());
    settle();
    // The study now has a finding but no memo. The stage count is already 4, since a memo is a
    // next step and not a stage.
    EXPECT_EQ(home.nextStep(), NextStep::captureMemo);
    EXPECT_EQ(home.startedStageCount(), 4);
    // Opening a finding does two things: it selects the findings screen and leaves the id there as
    // pending, so the screen knows which one to show.
    home.openFinding(finding.id);
    EXPECT_EQ(window->selection(), ProjectSidebarItem::findings());
    EXPECT_EQ(window->pendingFindingId(), finding.id);
    Q_UNUSED(done);
}

// A code without any excerpt and a defined frame leave coding as the next step. With two
// interviews to choose from, the button has to open Ward, the one added first.
TEST_F(ResearchHomeNavigationTest, CodingAFirstExcerptOpensTheFirstTranscribedInterview)
{
    const Recording first = addRecording(QStringLiteral("Ward"));
    addRecording(QStringLiteral("Clinic"));
    addCode();
    auto window = openWindow();
    ASSERT_TRUE(window->saveStudyFrame(framed));
    ResearchHomeState home(*window);
    EXPECT_EQ(home.nextStep(), NextStep::codeFirstExcerpt);
    home.advanceResearch();
    EXPECT_EQ(window->selection(), ProjectSidebarItem::recording(first.id));
}

} // namespace
