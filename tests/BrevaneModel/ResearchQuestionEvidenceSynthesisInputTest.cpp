/*
 * Checks how a research question's findings, evidence links, coded text and recordings are joined
 * into sorted excerpts, and when these are enough material for a synthesis. Study holds the source
 * rows as plain lists. A test changes those lists or adds links, then calls input(), which builds
 * a fresh result from their current state. Each link leads from a finding to an assignment, from
 * there to a segment and its text, and on to the recording that stands for a case. Tests that sort
 * by name run under a fixed US English locale, since the collation depends on the default one.
 */
#include <BrevaneModel/ResearchQuestionEvidenceSynthesisInput.h>

#include "ModelFixtures.h"

#include <QLocale>

#include <gmock/gmock.h>

using namespace ModelFixtures;

namespace {

using Role = FindingEvidence::Role;
using Input = ResearchQuestionEvidenceSynthesisInput;

// Question Q (id 900) with findings 1 and 2; finding 3 belongs to another question. Each recording n (11, 12, …)
// has segment n + 10 starting at second n, coded by accepted assignment n + 20 over "Quote n" of its text.
struct Study
{
    ResearchQuestion question { id(900), QStringLiteral("Why?"), QString(), at(0), at(0) };
    // The updated times 5 and 9 put finding 2 ahead of finding 1 in the result. Finding 3 carries
    // question id 901, so links to it must not reach question 900.
    QList<Finding> findings { finding(1, id(900), 5), finding(2, id(900), 9), finding(3, id(901), 7) };
    QList<Code> codes { Code { id(50), id(0), QStringLiteral("Trust"), QStringLiteral("#7a93c4"), QString(),
                               std::nullopt, at(0), at(0) } };
    QList<Recording> recordings;
    QList<Segment> segments;
    QList<CodeAssignment> assignments;
    QList<InterviewProfile> profiles;
    QList<FindingEvidence> evidence;

    // Numbers start at 11, so recording n sits at index n - 11 in recordings, segments and
    // assignments alike. Tests rely on this when they edit a row by index, such as assignments[5]
    // for recording 16.
    explicit Study(int recordingCount)
    {
        for (int number = 11; number < 11 + recordingCount; ++number)
            addRecording(number, QStringLiteral("Interview %1").arg(number));
    }

    // Appends one row to each of three lists, keeping their indexes in step. A profile is not
    // added, so such a recording has no case label unless a test supplies one.
    void addRecording(int number, const QString &name, double start = 0.0)
    {
        recordings.append(Recording { id(number), id(0), name, QString(), 0.0, SourceKind::audio,
                                      RecordingStatus::transcribed, std::nullopt, std::nullopt, at(0), at(0) });
        // A start of 0.0 means "not given" and is replaced by the recording number. The spaces
        // around the quote show that excerpts are trimmed: "  Quote 11  " must come out as "Quote
        // 11".
        segments.append(Segment { id(number + 10),
                                  id(number),
                                  std::nullopt,
                                  start == 0.0 ? double(number) : start,
                                  99.0,
                                  QStringLiteral("  Quote %1  ").arg(number),
                                  0,
                                  {},
                                  false,
                                  at(0),
                                  at(0) });
        // The range 0 to 100 runs far past the 12 characters of the text, so by default the whole
        // text is quoted.
        assignments.append(CodeAssignment { id(number + 20), id(number + 10), id(50), CodeAssignmentSource::manual,
                                            CodeAssignmentStatus::accepted, std::nullopt, 0, 100, at(0), at(0) });
    }

    // Links finding `findingNumber` to the excerpt of recording `recordingNumber`.
    void link(int linkNumber, int findingNumber, int recordingNumber, Role role = Role::supports,
              qint64 createdSeconds = 0)
    {
        // The link stores only the assignment's id, recordingNumber + 20. Nothing checks that this
        // row exists, which lets tests point at deleted or altered material.
        evidence.append(FindingEvidence { id(linkNumber), id(findingNumber), id(recordingNumber + 20), role,
                                          QStringLiteral("note"), at(createdSeconds) });
    }

    // Reads the lists at the time of the call, so changes must be made before it. A result already
    // built does not follow later edits to the study.
    Input input() const
    {
        return Input(question, findings, evidence, assignments, codes, segments, recordings, {}, profiles);
    }

