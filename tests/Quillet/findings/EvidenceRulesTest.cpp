// The pure rules of the findings screens: resolving links and options against the coding material, the lens, the
// map, the picker's brief and filter, and draft equality.
#include <app/JobRunner.h>
#include <findings/EvidencePickerState.h>
#include <findings/EvidenceSources.h>
#include <findings/FindingDraft.h>
#include <findings/FindingEvidenceSummary.h>
#include <findings/RecordingEvidenceMapRow.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <gmock/gmock.h>

namespace {

using Role = FindingEvidence::Role;

// Equal numbers give equal ids, so tests can refer to a row by its number alone. The number is
// written in decimal and padded to the twelve digits of the last group: 50 ends in 000000000050.
QUuid id(int number)
{
    return QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-%1").arg(number, 12, 10, QLatin1Char('0')));
}

Recording recording(int number, const QString &name)
{
    Recording value;
    value.id = id(number);
    value.displayName = name;
    return value;
}

Code code(int number, const QString &name)
{
    Code value;
    value.id = id(number);
    value.name = name;
    return value;
}

// The end is always two seconds after the start. A recording number without a matching recording
// is allowed, which is how the corpus gets its orphaned segment.
Segment segment(int number, int recordingNumber, std::optional<QUuid> speakerId, double start, const QString &text)
{
    Segment value;
    value.id = id(number);
    value.recordingId = id(recordingNumber);
    value.speakerId = speakerId;
    value.start = start;
    value.end = start + 2;
    value.text = text;
    return value;
}

// Profiles are tied to a recording by its number; the label is kept as given, blanks included, so
// that trimming is left to the code under test.
InterviewProfile profile(int recordingNumber, const QString &caseLabel, QList<InterviewAttribute> attributes)
{
    InterviewProfile value;
    value.recordingId = id(recordingNumber);
    value.caseLabel = caseLabel;
    value.attributes = std::move(attributes);
    return value;
}

// A small coding corpus: recordings "beta" (1) and "Alpha" (2), one speaker, two codes, and assignments whose
// identifiers say what they are.
struct Corpus
{
    // Numbers are grouped by kind: recordings from 1, speakers from 10, codes from 20, segments
    // from 30, attributes from 40 and assignments from 50. The numbers 9, 77 and 99 name rows that
    // do not exist.
    Corpus()
    {
        recordings = { recording(1, QStringLiteral("beta")), recording(2, QStringLiteral("Alpha")) };
        // Carries both the label S0 and the name Participant; source lines are expected to show
        // the name.
        speakers = { Speaker { id(10), id(1), QStringLiteral("S0"), QStringLiteral("Participant"), {} } };
        codes = { code(20, QStringLiteral("Trust")), code(21, QStringLiteral("workload")) };
        // Only segment 30 has a speaker. The starts are picked for their timecodes: 125.9 has a
        // fraction to drop, 3725 runs past an hour and -4 lies before the beginning.
        segments = {
            segment(30, 1, id(10), 125.9, QStringLiteral("I trust the nurses on nights.")),
            segment(31, 2, std::nullopt, 3725, QStringLiteral("Shifts are long.")),
            // A segment whose recording row is gone.
            segment(32, 9, std::nullopt, -4, QStringLiteral("Orphaned line")),
        };
        // One label needs trimming to become P3 and the other is blank, which has to count as
        // having no label.
        profiles = { profile(1, QStringLiteral("  P3 \n"),
                             { InterviewAttribute { id(40), QStringLiteral("role"), QStringLiteral("nurse") } }),
                     profile(2, QStringLiteral("   "), {}) };
        auto assign = [](int number, int segment, int code, qint64 start, qint64 end,
                         CodeAssignmentStatus status = CodeAssignmentStatus::accepted) {
            CodeAssignment assignment;
            assignment.id = id(number);
            assignment.segmentId = id(segment);
            assignment.codeId = id(code);
            assignment.rangeStart = start;
            assignment.rangeEnd = end;
            assignment.status = status;
            return assignment;
        };
        // The order matters: excerpts of one recording are expected to be offered in the order in
        // which they stand here.
        assignments = {
            assign(50, 30, 20, 2, 7), // "trust" in beta
            assign(51, 31, 21, 0, 6), // "Shifts" in Alpha
            assign(52, 30, 21, 0, 1, CodeAssignmentStatus::pending), // never offered
            assign(53, 30, 21, 0, 1, CodeAssignmentStatus::rejected), // never offered
            assign(54, 31, 99, 7, 10), // code deleted: "Unknown code"
            assign(55, 32, 20, 0, 8), // recording gone: "Unknown recording"
            assign(56, 77, 20, 0, 3), // segment gone: never offered
            assign(57, 30, 20, 0, 1), // second excerpt of beta
        };
        sources.setAssignments(assignments);
        sources.setSegments(segments);
        sources.setRecordings(recordings);
        sources.setSpeakers(speakers);
        sources.setCodes(codes);
        sources.setProfiles(profiles);
    }

