// The evidence review queue and the attach sheet against a real package: which excerpts wait, in which order, and
// what a decision writes.
#include "../ModelChecks.h"
#include "FindingsFixture.h"

#include <findings/EvidenceReviewQueueState.h>

#include <QLocale>

#include <cmath>
#include <tuple>

namespace {

using Role = FindingEvidence::Role;

// The queue tests share one sequence: build the queue on the fixture's session, call loadData,
// settle the session, and only then look at the items.
class EvidenceReviewQueueStateTest : public FindingsFixture
{
protected:
    // Keeps the queue's own order and any repeated text, so a test can compare the result with an
    // exact sequence.
    QList<QString> excerpts(const EvidenceReviewQueueState &queue) const
    {
        QList<QString> texts;
        for (const EvidenceReviewItem &item : queue.items())
            texts.append(item.excerpt());
        return texts;
    }
};

TEST_F(EvidenceReviewQueueStateTest, onlyAcceptedExcerptsThatNoFindingLinksWait)
{
    const QList<CodeAssignment> coded = acceptedSampleCoding();
    ASSERT_EQ(coded.size(), 4);
    const Finding finding = addFinding(QStringLiteral("Export friction"));
    // The role plays no part in leaving the queue: a context link takes the excerpt out just as a
    // supporting one would.
    addLink(finding.id, coded[0].id, Role::context);
    // Code deleted: the excerpt no longer resolves and is left out silently.
    execute("DELETE FROM \"code\" WHERE id = '" + coded[1].codeId.toString(QUuid::WithoutBraces).toUpper().toUtf8()
            + "'");
    const Recording other = addRecording(QStringLiteral("Ward"));
    // A pending line must not wait. Its id is never put into the expected set, so the comparison
    // below fails if the queue offers it.
    addCodedLine(other.id, 1, QStringLiteral("Pending line"), CodeAssignmentStatus::pending);

    EvidenceReviewQueueState queue(session());
    queue.loadData();
    QuilletTest::settle(session());
    // Compared as sets because this test is about membership; the order has a test of its own.
    QSet<QUuid> waiting;
    for (const EvidenceReviewItem &item : queue.items())
        waiting.insert(item.id());
    QSet<QUuid> expected;
    // The deleted code is matched by codeId rather than by assignment, so any other excerpt under
    // the same code is left out of the expectation too.
    for (const CodeAssignment &assignment : coded)
        if (assignment.id != coded[0].id && assignment.codeId != coded[1].codeId)
            expected.insert(assignment.id);
    EXPECT_EQ(waiting, expected);
    EXPECT_EQ(queue.findings().size(), 1);
    // With nothing chosen yet, the first waiting excerpt and the only finding are selected by the
    // load itself.
    EXPECT_EQ(queue.selectedAssignmentID(), queue.items().first().id());
    EXPECT_EQ(queue.selectedFindingID(), finding.id);
}

TEST_F(EvidenceReviewQueueStateTest, recordingsOrderByNameWhateverTheirCaseThenByTime)
{
    // Four recordings but three names: two share "alpha" exactly, and "ALPHA" differs from them
    // only in case. The lines are added out of order so that insertion order cannot pass for the
    // sorted one.
    const Recording beta = addRecording(QStringLiteral("Beta"));
    const Recording alpha = addRecording(QStringLiteral("alpha"));
    const Recording shouting = addRecording(QStringLiteral("ALPHA"));
    const Recording twin = addRecording(QStringLiteral("alpha"));
    addCodedLine(beta.id, 5, QStringLiteral("beta 5"));
    addCodedLine(alpha.id, 40, QStringLiteral("alpha 40"));
    addCodedLine(shouting.id, 1, QStringLiteral("ALPHA 1"));
    addCodedLine(alpha.id, 10, QStringLiteral("alpha 10"));
    addCodedLine(twin.id, 20, QStringLiteral("twin 20"));
    addCodedLine(shouting.id, 30, QStringLiteral("ALPHA 30"));
    // Clears the sample recording's coding so that only the six lines above wait. Ids are compared
    // as upper-case text without braces, the form used for every id written into SQL here.
    execute("DELETE FROM \"code_assignment\" WHERE segmentId IN (SELECT id FROM \"segment\" WHERE "
            "recordingId = '"
            + sampleRecordingId.toString(QUuid::WithoutBraces).toUpper().toUtf8() + "')");

    EvidenceReviewQueueState queue(session());
    queue.loadData();
    QuilletTest::settle(session());
    // Names equal but for case form separate runs in a fixed order; identical names form one run in time order.
    EXPECT_THAT(excerpts(queue),
                testing::ElementsAre(QStringLiteral("ALPHA 1"), QStringLiteral("ALPHA 30"), QStringLiteral("alpha 10"),
                                     QStringLiteral("twin 20"), QStringLiteral("alpha 40"), QStringLiteral("beta 5")));
}

TEST_F(EvidenceReviewQueueStateTest, attachingRebuildsTheQueueAndStartsTheNextReadingAfresh)
{
    const Finding older = addFinding(QStringLiteral("Older"), 30);
    const Finding latest = addFinding(QStringLiteral("Latest"), 5);
    EvidenceReviewQueueState queue(session());
    QuilletTest::checkModel(&queue.itemsModel());
    queue.loadData();
    QuilletTest::settle(session());
    ASSERT_EQ(queue.items().size(), 4);
    ASSERT_EQ(queue.selectedFindingID(), latest.id);

    // A copy, because attaching rebuilds the list this item comes from and its id is still needed
    // afterwards.
    const EvidenceReviewItem second = queue.items()[1];
    queue.setSelectedAssignmentID(second.id());
    // Every choice made here differs from the state after loading, so the checks below can tell
    // what is reset from what is carried over.
    queue.setSelectedFindingID(older.id);
    queue.setRole(Role::complicates);
    queue.setNote(QStringLiteral(" \n "));
    // No settle follows: the link is stored and the queue rebuilt by the time attach returns.
    queue.attach(*queue.selectedItem());

    const QList<FindingEvidence> links = store().fetchEvidence(older.id);
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links.first().assignmentId, second.id());
    EXPECT_EQ(links.first().role, Role::complicates);
    EXPECT_EQ(links.first().note, QString()) << "a blank note is stored empty";
    EXPECT_EQ(queue.items().size(), 3);
    // The item at index 1 was attached, so keeping the position would select its old neighbour.
    // The selection goes back to index 0 instead.
    EXPECT_EQ(queue.selectedAssignmentID(), queue.items().first().id()) << "the first item, not the neighbour";
    EXPECT_EQ(queue.selectedFindingID(), older.id) << "the chosen finding carries over";
    // Role and note belong to one reading, so they return to supports and empty, unlike the
    // finding, which is kept for the next excerpt.
    EXPECT_EQ(queue.role(), Role::supports);
    EXPECT_EQ(queue.note(), QString());
}

