/*
 * Checks how a question's findings and their evidence are summed up into counts, a priority per
 * finding, and the icon, tint and text that tell the researcher what to do next. Material holds
 * the input lists in memory, and pulse() passes them to QuestionReadingPulse::build(), so no store
 * or event loop is involved. A test adds findings, links them to recordings by index, and then
 * builds the pulse.
 */
#include <questions/QuestionReadingPulse.h>

#include <gmock/gmock.h>

namespace {

// A small project in memory: recordings, one line per recording, one coded excerpt per line.
struct Material
{
    // Entry i of recordings, segments and assignments belong together. That lets link() take a
    // recording's index and use it for the assignment; adding to one list alone would break the
    // match.
    explicit Material(int recordingCount)
    {
        for (int index = 0; index < recordingCount; ++index) {
            Recording recording;
            recording.id = QUuid::createUuid();
            recordings.append(recording);
            Segment segment;
            segment.id = QUuid::createUuid();
            segment.recordingId = recording.id;
            segments.append(segment);
            CodeAssignment assignment;
            assignment.id = QUuid::createUuid();
            assignment.segmentId = segment.id;
            assignments.append(assignment);
        }
    }

    // Appends a copy and returns the value, so changing the returned finding does not alter the
    // project. Tests use it for its id.
    Finding finding(const QString &title, Finding::Status status = Finding::Status::developing)
    {
        Finding value { QUuid::createUuid(), title, {}, question.id, status, {}, {} };
        findings.append(value);
        return value;
    }
    // The index must be below the count given to the constructor. Evidence stores the assignment's
    // id, so the pulse has to go from assignment to segment to recording to learn which case was
    // heard.
    void link(const Finding &finding, FindingEvidence::Role role, int recordingIndex)
    {
        evidence.append({ QUuid::createUuid(), finding.id, assignments.at(recordingIndex).id, role, {}, {} });
    }
    // Builds anew from the lists as they stand at each call; a pulse taken earlier does not follow
    // later additions.
    QuestionReadingPulse pulse() const
    {
        return QuestionReadingPulse::build(question, findings, evidence, assignments, segments, recordings);
    }

