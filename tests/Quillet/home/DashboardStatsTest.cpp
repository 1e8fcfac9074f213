/*
 * Checks the statistics behind the research home, first as a plain computation over a store and
 * then as the project window delivers them. The fixture writes recordings, excerpts, findings and
 * links into a real store, and the tests compare the counts, the order of the findings and the
 * advice given for each question. The window tests need settle() before they look, because a
 * refresh delivers its result later through the event loop.
 */
#include "Quillet/StudyFixture.h"

#include <app/ProjectDashboardStats.h>

#include <QSignalSpy>
#include <QtGlobal>

namespace {

using QuilletTest::StudyFixture;

class DashboardStatsTest : public StudyFixture
{
};

// The same empty value is what the window shows after a store error, so a fresh project has to
// match it exactly.
TEST_F(DashboardStatsTest, AnEmptyProjectGivesTheEmptyStatistics)
{
    EXPECT_EQ(ProjectDashboardStats::compute(store()), ProjectDashboardStats::empty());
}

// Builds one study in which the counts are easy to get wrong: an excerpt is rejected, another is
// deleted, one recording is reached twice, and findings sit outside the questions.
TEST_F(DashboardStatsTest, CountsPulsesAndQuestionThreadsComeFromOneRead)
{
    const Recording ward = addRecording(QStringLiteral("Ward"));
    const Recording clinic = addRecording(QStringLiteral("Clinic"));
    const Recording home = addRecording(QStringLiteral("Home visit"));
    const Segment wardLine = addSegment(ward);
    const Segment wardLine2 = addSegment(ward);
    const Segment clinicLine = addSegment(clinic);
    addSegment(home);
    const Code code = addCode();
    addCode(QStringLiteral("Handover"));
    const CodeAssignment wardQuote = addExcerpt(wardLine, code);
    const CodeAssignment wardQuote2 = addExcerpt(wardLine2, code);
    const CodeAssignment clinicQuote = addExcerpt(clinicLine, code);
    const CodeAssignment rejected = addExcerpt(clinicLine, code, CodeAssignmentStatus::rejected);
    addExcerpt(wardLine, code); // accepted, used by no finding
    const CodeAssignment gone = addExcerpt(clinicLine, code);

    const ResearchQuestion first = addQuestion(QStringLiteral("How do nurses cope?"), 1);
    const ResearchQuestion second = addQuestion(QStringLiteral("What breaks at night?"), 2);
    addQuestion(QStringLiteral("Unanswered"), 3);

    // Same priority (no complication): the title decides, ignoring case.
    const Finding bravo = addFinding(QStringLiteral("bravo lists"), first.id, Finding::Status::developing, 5);
    const Finding alpha = addFinding(QStringLiteral("Alpha handovers"), first.id, Finding::Status::supported, 4);
    const Finding tension = addFinding(QStringLiteral("Tension"), second.id, Finding::Status::developing, 3);
    const Finding needs = addFinding(QStringLiteral("Needs"), std::nullopt, Finding::Status::needsMoreEvidence, 2);
    const Finding strayQuestion
        = addFinding(QStringLiteral("Stray"), QUuid::createUuid(), Finding::Status::developing, 1);
    link(bravo, wardQuote);
    link(bravo, wardQuote2); // same recording twice: one reached
    link(alpha, clinicQuote);
    link(alpha, rejected, FindingEvidence::Role::context); // counts although rejected
    link(tension, wardQuote, FindingEvidence::Role::complicates);
    link(tension, clinicQuote);
    link(tension, gone);
    session().deleteCodeAssignment(gone.id); // its link stays in the role count but reaches nothing
    // Written as raw SQL because link() takes an existing excerpt, while this row needs an
    // assignment id that belongs to none.
    execute("INSERT INTO finding_evidence (id, findingId, assignmentId, role, note, createdAt) SELECT '"
            + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toUtf8() + "', '"
            + tension.id.toString(QUuid::WithoutBraces).toUpper().toUtf8() + "', '"
            + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toUtf8()
            + "', 'supports', '', '2025-03-01 09:00:00.000'");
    addProfile(ward, QStringLiteral("P01"));
    addMemo(QStringLiteral("Older"), 1);
    const ResearchMemo latest = addMemo(QStringLiteral("Latest"), 9);

    const ProjectDashboardStats stats = ProjectDashboardStats::compute(store());
    EXPECT_EQ(stats.segmentCount, 4);
    EXPECT_EQ(stats.codeCount, 2);
    // Six excerpts were added; the rejected one and the deleted one drop out, which leaves four.
    // The excerpt that no finding uses still counts.
    EXPECT_EQ(stats.acceptedQuoteCount, 4);
    EXPECT_EQ(stats.findingCount, 5);
    // The terms are bravo, alpha and Tension. Alpha's 2 includes the link to the rejected excerpt,
    // and Tension's 3 includes one link with no excerpt behind it.
    EXPECT_EQ(stats.evidenceCount, 2 + 2 + 3);
    EXPECT_EQ(stats.profileCount, 1);
    EXPECT_EQ(stats.memoCount, 2);
    // Two findings lie outside the three questions, Needs without a question and Stray with an
    // unknown question id, yet just one of them may count as cross-cutting.
    EXPECT_EQ(stats.crossCuttingFindingCount, 1);
    ASSERT_TRUE(stats.latestMemo);
    EXPECT_EQ(stats.latestMemo->id, latest.id);

    QStringList order;
    for (const FindingPulse &pulse : stats.findingPulses)
        order.append(pulse.title);
    // Lower priority numbers come first: Needs has 0 by its status, Stray 1 without evidence,
    // alpha and bravo 2 with support but no complication, and Tension 3 because something
    // complicates it.
    EXPECT_EQ(order, (QStringList { "Needs", "Stray", "Alpha handovers", "bravo lists", "Tension" }));
    const FindingPulse &tensionPulse = stats.findingPulses.last();
    EXPECT_EQ(tensionPulse.supportCount, 2); // the planted link to no excerpt counts in its role
    EXPECT_EQ(tensionPulse.complicationCount, 1);
    // Tension reaches Ward through the complicating excerpt and Clinic through the supporting one;
    // a link without an excerpt adds no recording.
    EXPECT_EQ(tensionPulse.recordingCount, 2);
    // Index 3 is bravo, whose two excerpts both come from Ward.
    EXPECT_EQ(stats.findingPulses[3].recordingCount, 1);

    ASSERT_EQ(stats.researchQuestionPulses.size(), 3);
    // Both findings of the first question add up: two links of bravo and two of alpha make 4.
    // Alpha comes earlier in the pulse order, so it is the one the advice names.
    const ResearchQuestionPulse &coping = stats.researchQuestionPulses[0];
    EXPECT_EQ(coping.id, first.id);
    EXPECT_EQ(coping.findingCount, 2);
    EXPECT_EQ(coping.evidenceCount, 4);
    EXPECT_EQ(coping.attentionFindingID, alpha.id);
    EXPECT_EQ(coping.attention, QStringLiteral("Next: look for material that complicates Alpha handovers."));
    // Complicated, reaching two of three interviews.
    EXPECT_EQ(stats.researchQuestionPulses[1].attention,
              QStringLiteral("Next: re-read an unrepresented case for Tension."));
    EXPECT_FALSE(stats.researchQuestionPulses[2].attentionFindingID);
    EXPECT_EQ(stats.researchQuestionPulses[2].attention,
              QStringLiteral("No finding yet \u2014 let the strongest coded pattern become a provisional claim."));
    Q_UNUSED(needs);
    Q_UNUSED(strayQuestion);
}

// The advice looks at the linked evidence before the status, so one status can lead to different
// sentences: a finding marked as needing evidence is told to attach an excerpt when nothing is
// linked, and to gather material once something is.
TEST(ResearchQuestionAttention, EvidenceIsTestedBeforeStatus)
{
    // The numbers are, in order, supporting, complicating and context links, then the recordings
    // reached.
    const auto pulse = [](Finding::Status status, int support, int complication, int context, int reached) {
        FindingPulse made;
        made.title = QStringLiteral("Night lists");
        made.status = status;
        made.supportCount = support;
        made.complicationCount = complication;
        made.contextCount = context;
        made.recordingCount = reached;
        return made;
    };
    using Status = Finding::Status;
    // With a complication present, coverage decides. Reaching 2 of 3 recordings asks for another
    // case, while 1 of 1 and 3 of 3 leave nothing unread and point to the memo. Four context links
    // in the last row do not stand in for a complication.
    const struct
    {
        FindingPulse pulse;
        int recordings;
        const char *sentence;
    } cases[] = {
        { pulse(Status::needsMoreEvidence, 0, 0, 0, 0), 3, "Next: attach an exact excerpt to Night lists." },
        { pulse(Status::needsMoreEvidence, 0, 2, 0, 1), 3, "Next: gather material for Night lists." },
        { pulse(Status::developing, 1, 1, 0, 1), 1,
          "Night lists carries a visible tension \u2014 preserve it in the next memo." },
        { pulse(Status::developing, 1, 1, 0, 2), 3, "Next: re-read an unrepresented case for Night lists." },
        { pulse(Status::developing, 1, 1, 0, 3), 3,
          "Night lists carries a visible tension \u2014 preserve it in the next memo." },
        { pulse(Status::supported, 0, 0, 4, 1), 3, "Next: look for material that complicates Night lists." },
    };
    for (const auto &row : cases)
        EXPECT_EQ(researchQuestionAttention(row.pulse, row.recordings), QString::fromUtf8(row.sentence));
    // Priority works the other way round from the advice: the status of needing evidence gives 0
    // before the links are considered.
    EXPECT_EQ(pulse(Status::needsMoreEvidence, 0, 0, 0, 0).priority(), 0);
    EXPECT_EQ(pulse(Status::supported, 0, 0, 0, 0).priority(), 1);
    EXPECT_EQ(pulse(Status::supported, 1, 0, 1, 1).priority(), 2);
    EXPECT_EQ(pulse(Status::supported, 1, 1, 0, 1).priority(), 3);
}

// Global because a Qt message handler is a plain function pointer and has nowhere to carry a list
// of its own.
QStringList capturedWarnings;

// While installed, this replaces the normal output: warnings are collected and messages of other
// types are dropped.
void captureWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg)
        capturedWarnings.append(message);
}

