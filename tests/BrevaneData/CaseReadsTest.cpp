/*
 * Checks the reads that place finding evidence in its interview, and the lookup of interview
 * profiles by recording. The constructor stores two transcripts, three coded excerpts and the
 * links of two findings, then breaks some rows by plain SQL. The tests compare the order of the
 * links, the excerpt status, segment and recording found for them, and what happens when ids are
 * unknown or none are given.
 */
#include "StoreFixture.h"

namespace {

using testing::ElementsAre;

// Two interviews and the evidence of two findings: accepted and pending excerpts, links made at the same moment,
// a link whose excerpt is gone and one whose excerpt's line is gone.
class CaseReadsTest : public StoreFixture
{
protected:
    CaseReadsTest()
    {
        m_database.insertRecording(recording(id(1)));
        m_database.insertRecording(recording(id(2)));
        m_database.commitTranscriptionResult(id(1), { segment(id(11), id(1), 0), segment(id(12), id(1), 1) }, {}, {});
        m_database.commitTranscriptionResult(id(2), { segment(id(21), id(2), 0) }, {}, {});
        m_database.insertCode(code(id(30)));
        m_database.insertCodeAssignment(assignment(id(40), id(11), id(30)));
        m_database.insertCodeAssignment(assignment(id(41), id(21), id(30), 0, 5, CodeAssignmentStatus::pending));
        m_database.insertCodeAssignment(assignment(id(42), id(12), id(30)));
        m_database.insertFinding(finding(id(60)));
        m_database.insertFinding(finding(id(61)));
        using Role = FindingEvidence::Role;
        // The links go in as 75, 73, 72, 71, 74, which differs from the expected order, so a read
        // that merely followed insertion would fail. 73 and 72 share a time to test the tie.
        m_database.addFindingEvidence(link(id(75), id(61), id(41), Role::context, {}, at(12)));
        m_database.addFindingEvidence(link(id(73), id(60), id(41), Role::complicates, {}, at(10)));
        m_database.addFindingEvidence(link(id(72), id(60), id(40), Role::supports, {}, at(10)));
        m_database.addFindingEvidence(link(id(71), id(60), id(42), Role::supports, QStringLiteral("note"), at(9)));
        m_database.addFindingEvidence(link(id(74), id(61), id(40), Role::supports, {}, at(11)));
        // Rows the store's own operations never leave behind, planted to show they are read without failing.
        execute("INSERT INTO finding_evidence (id, findingId, assignmentId, role, note, createdAt) VALUES "
                "('00000000-0000-4000-8000-000000000076', '00000000-0000-4000-8000-000000000061', "
                "'00000000-0000-4000-8000-000000000099', 'supports', '', '2024-05-01 13:00:00.000')");
        // Assignment 42 stays behind without its line, so link 71 still leads to an excerpt but no
        // longer to a recording.
        execute("DELETE FROM segment WHERE id = '00000000-0000-4000-8000-000000000012'");
        // Word timings nobody can decode: the reads never touch them.
        execute("UPDATE segment SET wordsJSON = 'not words'");
    }

    static QList<QUuid> linksOf(const QList<CaseEvidence> &evidence)
    {
        QList<QUuid> ids;
        for (const CaseEvidence &placed : evidence)
            ids.append(placed.link.id);
        return ids;
    }
};

TEST_F(CaseReadsTest, EveryLinkComesPlacedInItsInterviewByFindingOldestFirst)
{
    const QList<CaseEvidence> all = m_database.fetchCaseEvidence();
    // By finding, then by creation; 72 and 73 were made at the same moment and keep the order they were made in.
    EXPECT_THAT(linksOf(all), ElementsAre(id(71), id(73), id(72), id(74), id(75), id(76)));

    QList<FindingEvidence> links;
    for (const CaseEvidence &placed : all)
        links.append(placed.link);
    QList<FindingEvidence> perFinding = m_database.fetchEvidence(id(60));
    perFinding.append(m_database.fetchEvidence(id(61)));
    // The combined read must agree with the per-finding reads in both content and order, here
    // finding 60 followed by 61.
    EXPECT_EQ(links, perFinding);

    // The first number is a position in the combined list, not an id. Position 0 is link 71:
    // status and segment 12 are still known from its assignment, but the recording is found
    // through the segment row, which is gone. Position 5 is link 76, whose assignment does not
    // exist, so nothing can be filled in.
    const struct
    {
        int link;
        std::optional<CodeAssignmentStatus> status;
        std::optional<QUuid> segment;
        std::optional<QUuid> recording;
    } places[] = {
        { 0, CodeAssignmentStatus::accepted, id(12), std::nullopt }, // its line is gone
        { 1, CodeAssignmentStatus::pending, id(21), id(2) },
        { 2, CodeAssignmentStatus::accepted, id(11), id(1) },
        { 5, std::nullopt, std::nullopt, std::nullopt }, // its excerpt is gone
    };
    for (const auto &place : places) {
        SCOPED_TRACE(place.link);
        EXPECT_EQ(all[place.link].excerptStatus, place.status);
        EXPECT_EQ(all[place.link].segmentId, place.segment);
        EXPECT_EQ(all[place.link].recordingId, place.recording);
    }
}

TEST_F(CaseReadsTest, NamedLinksAreReadInTheSameOrderAndUnknownOnesLeftOut)
{
    const QList<CaseEvidence> all = m_database.fetchCaseEvidence();
    // The order of the request has no effect: 73, 72 and 76 come back as positions 1, 2 and 5 of
    // the full read, and 99 matches no link. An empty set means no links, whereas the call without
    // an argument reads them all.
    const QList<CaseEvidence> named = m_database.fetchCaseEvidence({ id(76), id(72), id(99), id(73) });
    EXPECT_THAT(named, ElementsAre(all[1], all[2], all[5]));
    EXPECT_TRUE(m_database.fetchCaseEvidence(QSet<QUuid> {}).isEmpty());
}

TEST_F(CaseReadsTest, ProfilesOfTheNamedRecordingsOnly)
{
    const InterviewProfile first { id(1),
                                   QStringLiteral("P01"),
                                   QStringLiteral("Ward"),
                                   { InterviewAttribute { id(80), QStringLiteral("role"), QStringLiteral("nurse") } },
                                   at(9) };
    m_database.saveInterviewProfile(first);
    m_database.saveInterviewProfile({ id(2), QStringLiteral("P02"), {}, {}, at(9) });
    // Recording 3 has no profile and is skipped without an error, and the profile of recording 2
    // stays out because it was not asked for.
    EXPECT_THAT(m_database.fetchInterviewProfiles({ id(1), id(3) }), ElementsAre(first));
    EXPECT_EQ(m_database.fetchInterviewProfiles({ id(1), id(2) }).size(), 2);
    EXPECT_TRUE(m_database.fetchInterviewProfiles({}).isEmpty());
}

} // namespace