    static Finding finding(int number, QUuid question, qint64 updatedSeconds)
    {
        return Finding { id(number),        QStringLiteral("F%1").arg(number), QString(),
                         question,          Finding::Status::developing,       at(0),
                         at(updatedSeconds) };
    }
};

// Turns the excerpts' link ids back into the numbers given to link(), in result order. The fixture
// ids hold the number as decimal digits in their last twelve places, so id(106) reads back as 106.
QList<int> excerptLinks(const Input &input)
{
    QList<int> numbers;
    for (const auto &excerpt : input.excerpts)
        numbers.append(excerpt.id.toString(QUuid::WithoutBraces).right(12).toInt());
    return numbers;
}

// Pins the process-wide default locale during each test and puts the earlier one back, so that
// name sorting gives the same result on differently configured machines and other tests are not
// affected.
class SynthesisInputTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A default-constructed QLocale copies the current default, so it has to be taken before
        // setDefault() replaces it.
        m_previous = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

TEST_F(SynthesisInputTest, BuildsExcerptsFromTheQuestionsUsableLinks)
{
    Study study(2);
    study.link(100, 1, 11);
    const Input input = study.input();
    ASSERT_EQ(input.findings.size(), 2);
    EXPECT_EQ(input.findings[0].id, id(2)); // most recently updated first
    ASSERT_EQ(input.excerpts.size(), 1);
    // The expected row shows where each part comes from: link 100, finding 1, assignment 31,
    // recording 11 and segment 21, with the segment's start of 11.0. The empty optional is the
    // case label, as no profile exists.
    const Input::EvidenceExcerpt expected { id(100),
                                            id(1),
                                            id(31),
                                            Role::supports,
                                            QStringLiteral("F1"),
                                            QStringLiteral("Trust"),
                                            id(11),
                                            id(21),
                                            std::nullopt,
                                            QStringLiteral("Interview 11"),
                                            11.0,
                                            QStringLiteral("Quote 11"),
                                            QStringLiteral("note"),
                                            at(0) };
    EXPECT_EQ(input.excerpts[0], expected);
    EXPECT_EQ(input.representedRecordingIDs, QSet<QUuid> { id(11) });
    // Two recordings less the one represented leaves one open case.
    EXPECT_EQ(input.openCaseCount, 1);
}

TEST_F(SynthesisInputTest, QuestionWithoutFindingsHasNothing)
{
    Study study(3);
    // The only finding belongs to question 901, so the link below has no finding of question 900
    // to attach to and all three recordings stay open.
    study.findings = { Study::finding(3, id(901), 0) };
    study.link(100, 3, 11);
    const Input input = study.input();
    EXPECT_TRUE(input.findings.isEmpty());
    EXPECT_TRUE(input.excerpts.isEmpty());
    EXPECT_EQ(input.openCaseCount, 3);
    EXPECT_FALSE(input.hasSufficientMaterial());
}

TEST_F(SynthesisInputTest, SkipsUnusableLinks)
{
    Study study(6);
    study.assignments[0].status = CodeAssignmentStatus::pending; // recording 11
    study.assignments[1].status = CodeAssignmentStatus::rejected; // 12
    // Index 4 is recording 15 only while the segment list is whole, so this edit has to come
    // before the removal at index 2.
    study.segments[4].text = QStringLiteral(" \n\t "); // 15: blank quote
    study.segments.removeAt(2); // 13: segment deleted
    study.recordings.removeAt(3); // 14: recording deleted
    // The text has 12 characters, so a start of 40 leaves nothing to quote.
    study.assignments[5].rangeStart = 40; // 16: starts past the text
    // Each of the six links has its own reason to be dropped, and one empty result covers them
    // all.
    for (int number = 11; number <= 16; ++number)
        study.link(100 + number, 1, number);
    study.link(200, 3, 11); // other question
    study.evidence.append(
        FindingEvidence { id(201), id(1), id(99), Role::supports, QString(), at(0) }); // no assignment
    EXPECT_TRUE(study.input().excerpts.isEmpty());

    // A range past the end of an edited text is cut at the end; a missing code gives an empty name.
    Study edited(1);
    // Starting at 2 skips the leading spaces. The end stays at 100 and is cut to the text, then
    // the trailing spaces are trimmed.
    edited.assignments[0].rangeStart = 2;
    edited.codes.clear();
    edited.link(100, 1, 11);
    const Input input = edited.input();
    ASSERT_EQ(input.excerpts.size(), 1);
    EXPECT_EQ(input.excerpts[0].excerpt, QStringLiteral("Quote 11"));
    EXPECT_EQ(input.excerpts[0].codeName, QString());
}

TEST_F(SynthesisInputTest, SameExcerptFromTwoFindingsGivesTwoExcerpts)
{
    // Excerpts are kept per link, not per assignment: both links point to assignment 31, yet each
    // finding keeps its own entry.
    Study study(1);
    study.link(100, 1, 11);
    study.link(101, 2, 11);
    const Input input = study.input();
    ASSERT_EQ(input.excerpts.size(), 2);
    EXPECT_EQ(input.excerpts[0].assignmentId, input.excerpts[1].assignmentId);
    EXPECT_NE(input.excerpts[0].findingId, input.excerpts[1].findingId);
}

TEST_F(SynthesisInputTest, OrdersByRoleThenCaseNameNumericallyThenPosition)
{
    Study study(0);
    study.addRecording(11, QStringLiteral("zeta"));
    study.addRecording(12, QStringLiteral("alpha"));
    study.addRecording(13, QStringLiteral("beta"));
    study.addRecording(14, QStringLiteral("Case 2"));
    // A label that is not blank replaces the recording name for sorting once trimmed, so "zeta"
    // sorts as "Case 10". A label of spaces counts as absent, so recording 12 sorts as "alpha".
    study.profiles = { InterviewProfile { id(11), QStringLiteral("  Case 10 "), QString(), {}, at(0) },
                       InterviewProfile { id(12), QStringLiteral("   "), QString(), {}, at(0) } };
    // A second excerpt of recording 13, earlier in the recording.
    study.segments.append(
        Segment { id(40), id(13), std::nullopt, 1.0, 2.0, QStringLiteral("Earlier"), 1, {}, false, at(0), at(0) });
    study.assignments.append(CodeAssignment { id(41), id(40), id(50), CodeAssignmentSource::manual,
                                              CodeAssignmentStatus::accepted, std::nullopt, 0, 7, at(0), at(0) });
    study.link(101, 1, 12); // alpha (blank label → recording name)
    study.link(102, 1, 11); // label "Case 10"
    study.link(103, 1, 14, Role::context);
    study.link(104, 1, 13); // beta, start 13
    study.evidence.append(
        FindingEvidence { id(105), id(1), id(41), Role::supports, QString(), at(0) }); // beta, start 1
    study.link(106, 2, 14, Role::complicates);
    study.link(107, 1, 14); // "Case 2"

    const Input input = study.input();
    // Complicating evidence (106) comes first, then supporting, then context (103). Within the
    // supporting group the order is alpha, beta at second 1, beta at second 13, Case 2, Case 10.
    // Plain text order would put "Case 10" before "Case 2".
    EXPECT_EQ(excerptLinks(input), (QList<int> { 106, 101, 105, 104, 107, 102, 103 }));
    EXPECT_EQ(input.excerpts[5].caseLabel, QStringLiteral("Case 10"));
    EXPECT_EQ(input.excerpts[1].caseLabel, std::nullopt);
}

TEST_F(SynthesisInputTest, TiesFallBackToCreationThenIdText)
{
    Study study(1);
    // The hexadecimal numbers are 11, 12 and 10 in the decimal form that excerptLinks() returns.
    // All three links share role, case and position, so only creation time and id can separate
    // them.
    study.link(0xB, 1, 11, Role::supports, 5);
    study.link(0xC, 1, 11, Role::supports, 5);
    study.link(0xA, 2, 11, Role::supports, 6);
    // Link 10 has the smallest id but was created at second 6, after the other two at second 5, so
    // it comes last. Links 11 and 12 tie on time and fall back to their ids.
    EXPECT_EQ(excerptLinks(study.input()), (QList<int> { 11, 12, 10 }));
}

TEST_F(SynthesisInputTest, SufficientMaterialNeedsThreeExcerptsAcrossTwoCases)
{
    struct Row
    {
        int recordingCount;
        QList<int> linkedRecordings;
        bool sufficient;
    };
    // Two cases are needed only when the study has more than one recording. Repeated links to the
    // same assignment still count as separate excerpts, which is how one recording reaches three.
    const Row rows[] = {
        { 2, { 11, 11, 11 }, false }, // three excerpts, one of two cases
        { 1, { 11, 11, 11 }, true }, // the only case
        { 3, { 11, 11, 12, 12 }, true }, // four excerpts, two cases
        { 2, { 11, 12 }, false }, // too few excerpts
    };
    for (const Row &row : rows) {
        Study study(row.recordingCount);
        // Raised for each link so that repeated recordings give links with different ids.
        int linkNumber = 100;
        for (const int recording : row.linkedRecordings)
            study.link(linkNumber++, 1, recording);
        EXPECT_EQ(study.input().hasSufficientMaterial(), row.sufficient) << row.recordingCount;
    }
    EXPECT_EQ(Input::minimumExcerptCount, 3);
}

} // namespace
