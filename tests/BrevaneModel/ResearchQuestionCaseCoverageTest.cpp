/*
 * Checks the summary, one case per recording, of the evidence behind the findings of one research
 * question. A link counts when its finding belongs to the question, its assignment is accepted,
 * and that assignment's segment exists and lies in a given recording. Study supplies rows that are
 * fully connected, and the tests add links or break a row before calling coverage(). The last test
 * passes finished cases to the other constructor, so the totals are checked apart from the
 * counting.
 */
#include <BrevaneModel/ResearchQuestionCaseCoverage.h>

#include "ModelFixtures.h"

#include <gmock/gmock.h>

using namespace ModelFixtures;

namespace {

using Role = FindingEvidence::Role;
using Case = ResearchQuestionCaseCoverage::Case;

// A small study: question Q with findings F1 and F2, another question's finding F3, recordings R1 and R2 with
// two segments each, and one accepted assignment per segment. Tests add links and change rows as they need.
struct Study
{
    // Members are initialised in the order they are declared, so question must stay above
    // findings, which uses it. Numbers are grouped by kind: findings 1 to 3, recordings 11 and 12,
    // segments 21 to 24, assignments 31 to 34. Assignment 31 covers segment 21, 32 covers 22 and
    // so on; segments 21 and 22 belong to recording 11, the other two to 12.
    QUuid question = id(900);
    QList<Finding> findings { finding(1, question), finding(2, question), finding(3, id(901)) };
    QList<Recording> recordings { recording(11), recording(12) };
    QList<Segment> segments { segment(21, 11), segment(22, 11), segment(23, 12), segment(24, 12) };
    QList<CodeAssignment> assignments { assignment(31, 21), assignment(32, 22), assignment(33, 23),
                                        assignment(34, 24) };
    QList<FindingEvidence> evidence;

    // Links are stored in call order, which lets a test choose the input order. With the default
    // createdSeconds, links tie on age.
    void link(int linkNumber, int findingNumber, int assignmentNumber, Role role, qint64 createdSeconds = 0)
    {
        evidence.append(FindingEvidence { id(linkNumber), id(findingNumber), id(assignmentNumber), role, QString(),
                                          at(createdSeconds) });
    }

    // Built anew from the current rows on each call, so a change made to the study afterwards
    // shows in the next call, not in a result already taken.
    ResearchQuestionCaseCoverage coverage() const
    {
        return ResearchQuestionCaseCoverage(question, findings, evidence, assignments, segments, recordings);
    }