    QList<Recording> recordings;
    QList<Speaker> speakers;
    QList<Code> codes;
    QList<Segment> segments;
    QList<InterviewProfile> profiles;
    QList<CodeAssignment> assignments;
    // Filled by the constructor from the lists above, and the part the tests ask to resolve links
    // and offer options.
    EvidenceSources sources;
};

// All links belong to the same finding, number 100. The link's own id is random, so no test can
// depend on it; a link is recognised by its assignment number.
FindingEvidence link(int assignment, Role role = Role::supports, const QString &note = {})
{
    return FindingEvidence {
        QUuid::createUuid(), id(100), id(assignment), role, note, QDateTime::currentDateTimeUtc()
    };
}

// Builds resolved evidence directly, without a corpus. Leaving out the recording leaves out the
// segment as well, which stands for a missing source; with a recording, each call gets a segment
// of its own.
AttachedEvidence item(Role role, std::optional<QUuid> recording, std::optional<QString> speaker = std::nullopt,
                      const QString &recordingName = QString())
{
    AttachedEvidence evidence;
    evidence.link.role = role;
    evidence.recordingId = recording;
    evidence.segmentId = recording ? std::optional<QUuid>(QUuid::createUuid()) : std::nullopt;
    evidence.speakerName = speaker;
    evidence.recordingName = recordingName;
    return evidence;
}

TEST(EvidenceRulesTest, linksResolveLiveTextAndKeepMissingSourcesInPlace)
{
    const Corpus corpus;
    // Two kinds of loss sit in the middle on purpose: 56 exists but its segment does not, and 88
    // has no assignment at all. The valid links around them show that nothing is dropped or moved.
    const QList<AttachedEvidence> resolved = corpus.sources.resolve(
        { link(50, Role::supports, QStringLiteral("note")), link(56), link(88), link(54), link(55) });
    ASSERT_EQ(resolved.size(), 5);

    // The text is cut from the segment by the assignment's range; the link itself holds only an
    // assignment id.
    EXPECT_EQ(resolved[0].text, QStringLiteral("trust"));
    // The parts run from case to code, speaker, recording and time. The padded label appears as
    // P3, and 125.9 seconds as 2:05.
    EXPECT_EQ(resolved[0].sourceLine(),
              QStringLiteral("Case: P3 \u00B7 Trust \u00B7 Participant \u00B7 beta \u00B7 2:05"));
    EXPECT_EQ(resolved[0].caseAttributes.size(), 1);
    EXPECT_EQ(resolved[0].recordingId, id(1));
    EXPECT_EQ(resolved[0].segmentId, id(30));

    // Segment gone, assignment gone: both become missing sources, in their places.
    for (const int position : { 1, 2 }) {
        // Names the position in a failure message, since both passes run the same checks.
        SCOPED_TRACE(position);
        EXPECT_TRUE(resolved[position].isMissingSource());
        EXPECT_EQ(resolved[position].codeName, QStringLiteral("Missing source"));
        EXPECT_EQ(resolved[position].text, QStringLiteral("The underlying coded excerpt is no longer available."));
        EXPECT_EQ(resolved[position].recordingName, QString());
        EXPECT_EQ(resolved[position].sourceLine(), QStringLiteral("Missing source"));
        // None of the three may be set: a missing source offers no place to open and nothing to
        // group by.
        EXPECT_FALSE(resolved[position].recordingId || resolved[position].timecode || resolved[position].caseLabel);
    }

    // A deleted code costs only its name. The excerpt still resolves with its recording and time,
    // so it is not a missing source.
    EXPECT_EQ(resolved[3].codeName, QStringLiteral("Unknown code"));
    EXPECT_EQ(resolved[3].sourceLine(), QStringLiteral("Unknown code \u00B7 Alpha \u00B7 62:05"))
        << "a blank case label and a segment without speaker add nothing";
    EXPECT_EQ(resolved[4].recordingName, QStringLiteral("Unknown recording"));
    EXPECT_EQ(resolved[4].recordingId, id(9)) << "the excerpt still opens in its transcript";
    // The segment starts at -4, and a negative start reads as the beginning.
    EXPECT_EQ(resolved[4].timecode, QStringLiteral("0:00"));
}

TEST(EvidenceRulesTest, timecodesCountWholeSecondsWithoutHours)
{
    // Fractions are cut, never rounded up: 59.99 stays 0:59. Minutes run on past the hour, so
    // 4503.9 is 75 minutes and 3 seconds, 75:03. Negative and NaN starts both fall back to 0:00.
    const QList<std::pair<double, QString>> cases {
        { 125.9, QStringLiteral("2:05") }, { 3725, QStringLiteral("62:05") },  { 4503.9, QStringLiteral("75:03") },
        { 59.99, QStringLiteral("0:59") }, { 61.5, QStringLiteral("1:01") },   { 0.6, QStringLiteral("0:00") },
        { -3, QStringLiteral("0:00") },    { qQNaN(), QStringLiteral("0:00") }
    };
    for (const auto &[seconds, expected] : cases)
        EXPECT_EQ(evidenceTimecode(seconds), expected) << seconds;
}

TEST(EvidenceRulesTest, optionsOfferAcceptedUnlinkedExcerptsSortedByRecording)
{
    const Corpus corpus;
    // 57 is linked to this finding; 51 is linked elsewhere, which does not matter here.
    const QList<EvidenceOption> options = corpus.sources.options({ link(57) });
    QList<QUuid> offered;
    for (const EvidenceOption &option : options)
        offered.append(option.assignmentId);
    // Alpha before beta (case ignored); within a recording the store's order; "Unknown recording" sorts by that name.
    EXPECT_THAT(offered, testing::ElementsAre(id(51), id(54), id(50), id(55)));
    // Indexes follow the order just checked: 0 and 1 are from Alpha, 2 is from beta and 3 is the
    // one without a recording row.
    EXPECT_EQ(options[1].codeName, QStringLiteral("Unknown code"));
    EXPECT_EQ(options[3].recordingName, QStringLiteral("Unknown recording"));
    // The recording id survives although its row is gone, so the option can still be told apart by
    // recording.
    EXPECT_EQ(options[3].recordingID, id(9));
    EXPECT_EQ(options[2].caseLabel, QStringLiteral("P3"));
    EXPECT_EQ(options[0].caseLabel, std::nullopt) << "a blank label is no label";
    EXPECT_EQ(options[0].speakerName, std::nullopt);
    EXPECT_EQ(options[0].sourceLine(), QStringLiteral("workload \u00B7 Alpha \u00B7 62:05"));
}

TEST(EvidenceRulesTest, lensSentenceFollowsTheRoleBalanceAndReach)
{
    // Two recordings are enough to separate one interview from more than one.
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    struct Case
    {
        const char *name;
        QList<AttachedEvidence> evidence;
        QString sentence;
    };
    // Shared by three cases below: context alone, support from a single interview, and support
    // whose source is missing.
    const QString oneDirection = QStringLiteral("The evidence currently points in one direction. Seek a contrasting "
                                                "case before treating the claim as settled.");
    // Shows which rule wins. Support together with a complication is decided before reach, so one
    // interview is enough for it. Two supports from the same interview still count as one
    // direction, and a missing source counts as support but adds no interview.
    const QList<Case> cases {
        { "none",
          {},
          QStringLiteral("No evidence is attached yet. Treat this as a working proposition, not a conclusion.") },
        { "only complications",
          { item(Role::complicates, a) },
          QStringLiteral("This finding is currently held in tension by material that complicates it. Keep the "
                         "qualification visible.") },
        { "only context", { item(Role::context, a) }, oneDirection },
        { "support and complication",
          { item(Role::supports, a), item(Role::complicates, a) },
          QStringLiteral("This reading includes both supporting material and complications \u2014 a useful check "
                         "against confirmation-only analysis.") },
        { "support across two interviews",
          { item(Role::supports, a), item(Role::supports, b) },
          QStringLiteral("Support now spans more than one interview. Look for complications before settling the "
                         "interpretation.") },
        { "support from one interview", { item(Role::supports, a), item(Role::supports, a) }, oneDirection },
        { "one missing source", { item(Role::supports, std::nullopt) }, oneDirection },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(FindingEvidenceSummary::of(test.evidence).lensSentence(), test.sentence);
    }
    // Only an empty list gets the scope symbol; a single item is enough to change it, even one
    // whose source is missing.
    EXPECT_EQ(FindingEvidenceSummary::of({}).lensSymbol(), QStringLiteral("scope"));
    EXPECT_EQ(FindingEvidenceSummary::of({ item(Role::context, std::nullopt) }).lensSymbol(),
              QStringLiteral("circle.lefthalf.filled"));
}

TEST(EvidenceRulesTest, summaryCountsInterviewsAndSpeakersByWhatIsPresent)
{
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    const FindingEvidenceSummary summary = FindingEvidenceSummary::of({
        item(Role::supports, a, QStringLiteral("Participant")),
        item(Role::supports, b, QStringLiteral("Participant")), // same name elsewhere: one speaker
        item(Role::complicates, a, QStringLiteral("participant")), // case matters: another speaker
        item(Role::context, a), // no speaker
        item(Role::context, std::nullopt), // missing source: role and total only
    });
    // Five items: two supports, one complication and two context. Interviews are a and b; speakers
    // are "Participant", counted once across both interviews, and "participant".
    EXPECT_EQ(summary, (FindingEvidenceSummary { 5, 2, 1, 2, 2, 2 }));
    EXPECT_EQ(summary.coverage(), QStringLiteral("5 linked excerpts across 2 interviews and 2 speakers."));
    // Each noun takes its own number: one excerpt is singular, while zero interviews and zero
    // speakers are plural. The excerpt counts although its source is missing.
    EXPECT_EQ(FindingEvidenceSummary::of({ item(Role::supports, std::nullopt) }).coverage(),
              QStringLiteral("1 linked excerpt across 0 interviews and 0 speakers."));
    EXPECT_EQ(FindingEvidenceSummary::of({}).coverage(),
              QStringLiteral("Attach exact coded excerpts to begin an auditable evidence trail."));
}

TEST(EvidenceRulesTest, mapRowsGroupByRecordingAndSortByName)
{
    const QUuid beta = QUuid::createUuid();
    const QUuid alpha = QUuid::createUuid();
    const QUuid gamma = QUuid::createUuid();
    // Only this one of beta's four items carries the case details, and they still have to reach
    // the row they are grouped into.
    AttachedEvidence withCase = item(Role::supports, beta, QStringLiteral("ana"), QStringLiteral("beta"));
    withCase.caseLabel = QStringLiteral("P07");
    withCase.caseAttributes = { InterviewAttribute { {}, QStringLiteral("role"), QStringLiteral("nurse") },
                                InterviewAttribute { {}, QStringLiteral("site"), QStringLiteral("north") },
                                InterviewAttribute { {}, QStringLiteral("shift"), QStringLiteral("night") } };
    // Given in neither name order nor recording order at the end, so the sorted rows below cannot
    // come from simply keeping the input order.
    const QList<RecordingEvidenceMapRow> rows = RecordingEvidenceMapRow::rows({
        withCase,
        item(Role::supports, beta, QStringLiteral("Ben"), QStringLiteral("beta")),
        item(Role::context, beta, QStringLiteral("Ana"), QStringLiteral("beta")),
        item(Role::supports, beta, QStringLiteral("Ben"), QStringLiteral("beta")),
        item(Role::supports, gamma, std::nullopt, QStringLiteral("Gamma")),
        item(Role::complicates, alpha, std::nullopt, QStringLiteral("Alpha")),
        item(Role::complicates, std::nullopt),
    });
    ASSERT_EQ(rows.size(), 4);
    // Its name is empty, which puts it ahead of every named recording.
    EXPECT_EQ(rows[0].recordingID, std::nullopt) << "the unnamed missing-source row sorts first";
    EXPECT_EQ(rows[0].id(), QStringLiteral("missing-source-"));
    EXPECT_EQ(rows[1].recordingName, QStringLiteral("Alpha"));
    EXPECT_EQ(rows[2].recordingName, QStringLiteral("beta"));
    EXPECT_EQ(rows[3].recordingName, QStringLiteral("Gamma"));
    EXPECT_EQ(rows[2].id(), beta.toString(QUuid::WithoutBraces).toUpper());
    // Beta has three supports, the case item and both of Ben's, no complication and one context
    // item. Comparing arrays checks the three counts at once.
    EXPECT_EQ((std::array { rows[2].supportCount, rows[2].complicationCount, rows[2].contextCount }),
              (std::array { 3, 0, 1 }));
    // Ben is listed once although he has two items. Speaker names sort with case, so "ana" follows
    // "Ben", whereas recording names ignore it and put "beta" between "Alpha" and "Gamma".
    EXPECT_EQ(rows[2].speakerNames,
              (QStringList { QStringLiteral("Ana"), QStringLiteral("Ben"), QStringLiteral("ana") }));
    // Three attributes were given and the line stops after the first two; the shift is left out.
    EXPECT_EQ(rows[2].caseLine(), QStringLiteral("CASE \u00B7 P07  \u2014  role: nurse \u00B7 site: north"));
    EXPECT_EQ(rows[1].caseLine(), std::nullopt);
    EXPECT_EQ(RecordingEvidenceMapRow::sourceCountText(1), QStringLiteral("1 SOURCE"));
    EXPECT_EQ(RecordingEvidenceMapRow::sourceCountText(3), QStringLiteral("3 SOURCES"));

    // Picking toggles; the missing-source row never changes the selection.
    EXPECT_EQ(rows[2].toggled(std::nullopt), beta);
    EXPECT_EQ(rows[2].toggled(beta), std::nullopt);
    EXPECT_EQ(rows[2].toggled(alpha), beta);
    EXPECT_EQ(rows[0].toggled(alpha), alpha);
    // Both the row's recording and the selection are empty here. Comparing the two optionals alone
    // would call them equal and mark the row as selected.
    EXPECT_FALSE(rows[0].isSelected(std::nullopt));
}

TEST(EvidenceRulesTest, briefHeadlineAndStartingChoicesFollowTheContext)
{
    // The linked recordings get random ids because only their number counts: the cases not
    // represented are the total less the linked ones, as in 3 - 2 = 1.
    auto context = [](int linked, int total, int supports, int complications) {
        EvidenceSelectionContext value;
        value.findingTitle = QStringLiteral("Trust in clinicians");
        for (int index = 0; index < linked; ++index)
            value.linkedRecordingIDs.insert(QUuid::createUuid());
        value.totalRecordingCount = total;
        value.supportCount = supports;
        value.complicationCount = complications;
        return value;
    };
    struct Case
    {
        EvidenceSelectionContext context;
        QString headline;
        Role role;
        EvidenceCaseLens lens;
    };
    // The role starts as complicates only when there is support and no complication. The lens
    // starts on new cases only when some cases are linked and others are not: with 0 of 4 linked
    // every case is new, so it stays on all, as it does with 2 of 2.
    const QList<Case> cases {
        { context(2, 3, 1, 1), QStringLiteral("1 interview case is not represented in Trust in clinicians yet."),
          Role::supports, EvidenceCaseLens::newCases },
        { context(2, 5, 1, 1), QStringLiteral("3 interview cases are not represented in Trust in clinicians yet."),
          Role::supports, EvidenceCaseLens::newCases },
        { context(4, 5, 3, 0),
          QStringLiteral("No complication is recorded yet; start with one of the 1 cases not represented in this "
                         "reading."),
          Role::complicates, EvidenceCaseLens::newCases },
        { context(0, 4, 0, 0), QStringLiteral("4 interview cases are not represented in Trust in clinicians yet."),
          Role::supports, EvidenceCaseLens::all },
        { context(2, 2, 0, 0), QStringLiteral("Choose the exact material you want this finding to answer to."),
          Role::supports, EvidenceCaseLens::all },
        { context(2, 2, 2, 0),
          QStringLiteral("This reading has support but no recorded qualification. Look for material that changes its "
                         "shape."),
          Role::complicates, EvidenceCaseLens::all },
        { context(0, 0, 0, 3), QStringLiteral("Choose the exact material you want this finding to answer to."),
          Role::supports, EvidenceCaseLens::all },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.headline.toStdString());
        EXPECT_EQ(test.context.headline(), test.headline);
        EXPECT_EQ(test.context.defaultRole(), test.role);
        EXPECT_EQ(test.context.defaultCaseLens(), test.lens);
    }
}