TEST_F(EvidenceReviewQueueStateTest, anExcerptLinkedOnAnotherScreenLeavesTheOpenQueue)
{
    const Finding finding = addFinding(QStringLiteral("Export friction"));
    EvidenceReviewQueueState queue(session());
    queue.loadData();
    QuilletTest::settle(session());
    ASSERT_EQ(queue.items().size(), 4);
    const QUuid reading = queue.items().first().id();
    queue.setNote(QStringLiteral("half written"));

    // The linked item is not the one being read, and loadData is not called again: the open queue
    // picks up the change once the session has settled.
    addLink(finding.id, queue.items()[2].id());
    QuilletTest::settle(session());
    EXPECT_EQ(queue.items().size(), 3);
    EXPECT_EQ(queue.selectedAssignmentID(), reading) << "the excerpt being read stays";
    EXPECT_EQ(queue.note(), QStringLiteral("half written"));
}

TEST_F(EvidenceReviewQueueStateTest, aFailedAttachKeepsTheDecision)
{
    const Finding finding = addFinding(QStringLiteral("Export friction"));
    EvidenceReviewQueueState queue(session());
    queue.loadData();
    QuilletTest::settle(session());
    queue.setRole(Role::context);
    queue.setNote(QStringLiteral("typed note"));
    // Deleted without settling, so the attach still goes out for the finding the queue had
    // selected and is refused.
    session().deleteFinding(finding.id);

    queue.attach(*queue.selectedItem());
    // Asserted rather than expected because the next line dereferences the error.
    ASSERT_TRUE(queue.saveError());
    EXPECT_EQ(queue.saveError()->message, QStringLiteral("This finding no longer exists."));
    EXPECT_EQ(queue.items().size(), 4);
    EXPECT_EQ(queue.role(), Role::context);
    EXPECT_EQ(queue.note(), QStringLiteral("typed note"));
}

TEST_F(EvidenceReviewQueueStateTest, aFailedReadKeepsBothSelections)
{
    const Finding chosen = addFinding(QStringLiteral("Chosen"), 30);
    addFinding(QStringLiteral("Latest"), 5);
    EvidenceReviewQueueState queue(session());
    queue.loadData();
    QuilletTest::settle(session());
    // Neither selection is the default one: the finding is not the latest and the excerpt is the
    // third. A fallback to the defaults would therefore show up in the checks below.
    queue.setSelectedFindingID(chosen.id);
    const QUuid reading = queue.items()[2].id();
    queue.setSelectedAssignmentID(reading);

    // The findings still read, what follows them no longer does; the chosen finding goes on another screen.
    execute("ALTER TABLE \"speaker\" RENAME TO \"speaker_away\"");
    // Leaves one finding in the store, so the count of 2 below can only come from the list loaded
    // earlier.
    session().deleteFinding(chosen.id);
    QuilletTest::settle(session());
    queue.loadData();
    QuilletTest::settle(session());
    ASSERT_TRUE(queue.loadError());
    EXPECT_EQ(queue.findings().size(), 2) << "the findings of the failed read are not taken";
    EXPECT_EQ(queue.selectedFindingID(), chosen.id);
    EXPECT_EQ(queue.selectedAssignmentID(), reading);
    EXPECT_EQ(queue.items().size(), 4);
}