    static Finding finding(int number, QUuid question)
    {
        return Finding { id(number), QString(), QString(), question, Finding::Status::developing, at(0), at(0) };
    }
    static Recording recording(int number)
    {
        return Recording {
            id(number),   id(0),        QString(), QString(), 0.0, SourceKind::audio, RecordingStatus::transcribed,
            std::nullopt, std::nullopt, at(0),     at(0)
        };
    }
    static Segment segment(int number, int recordingNumber)
    {
        return Segment {
            id(number), id(recordingNumber), std::nullopt, 0.0, 1.0, QStringLiteral("text"), number, {}, false, at(0),
            at(0)
        };
    }
    // Accepted by default, so a link counts unless a test changes the status or breaks another
    // step.
    static CodeAssignment assignment(int number, int segmentNumber)
    {
        return CodeAssignment { id(number),
                                id(segmentNumber),
                                id(50),
                                CodeAssignmentSource::manual,
                                CodeAssignmentStatus::accepted,
                                std::nullopt,
                                0,
                                4,
                                at(0),
                                at(0) };
    }
};

TEST(ResearchQuestionCaseCoverageTest, QuestionWithoutFindingsLeavesEveryCaseOpen)
{
    Study study;
    study.findings = { Study::finding(3, id(901)) };
    // The excerpt is valid, but finding 3 belongs to question 901, so the link adds nothing to
    // question 900.
    study.link(100, 3, 31, Role::supports);
    const ResearchQuestionCaseCoverage coverage = study.coverage();
    EXPECT_EQ(coverage.findingCount, 0);
    // Both recordings still get a case, in the order given, with zero counts and no segment to
    // jump to.
    EXPECT_EQ(coverage.cases,
              (QList<Case> { Case { id(11), 0, 0, 0, std::nullopt, std::nullopt },
                             Case { id(12), 0, 0, 0, std::nullopt, std::nullopt } }));
    EXPECT_EQ(coverage.representedCaseCount(), 0);
    EXPECT_EQ(coverage.openCaseCount(), 2);
}

TEST(ResearchQuestionCaseCoverageTest, SkipsLinksThatDoNotReachAnAcceptedExcerptOfAGivenRecording)
{
    Study study;
    // Each link below breaks at a different step: 32 is rejected, 33 is pending, the segment of 34
    // is removed, 99 does not exist, and finding 3 answers another question. If any one of these
    // checks were dropped, the represented count would rise above 0.
    study.assignments[1].status = CodeAssignmentStatus::rejected; // 32
    study.assignments[2].status = CodeAssignmentStatus::pending; // 33
    study.segments.removeAt(3); // 24 is gone
    study.link(100, 1, 32, Role::supports);
    study.link(101, 1, 33, Role::supports);
    study.link(102, 1, 34, Role::supports);
    study.link(103, 1, 99, Role::supports); // no such assignment
    study.link(104, 3, 31, Role::supports); // finding of another question
    EXPECT_EQ(study.coverage().representedCaseCount(), 0);

    // A recording that is not given gets no case and its links count nowhere.
    Study oneRecording;
    oneRecording.recordings = { Study::recording(12) };
    // Assignment 31 leads to segment 21 and so to recording 11, which is not in the list.
    // Recording 12 must stay at zero.
    oneRecording.link(100, 1, 31, Role::supports);
    const ResearchQuestionCaseCoverage coverage = oneRecording.coverage();
    EXPECT_EQ(coverage.cases, (QList<Case> { Case { id(12), 0, 0, 0, std::nullopt, std::nullopt } }));

    Study noRecordings;
    noRecordings.recordings.clear();
    noRecordings.link(100, 1, 31, Role::complicates);
    EXPECT_TRUE(noRecordings.coverage().cases.isEmpty());
    EXPECT_EQ(noRecordings.coverage().counterEvidenceExcerptCount(), 0);
    // Open cases are counted among the given recordings, so without recordings there are none.
    EXPECT_EQ(noRecordings.coverage().openCaseCount(), 0);
}

TEST(ResearchQuestionCaseCoverageTest, CountsLinksNotExcerpts)
{
    Study study;
    // Findings 1 and 2 both cite excerpt 31, which gives a support count of 2 from a single
    // excerpt.
    study.link(100, 1, 31, Role::supports);
    study.link(101, 2, 31, Role::supports);
    study.link(102, 3, 31, Role::supports); // other question: not counted
    const ResearchQuestionCaseCoverage coverage = study.coverage();
    EXPECT_EQ(coverage.findingCount, 2);
    EXPECT_EQ(coverage.cases[0].supportCount, 2);
}

TEST(ResearchQuestionCaseCoverageTest, FirstSegmentPrefersCounterEvidenceThenSupportThenAge)
{
    Study supportAndContext;
    // Role outranks age: the context link on segment 21 is older, but the supporting one on
    // segment 22 is chosen. Context does not balance support either, so the case still counts as
    // one-sided.
    supportAndContext.link(100, 1, 31, Role::context, 1); // older context link
    supportAndContext.link(101, 1, 32, Role::supports, 5);
    const Case mixed = supportAndContext.coverage().cases[0];
    EXPECT_TRUE(mixed.hasOneSidedEvidence());
    EXPECT_FALSE(mixed.hasCounterEvidence());
    EXPECT_EQ(mixed.firstSegmentID, id(22));
    EXPECT_EQ(mixed.firstComplicationSegmentID, std::nullopt);

    Study laterComplication;
    laterComplication.link(100, 1, 31, Role::supports, 1);
    // The complicating link is newer (9 against 1) and still goes first, so both fields point to
    // segment 22.
    laterComplication.link(101, 1, 32, Role::complicates, 9);
    const Case countered = laterComplication.coverage().cases[0];
    EXPECT_EQ(countered.firstSegmentID, id(22));
    EXPECT_EQ(countered.firstComplicationSegmentID, id(22));

    // Same role, same instant: the lower id text goes first, whatever the input order.
    Study tie;
    // id() writes its number in decimal, so 0xB ends in 11 and 0xA in 10. The link added second
    // has the lower id and wins, which gives segment 21.
    tie.link(0xB, 1, 32, Role::supports, 3);
    tie.link(0xA, 1, 31, Role::supports, 3);
    EXPECT_EQ(tie.coverage().cases[0].firstSegmentID, id(21));
}

TEST(ResearchQuestionCaseCoverageTest, DerivedCounts)
{
    // After the id come the support, complication and context counts, then the first segment and
    // the first complicating segment.
    const ResearchQuestionCaseCoverage coverage(
        id(900), 2,
        { Case { id(1), 1, 2, 0, id(5), id(5) }, Case { id(2), 3, 0, 1, id(6), std::nullopt },
          Case { id(3), 0, 1, 0, id(7), id(7) }, Case { id(4), 0, 0, 0, std::nullopt, std::nullopt },
          Case { id(5), 0, 0, 2, id(8), std::nullopt } });
    // Four cases have some evidence, and only case 4, with three zeros, is open.
    EXPECT_EQ(coverage.representedCaseCount(), 4);
    EXPECT_EQ(coverage.openCaseCount(), 1);
    EXPECT_EQ(coverage.counterEvidenceCaseCount(), 2);
    // Complications are added up over the cases, 2 + 1 = 3, while the line above counts the two
    // cases that have them.
    EXPECT_EQ(coverage.counterEvidenceExcerptCount(), 3);
    // Only case 2 qualifies, with support and no complication. Case 5 has nothing but context,
    // which is not one-sided.
    EXPECT_EQ(coverage.oneSidedCaseCount(), 1);
    // All three roles count as evidence: 3 + 0 + 1 = 4.
    EXPECT_EQ(coverage.cases[1].evidenceCount(), 4);
    EXPECT_EQ(coverage.cases[1].id(), id(2));
}

} // namespace