TEST(EvidenceRulesTest, pickerFiltersByLensAndQueryAndForgetsNothingItHides)
{
    const Corpus corpus;
    EvidenceSelectionContext context;
    // Beta is the one represented case out of two, and the single support has no complication
    // beside it. That makes the picker open on new cases with the role complicates.
    context.linkedRecordingIDs = { id(1) };
    context.totalRecordingCount = 2;
    context.supportCount = 1;
    // Declared before the picker because the callback writes into it by reference.
    QList<std::tuple<EvidenceOption, Role, QString>> added;
    // An empty list of links leaves all five usable excerpts on offer: 51, 54, 50, 57 and 55.
    EvidencePickerState picker(corpus.sources.options({}), context,
                               [&](const EvidenceOption &option, Role role, const QString &note) {
                                   added.append({ option, role, note });
                               });
    // Reads the rows as a view would, by index up to the shown count, so filter and order are
    // checked together.
    auto shown = [&] {
        QList<QUuid> ids;
        for (int row = 0; row < picker.shownCount(); ++row)
            ids.append(picker.shownOption(row).assignmentId);
        return ids;
    };
    EXPECT_EQ(picker.caseLens(), EvidenceCaseLens::newCases);
    EXPECT_EQ(picker.role(), Role::complicates);
    // Excerpt 55 counts as a new case: its recording id 9 is not among the linked ones, even
    // though the recording row is gone.
    EXPECT_THAT(shown(), testing::ElementsAre(id(51), id(54), id(55))) << "beta is represented already";
    picker.setCaseLens(EvidenceCaseLens::representedCases);
    EXPECT_THAT(shown(), testing::ElementsAre(id(50), id(57)));

    picker.setCaseLens(EvidenceCaseLens::all);
    picker.setSearchText(QStringLiteral(" \n "));
    EXPECT_EQ(shown().size(), 5) << "a blank query filters nothing";
    // The match is on the code name and ignores case: the excerpt's own text is just "Shifts".
    picker.setSearchText(QStringLiteral("WORKLOAD"));
    EXPECT_THAT(shown(), testing::ElementsAre(id(51)));
    picker.setSearchText(QStringLiteral("62:05"));
    EXPECT_TRUE(shown().isEmpty()) << "the timecode is not searched";
    picker.setSearchText(QStringLiteral("p3"));
    EXPECT_THAT(shown(), testing::ElementsAre(id(50), id(57))) << "the case label is searched";

    picker.setSelectedID(id(50));
    EXPECT_TRUE(picker.canAttach());
    // Matches only 51, so the selected 50 is filtered out of view without being deselected.
    picker.setSearchText(QStringLiteral("Shifts"));
    EXPECT_FALSE(picker.canAttach()) << "a hidden selection attaches nothing";
    EXPECT_FALSE(picker.attach());
    picker.setSearchText(QString());
    // The selection was never set again, so it must have been kept while hidden.
    EXPECT_EQ(picker.selectedOption()->assignmentId, id(50)) << "and comes back when shown again";

    picker.setNote(QStringLiteral("  read twice \n"));
    // The first call hands over the option, the role and the trimmed note. The second is refused
    // and must not reach the callback, which the count of one below confirms.
    EXPECT_TRUE(picker.attach());
    EXPECT_FALSE(picker.attach()) << "one attach per opening";
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(std::get<0>(added[0]).assignmentId, id(50));
    EXPECT_EQ(std::get<1>(added[0]), Role::complicates);
    EXPECT_EQ(std::get<2>(added[0]), QStringLiteral("read twice"));
}