// A failed read must not leave the old numbers standing or block the project. The window starts
// with a code count of 1, so the empty statistics at the end are a visible change.
TEST_F(DashboardStatsTest, AStoreErrorEmptiesTheStatisticsWithOneDiagnosticLine)
{
    const Recording ward = addRecording(QStringLiteral("Ward"));
    addCode();
    addMemo(QStringLiteral("Memo"));
    auto window = openWindow();
    EXPECT_EQ(window->dashboardStats().codeCount, 1);

    // A memo whose list of cases cannot be read fails the memo read, and with it the whole computation.
    execute("UPDATE research_memo SET caseIdsJSON = 'not a list'");
    capturedWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureWarnings);
    // Leaving the research home and returning to it makes the window compute again. The handler
    // stays installed until settle() has returned, since the warning comes with the computation; a
    // single captured line also shows that the error is not reported twice.
    window->setSelection(ProjectSidebarItem::findings());
    window->setSelection(ProjectSidebarItem::researchHome());
    settle();
    qInstallMessageHandler(previous);
    EXPECT_EQ(window->dashboardStats(), ProjectDashboardStats::empty());
    ASSERT_EQ(capturedWarnings.size(), 1);
    EXPECT_THAT(capturedWarnings.first().toStdString(), testing::HasSubstr("Research Home statistics"));
    // The error stays with the statistics and does not turn into a failure to load the project.
    EXPECT_FALSE(window->loadError());
    Q_UNUSED(ward);
}

TEST_F(DashboardStatsTest, TheWindowRecomputesWhenQuestionsChangeAndKeepsOnlyTheNewestResult)
{
    addRecording(QStringLiteral("Ward"));
    auto window = openWindow();
    EXPECT_TRUE(window->dashboardStats().researchQuestionPulses.isEmpty());
    addQuestion(QStringLiteral("Who decides?"));
    // Several requests in a row: only one result, the newest, is delivered.
    window->refreshDashboardStats();
    window->refreshDashboardStats();
    // The spy is attached after the refresh calls and still sees the delivery, because results
    // arrive through the event loop and not inside refreshDashboardStats().
    QSignalSpy delivered(window.get(), &ProjectViewState::dashboardStatsChanged);
    settle();
    EXPECT_EQ(delivered.count(), 1);
    ASSERT_EQ(window->dashboardStats().researchQuestionPulses.size(), 1);
}

} // namespace