    ResearchQuestion question { QUuid::createUuid(), QStringLiteral("How?"), {}, {}, {} };
    QList<Finding> findings;
    QList<FindingEvidence> evidence;
    QList<CodeAssignment> assignments;
    QList<Segment> segments;
    QList<Recording> recordings;
};

using Role = FindingEvidence::Role;

TEST(QuestionReadingPulseTest, AQuestionWithoutFindingsInvitesTheFirstOne)
{
    // The two recordings do not matter here: cases count once evidence reaches them, so the count
    // stays 0.
    const QuestionReadingPulse pulse = Material(2).pulse();
    EXPECT_TRUE(pulse.findings().isEmpty());
    EXPECT_EQ(pulse.evidenceCount(), 0);
    EXPECT_EQ(pulse.caseCount(), 0);
    EXPECT_FALSE(pulse.nextFindingID());
    EXPECT_THAT(pulse.detail().toStdString(), testing::StartsWith("Write a researcher-authored finding"));
    EXPECT_EQ(pulse.icon(), QStringLiteral("circle.dashed"));
    EXPECT_EQ(pulse.tint(), QuestionReadingPulse::Tint::accent);
}

TEST(QuestionReadingPulseTest, PriorityFollowsTheFirstRuleThatHolds)
{
    // Rules in order: no link gives 0, marked as needing evidence 1, no complicating link 2,
    // complicated with interviews still unheard 3, and complicated with every interview heard 4.
    // The first row fits both of the first two rules and must get 0.
    const struct
    {
        const char *name;
        int recordings;
        Finding::Status status;
        // Each pair is a role and the index of the recording it is linked to, which must be below
        // the row's recordings. In the one-interview row both links reach recording 0, so 1 of 1
        // is heard and the priority is 4; the same links among two recordings hear 1 of 2 and give
        // 3.
        QList<QPair<Role, int>> links;
        int priority;
        // Priorities 0 and 1 share an icon and a tint, so the number is what tells them apart.
        const char *icon;
        QuestionReadingPulse::Tint tint;
    } cases[] = {
        { "no link, even when marked as needing evidence",
          2,
          Finding::Status::needsMoreEvidence,
          {},
          0,
          "circle.dashed",
          QuestionReadingPulse::Tint::accent },
        { "marked as needing evidence",
          2,
          Finding::Status::needsMoreEvidence,
          { { Role::supports, 0 } },
          1,
          "circle.dashed",
          QuestionReadingPulse::Tint::accent },
        { "context only is still uncomplicated",
          2,
          Finding::Status::developing,
          { { Role::context, 0 } },
          2,
          "arrow.triangle.branch",
          QuestionReadingPulse::Tint::danger },
        { "complicated in a one-interview project",
          1,
          Finding::Status::supported,
          { { Role::supports, 0 }, { Role::complicates, 0 } },
          4,
          "circle.lefthalf.filled",
          QuestionReadingPulse::Tint::success },
        { "complicated, one of two interviews heard",
          2,
          Finding::Status::developing,
          { { Role::supports, 0 }, { Role::complicates, 0 } },
          3,
          "square.dashed",
          QuestionReadingPulse::Tint::accent },
        { "complicated, every interview heard",
          2,
          Finding::Status::developing,
          { { Role::supports, 0 }, { Role::complicates, 1 } },
          4,
          "circle.lefthalf.filled",
          QuestionReadingPulse::Tint::success },
    };
    for (const auto &row : cases) {
        // A fresh project for each row holds a single finding, so the pulse's icon and tint can
        // come from no other.
        Material material(row.recordings);
        const Finding finding = material.finding(QStringLiteral("Claim"), row.status);
        for (const auto &[role, recording] : row.links)
            material.link(finding, role, recording);
        const QuestionReadingPulse pulse = material.pulse();
        EXPECT_EQ(pulse.priority(finding), row.priority) << row.name;
        EXPECT_EQ(pulse.icon(), QString::fromUtf8(row.icon)) << row.name;
        EXPECT_EQ(pulse.tint(), row.tint) << row.name;
    }
}

TEST(QuestionReadingPulseTest, TheHeardSentenceCountsCasesWithoutASingularForm)
{
    Material material(2);
    const Finding finding = material.finding(QStringLiteral("Claim"));
    material.link(finding, Role::supports, 0);
    // Both links lead to recording 0, so two pieces of evidence are one case heard, out of two in
    // the project.
    material.link(finding, Role::complicates, 0);
    EXPECT_THAT(material.pulse().detail().toStdString(),
                testing::StartsWith("This reading currently hears 1 of 2 cases."));
}

TEST(QuestionReadingPulseTest, EveryLinkCountsButOnlyResolvableOnesReachACase)
{
    Material material(2);
    const Finding first = material.finding(QStringLiteral("First"));
    const Finding second = material.finding(QStringLiteral("Second"));
    material.link(first, Role::supports, 0);
    material.link(second, Role::supports, 0);
    // This assignment id is in no list, so the link cannot be followed to a recording.
    material.evidence.append({ QUuid::createUuid(), second.id, QUuid::createUuid(), Role::complicates, {}, {} });

    const QuestionReadingPulse pulse = material.pulse();
    // All three links count, including the unresolvable one. Both resolvable links lead to
    // recording 0, so the project has one case heard.
    EXPECT_EQ(pulse.evidenceCount(), 3);
    EXPECT_EQ(pulse.caseCount(), 1);
    // The broken link still counts as a complication, while the single case comes from the
    // supporting link of the same finding.
    EXPECT_EQ(pulse.reading(second.id).complicationCount, 1);
    EXPECT_EQ(pulse.reading(second.id).caseIDs.size(), 1);
}

TEST(QuestionReadingPulseTest, EqualPrioritiesOrderByTitleIgnoringCaseThenKeepTheirOrder)
{
    Material material(2);
    // Added first on purpose: neither finding has evidence, so they tie on priority, and picking
    // by position would give "beta".
    const Finding later = material.finding(QStringLiteral("beta"));
    const Finding first = material.finding(QStringLiteral("Alpha"));
    EXPECT_EQ(material.pulse().nextFindingID(), first.id);

    Material twins(2);
    const Finding newer = twins.finding(QStringLiteral("Same"));
    twins.finding(QStringLiteral("Same"));
    // With priority and title both equal, the finding that comes first in the list wins, so the
    // sort has to be stable.
    EXPECT_EQ(twins.pulse().nextFindingID(), newer.id);
    Q_UNUSED(later)
}

} // namespace