TEST(EvidenceRulesTest, aLargePickerMatchesOnTheJobRunnerAndShowsOnlyTheLatestQuery)
{
    // Enough options to be matched off the window's thread, from two interviews, one already represented.
    QList<EvidenceOption> options;
    // Sized from the picker's own threshold, so the test keeps reaching the job path if that
    // number changes.
    for (int number = 0; number < EvidencePickerState::matchedOnJobsFrom + 100; ++number) {
        QString text = QStringLiteral("Line %1").arg(number);
        // Every third text mentions workload and every fifth the rota, so number 15 has both. The
        // two queries give different but overlapping lists, and a result of the wrong query is
        // noticed.
        if (number % 3 == 0)
            text += QStringLiteral(" on workload");
        if (number % 5 == 0)
            text += QStringLiteral(" on the rota");
        // Odd numbers belong to the represented recording 1 and even ones to recording 2. Under
        // the lens for new cases, "workload" therefore leaves the multiples of 6.
        options.append({ id(1000 + number), text, QStringLiteral("Code"), QStringLiteral("Ward"), std::nullopt,
                         QStringLiteral("0:01"), id(number % 2 ? 1 : 2), std::nullopt });
    }
    EvidenceSelectionContext context;
    context.linkedRecordingIDs = { id(1) };
    context.totalRecordingCount = 2;
    context.supportCount = 1;
    // The same filter on the calling thread says what each query shows.
    EvidencePickerState reference(options, context, {});
    // Sets both query and lens on every call, so the answer does not depend on what was asked
    // before. This picker has no job runner and has its result ready at once.
    const auto expected = [&](const QString &query, EvidenceCaseLens lens) {
        reference.setSearchText(query);
        reference.setCaseLens(lens);
        return reference.shownPositions();
    };
    // Waiting for idle only means the jobs have finished; their results reach this thread when its
    // events are processed, so both steps are needed.
    const auto settle = [](JobRunner &jobs) {
        EXPECT_TRUE(jobs.waitForIdle(5000));
        QCoreApplication::processEvents();
    };

    // Declared before the picker so that it is destroyed after it.
    JobRunner jobs;
    EvidencePickerState picker(options, context, {});
    picker.setJobRunner(&jobs);
    picker.setCaseLens(EvidenceCaseLens::all);
    // Attached after the lens is set, so that change is not among the signals counted below.
    QSignalSpy filtered(&picker, &EvidencePickerState::filterChanged);
    ASSERT_EQ(picker.shownCount(), options.size()) << "the lens alone is narrowed at once";

    picker.setSearchText(QStringLiteral("workload"));
    // Nothing has run the event loop since the search was set, so these checks see the waiting
    // state however fast the job is.
    EXPECT_TRUE(picker.isFiltering());
    EXPECT_EQ(picker.shownCount(), options.size()) << "the list shown stays until the match lands";
    EXPECT_EQ(filtered.count(), 0);
    // Keeps processing events while it waits, which lets the result land.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picker.isFiltering(); }));
    EXPECT_EQ(picker.shownPositions(), expected(QStringLiteral("workload"), EvidenceCaseLens::all));
    EXPECT_EQ(filtered.count(), 1);

    // Typed past before it lands: only the last query's list is shown, once.
    filtered.clear();
    picker.setSearchText(QStringLiteral("rota"));
    picker.setSearchText(QStringLiteral("workload"));
    // The lens changes while a match is still due, and the result has to honour it as well. Three
    // changes in a row end in one signal.
    picker.setCaseLens(EvidenceCaseLens::newCases);
    settle(jobs);
    EXPECT_FALSE(picker.isFiltering());
    EXPECT_EQ(picker.shownPositions(), expected(QStringLiteral("workload"), EvidenceCaseLens::newCases));
    EXPECT_EQ(filtered.count(), 1);

    // A search cleared while a match runs shows the lens's options at once, and the match never lands.
    picker.setSearchText(QStringLiteral("rota"));
    // An empty query needs no matching, so the filtering state ends here without waiting for the
    // job already started.
    picker.setSearchText(QString());
    EXPECT_FALSE(picker.isFiltering());
    const QList<int> cleared = expected(QString(), EvidenceCaseLens::newCases);
    EXPECT_EQ(picker.shownPositions(), cleared);
    // Gives the abandoned match time to finish and deliver. The list is then compared again, to
    // show that a late result for "rota" does not replace it.
    settle(jobs);
    EXPECT_EQ(picker.shownPositions(), cleared);
}