TEST_F(EvidenceReviewQueueStateTest, withoutFindingsNothingCanBeAttached)
{
    EvidenceReviewQueueState queue(session());
    queue.loadData();
    QuilletTest::settle(session());
    EXPECT_TRUE(queue.findings().isEmpty());
    EXPECT_FALSE(queue.canAttach());
    // The call is made although canAttach is false: attach itself has to do nothing without a
    // finding, and all four excerpts keep waiting.
    queue.attach(queue.items().first());
    EXPECT_EQ(queue.items().size(), 4);
}

TEST_F(EvidenceReviewQueueStateTest, itemsReadTheirSourceAndStart)
{
    const Recording ward = addRecording(QStringLiteral("Ward interview 3"));
    InterviewProfile profile;
    profile.recordingId = ward.id;
    profile.caseLabel = QStringLiteral(" Night shift ");
    profile.updatedAt = QDateTime::currentDateTimeUtc();
    session().saveInterviewProfile(profile);
    // The text and the case label above carry outer spaces, and both are expected trimmed.
    CodeAssignment coded = addCodedLine(ward.id, 75.9, QStringLiteral("  Handover runs late.  "));
    // The line has 23 characters including its outer spaces, so 40 to 50 lies wholly past its end
    // and selects nothing.
    coded.rangeStart = 40;
    coded.rangeEnd = 50;
    session().updateCodeAssignment(coded);

    EvidenceReviewQueueState queue(session());
    queue.loadData();
    QuilletTest::settle(session());
    // Looked up by id because the sample excerpts wait in the same queue.
    const auto item = std::find_if(queue.items().cbegin(), queue.items().cend(),
                                   [&](const EvidenceReviewItem &candidate) { return candidate.id() == coded.id; });
    ASSERT_NE(item, queue.items().cend());
    EXPECT_EQ(item->excerpt(), QStringLiteral("Handover runs late.")) << "an empty range shows the whole line";
    // The same start of 75.9 seconds reads two ways: the row label rounds to 76s, while the
    // timecode in the source line drops the fraction and gives 1:15.
    EXPECT_EQ(item->secondsLabel(), QStringLiteral("76s"));
    EXPECT_EQ(item->caseOrRecording(), QStringLiteral("Night shift"));
    EXPECT_EQ(item->sourceLine(),
              QStringLiteral("Case: Night shift \u00B7 %1 \u00B7 Ward interview 3 \u00B7 1:15").arg(item->code.name));
}

// A row's start is a count of seconds, not a position in minutes: the rows of one recording are easy to compare.
TEST(EvidenceReviewItemTest, aRowShowsItsStartAsWholeSecondsInTheUsersDigits)
{
    // The default locale is shared by the whole process, so it is kept here and put back after the
    // loop.
    const QLocale before;
    const std::tuple<QLocale, double, QString> cases[] = {
        { QLocale(QLocale::English, QLocale::UnitedStates), 83, QStringLiteral("83s") },
        { QLocale(QLocale::English, QLocale::UnitedStates), 75.9, QStringLiteral("76s") },
        { QLocale(QLocale::English, QLocale::UnitedStates), 82.5, QStringLiteral("82s") }, // ties go to even
        { QLocale(QLocale::English, QLocale::UnitedStates), 83.5, QStringLiteral("84s") },
        { QLocale(QLocale::English, QLocale::UnitedStates), 3725, QStringLiteral("3,725s") },
        { QLocale(QLocale::English, QLocale::UnitedStates), std::nan(""), QStringLiteral("0s") },
        { QLocale(QLocale::Arabic, QLocale::Egypt), 83, QStringLiteral("\u0668\u0663s") },
    };
    for (const auto &[locale, start, label] : cases) {
        // Set before the label is asked for, because the label takes its digits and grouping from
        // the default locale: 3725 becomes 3,725s in US English. The check below is an EXPECT, so
        // a failing case still reaches the restore at the end.
        QLocale::setDefault(locale);
        EvidenceReviewItem item;
        item.segment.start = start;
        EXPECT_EQ(item.secondsLabel(), label) << start << " " << locale.name().toStdString();
    }
    QLocale::setDefault(before);
}

} // namespace