TEST(EvidenceRulesTest, pickerExplainsAnEmptyListByItsLens)
{
    EvidenceSelectionContext context;
    context.totalRecordingCount = 1;
    // No options and no linked cases, so the picker opens on the lens for all cases. The callback
    // can stay empty because nothing is attached.
    EvidencePickerState picker({}, context, {});
    EXPECT_EQ(picker.emptyDescription(),
              QStringLiteral("Try a different search term, or create accepted coded "
                             "excerpts before attaching evidence."));
    // Under this lens a different search would not help when no case is represented, so the text
    // names the lens as the reason.
    picker.setCaseLens(EvidenceCaseLens::representedCases);
    EXPECT_EQ(picker.emptyDescription(),
              QStringLiteral("No available excerpt comes from a case already represented in this finding."));
}

TEST(EvidenceRulesTest, draftsAreEqualOnlyWhenEveryFieldIs)
{
    const FindingDraft draft { id(1), QStringLiteral("Caf\u00E9"), QStringLiteral("Claim"), std::nullopt,
                               Finding::Status::developing };
    // Each variant starts as a copy and changes one field, so a difference can only come from that
    // field.
    FindingDraft decomposed = draft;
    // An e followed by a combining accent: five characters where the original has four, yet the
    // same text to a reader. A plain comparison of characters would call the draft changed.
    decomposed.title = QStringLiteral("Cafe\u0301");
    EXPECT_EQ(draft, decomposed) << "canonically equivalent titles are equal";
    FindingDraft otherStatus = draft;
    otherStatus.status = Finding::Status::supported;
    FindingDraft withQuestion = draft;
    // The original has no question at all, so this compares an unset value with a set one.
    withQuestion.researchQuestionID = id(2);
    EXPECT_NE(draft, otherStatus);
    EXPECT_NE(draft, withQuestion);
}

} // namespace
