/*
 * Checks how codes, code assignments, findings and the evidence links between them are stored,
 * above all what deleting or merging one record does to rows in other tables. An evidence link
 * joins a finding to an assignment, and a pair may be linked once, so adding, updating and
 * repointing links each have to deal with a second link for the same pair. Records go in and out
 * through typed calls on m_database, while execute, queryText and count reach the tables directly
 * to plant a row or see its stored form. Builders such as assignment and link give equal records
 * for equal arguments, so expected rows are often built afresh.
 */
#include "StoreFixture.h"

#include <BrevaneData/DataConversionError.h>
#include <BrevaneData/FindingError.h>
#include <BrevaneData/FindingEvidenceRecord.h>

using testing::ElementsAre;
using testing::UnorderedElementsAre;

namespace {

class BrevaneDatabaseCodingTest : public StoreFixture
{
};

TEST_F(BrevaneDatabaseCodingTest, codesAndAssignmentsRoundTripInTheirStoredForms)
{
    const Code parent = code(id(1));
    const Code child = code(id(2), id(1));
    m_database.insertCode(parent);
    m_database.insertCode(child);
    CodeAssignment suggested = assignment(id(10), id(20), id(2), 3, 7, CodeAssignmentStatus::rejected);
    suggested.source = CodeAssignmentSource::aiSuggested;
    suggested.aiRationale = QStringLiteral("Mentions night work");
    // No code with id(77) is inserted, yet the assignment must be stored and read back: the insert
    // does not demand that the code exists.
    const CodeAssignment manual = assignment(id(11), id(20), id(77), 0, 5, CodeAssignmentStatus::pending);
    m_database.insertCodeAssignment(suggested);
    m_database.insertCodeAssignment(manual);

    // The condition picks the AI-suggested row alone, since the manual one has no rationale. Its
    // text is the source and status names followed by start 3 and end 7, hence the closing "37".
    EXPECT_EQ(
        queryText(
            "SELECT source || status || rangeStart || rangeEnd FROM code_assignment WHERE aiRationale IS NOT NULL"),
        QStringLiteral("aiSuggestedrejected37"));
    // quote() turns a database NULL into the text NULL and an empty string into '', so this proves
    // that an absent rationale is stored as NULL and not as empty text.
    EXPECT_EQ(queryText("SELECT quote(aiRationale) FROM code_assignment WHERE source = 'manual'"),
              QStringLiteral("NULL"));
    EXPECT_THAT(m_database.fetchAllCodes(), UnorderedElementsAre(parent, child));
    EXPECT_THAT(m_database.fetchCodeAssignments(id(20)), UnorderedElementsAre(suggested, manual));
    EXPECT_TRUE(m_database.fetchCodeAssignments(id(21)).isEmpty());
    EXPECT_EQ(m_database.fetchCodeAssignment(id(10)), suggested);

    // A code that names itself as its parent is stored and read back as given. Code that climbs
    // parentId can therefore meet a loop and must not rely on the store to rule it out.
    Code selfParent = parent;
    selfParent.parentId = parent.id;
    m_database.updateCode(selfParent);
    EXPECT_EQ(m_database.fetchCode(parent.id), selfParent);
}

TEST_F(BrevaneDatabaseCodingTest, anUnknownStatusNameFailsTheRead)
{
    m_database.insertCodeAssignment(assignment(id(10), id(20), id(1)));
    // Raw SQL plants a name that differs from a stored one only by its capital letter. Matching is
    // exact, so the read throws and does not fall back to some default status.
    execute("UPDATE code_assignment SET status = 'Accepted'");
    EXPECT_THROW(m_database.fetchAllCodeAssignments(), DataConversionError);
}

// The codebook tells the researcher that coded lines "will lose this tag": leaving the assignments behind would
// keep them counting in coverage and synthesis under a code that no longer exists.
TEST_F(BrevaneDatabaseCodingTest, deletingACodeDeletesItsAssignmentsAndTheirEvidenceButNotItsChildren)
{
    // Code 2 is a child of code 1, and each has one assignment that serves as evidence for finding
    // 30. Deleting code 1 must take assignment 10 and link 40 with it, and leave code 2,
    // assignment 11 and link 41.
    m_database.insertCode(code(id(1)));
    m_database.insertCode(code(id(2), id(1)));
    m_database.insertCodeAssignment(assignment(id(10), id(20), id(1)));
    m_database.insertCodeAssignment(assignment(id(11), id(20), id(2)));
    m_database.insertFinding(finding(id(30)));
    m_database.addFindingEvidence(link(id(40), id(30), id(10)));
    m_database.addFindingEvidence(link(id(41), id(30), id(11)));

    EXPECT_TRUE(m_database.deleteCode(id(1)));

    // The child keeps id(1) as its parentId although that row is gone: the delete neither clears
    // the field nor moves the child up. Readers must cope with a parent that cannot be found.
    EXPECT_THAT(m_database.fetchAllCodes(), ElementsAre(code(id(2), id(1))));
    EXPECT_THAT(m_database.fetchAllCodeAssignments(), ElementsAre(assignment(id(11), id(20), id(2))));
    EXPECT_THAT(m_database.fetchEvidence(id(30)), ElementsAre(link(id(41), id(30), id(11))));
    EXPECT_FALSE(m_database.deleteCode(id(1)));
}

TEST_F(BrevaneDatabaseCodingTest, deletingAnAssignmentTakesEveryEvidenceLinkToIt)
{
    // One excerpt is evidence for two findings, so the cleanup has to go by the assignment and
    // reach across findings. The table count of 0 shows that neither link is left.
    m_database.insertCodeAssignment(assignment(id(10), id(20), id(1)));
    m_database.insertFinding(finding(id(30)));
    m_database.insertFinding(finding(id(31)));
    m_database.addFindingEvidence(link(id(40), id(30), id(10)));
    m_database.addFindingEvidence(link(id(41), id(31), id(10)));

    EXPECT_TRUE(m_database.deleteCodeAssignment(id(10)));
    EXPECT_EQ(count("finding_evidence"), 0);
    EXPECT_FALSE(m_database.deleteCodeAssignment(id(10)));
}

TEST_F(BrevaneDatabaseCodingTest, addingEvidenceChecksTheFindingTheExcerptAndThePair)
{
    m_database.insertFinding(finding(id(30)));
    // The excerpt is still pending, and the first link to it is accepted all the same: adding
    // evidence does not require an accepted assignment.
    m_database.insertCodeAssignment(assignment(id(10), id(20), id(1), 0, 5, CodeAssignmentStatus::pending));

    EXPECT_TRUE(m_database.addFindingEvidence(
        link(id(40), id(30), id(10), FindingEvidence::Role::supports, QStringLiteral("first"))));
    // The second link has its own id, role and note, but it joins the same finding and excerpt.
    // The call reports this by returning false, not by throwing, and the fetch below shows that
    // the first link was not overwritten.
    EXPECT_FALSE(m_database.addFindingEvidence(
        link(id(41), id(30), id(10), FindingEvidence::Role::context, QStringLiteral("second"))));
    EXPECT_THAT(m_database.fetchEvidence(id(30)),
                ElementsAre(link(id(40), id(30), id(10), FindingEvidence::Role::supports, QStringLiteral("first"))));

    struct Case
    {
        QUuid findingId;
        QUuid assignmentId;
        FindingError expected;
        const char *message;
    };
    // A missing end of the link is an error, unlike a repeated pair. In the last row both ends are
    // missing and the finding is the one reported, which fixes the order of the checks: finding
    // first, then excerpt.
    for (const Case &bad :
         { Case { id(31), id(10), FindingError::findingNotFound(id(31)), "This finding no longer exists." },
           Case { id(30), id(11), FindingError::assignmentNotFound(id(11)), "This coded excerpt no longer exists." },
           Case { id(31), id(11), FindingError::findingNotFound(id(31)), "This finding no longer exists." } }) {
        try {
            m_database.addFindingEvidence(link(id(42), bad.findingId, bad.assignmentId));
            // Reached only if the call did not throw. ADD_FAILURE records the failure and lets the
            // loop go on to the remaining cases, where FAIL would leave the test.
            ADD_FAILURE() << bad.message;
        } catch (const FindingError &error) {
            EXPECT_EQ(error, bad.expected);
            EXPECT_STREQ(error.what(), bad.message);
        }
    }
    EXPECT_EQ(count("finding_evidence"), 1);
}

TEST_F(BrevaneDatabaseCodingTest, findingsListNewestChangeFirstAndEvidenceOldestFirst)
{
    // Finding 1 is dated 9:00 and finding 2 8:00, so finding 1 would lead at first. Updating
    // finding 2 to 10:00 puts it in front, which shows that an edit changes the order.
    m_database.insertFinding(finding(id(1), at(9)));
    m_database.insertFinding(finding(id(2), at(8)));
    Finding edited = finding(id(2), at(10));
    m_database.updateFinding(edited);
    EXPECT_THAT(m_database.fetchAllFindings(), ElementsAre(edited, finding(id(1), at(9))));

    m_database.insertCodeAssignment(assignment(id(10), id(20), id(5)));
    m_database.insertCodeAssignment(assignment(id(11), id(20), id(5)));
    // Link 41 is added first but dated 11:00, and link 40 second but dated 10:00. Link 40 must
    // come back first, so the order of insertion does not decide.
    m_database.addFindingEvidence(link(id(41), id(1), id(10), FindingEvidence::Role::supports, QString(), at(11)));
    m_database.addFindingEvidence(link(id(40), id(1), id(11), FindingEvidence::Role::supports, QString(), at(10)));
    const QList<FindingEvidence> links = m_database.fetchEvidence(id(1));
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[0].id, id(40));
    EXPECT_TRUE(m_database.fetchEvidence(id(99)).isEmpty());

    FindingEvidence reread = links[0];
    reread.role = FindingEvidence::Role::complicates;
    reread.note = QStringLiteral("On reflection");
    m_database.updateFindingEvidence(reread);
    EXPECT_EQ(m_database.fetchEvidence(id(1))[0], reread);
    // Link 41 already joins finding 1 to assignment 10, so pointing link 40 there would make a
    // second link for that pair. An update throws in this case, whereas addFindingEvidence returns
    // false. Link 40 survives the failed update, as the delete below still finds it.
    FindingEvidence clash = reread;
    clash.assignmentId = id(10);
    EXPECT_ANY_THROW(m_database.updateFindingEvidence(clash));
    EXPECT_TRUE(m_database.deleteFindingEvidence(reread.id));
    EXPECT_FALSE(m_database.deleteFindingEvidence(reread.id));
}

TEST_F(BrevaneDatabaseCodingTest, deletingAFindingClearsEverythingThatPointsAtIt)
{
    m_database.insertFinding(finding(id(1)));
    // Assignments 10, 11 and 12 get links 40, 41 and 42, all for finding 1. The links must go with
    // the finding while the three coded excerpts stay.
    for (int number = 10; number < 13; ++number) {
        m_database.insertCodeAssignment(assignment(id(number), id(20), id(5)));
        m_database.addFindingEvidence(link(id(number + 30), id(1), id(number)));
    }
    ResearchMemo focused = memo(id(60));
    focused.focusedFindingId = id(1);
    // The memo also points at a research question, so the test can tell clearing the one reference
    // from clearing the whole focus.
    focused.researchQuestionId = id(70);
    ResearchMemo other = memo(id(61));
    other.focusedFindingId = id(2);
    m_database.insertResearchMemo(focused);
    m_database.insertResearchMemo(other);
    // The id in acceptedFindingId is the stored text of id(1). It must match exactly, or deleting
    // the finding would not touch this candidate and the last query would show the id instead of
    // NULL.
    execute(
        "INSERT INTO synthesis_candidate (id, researchQuestionId, claim, uncertainty, evidenceLinksJSON, model, "
        "promptHash, rawResponse, status, acceptedFindingId, createdAt) VALUES ('K', 'Q', '', '', '[]', '', '', '', "
        "'accepted', '00000000-0000-4000-8000-000000000001', '2024-05-01 09:00:00.000')");

    EXPECT_TRUE(m_database.deleteFinding(id(1)));

    EXPECT_EQ(count("finding_evidence"), 0);
    EXPECT_EQ(count("code_assignment"), 3);
    const QList<ResearchMemo> memos = m_database.fetchAllResearchMemos();
    ASSERT_EQ(memos.size(), 2);
    EXPECT_EQ(memos[0].id, focused.id);
    EXPECT_FALSE(memos[0].focusedFindingId.has_value());
    EXPECT_EQ(memos[0].researchQuestionId, id(70));
    // Losing its finding counts as a change to the memo, so the delete also moves updatedAt
    // forward. The memo focused on finding 2 must stay equal in full, its time included.
    EXPECT_GT(memos[0].updatedAt, focused.updatedAt);
    EXPECT_EQ(memos[1], other);
    // The candidate keeps its status and loses only the reference. An accepted candidate can
    // therefore have no finding, and code that follows acceptedFindingId has to allow for NULL.
    EXPECT_EQ(queryText("SELECT status || quote(acceptedFindingId) FROM synthesis_candidate"),
              QStringLiteral("acceptedNULL"));
    EXPECT_FALSE(m_database.deleteFinding(id(1)));
}

// Merging two codes folds duplicate coding; the duplicate's evidence moves onto the survivor.
class RepointLinksTest : public StoreFixture
{
protected:
    // Replaces any SetUp of the base class and does not call one, so m_database must be usable as
    // soon as the fixture is constructed.
    void SetUp() override
    {
        m_database.insertFinding(finding(id(1)));
        m_database.insertCodeAssignment(assignment(id(10), id(20), id(5)));
        m_database.insertCodeAssignment(assignment(id(11), id(20), id(6)));
    }

    // Moves the links of assignment 10 to assignment 11. repointLinks works on the connection it
    // is handed, so the caller supplies the write block, and a merge can run it together with its
    // other changes.
    void repoint()
    {
        m_database.dbQueue()->write(
            [](SqliteConnection &db) { FindingEvidenceRecord::repointLinks(id(10), id(11), db); });
    }
};

TEST_F(RepointLinksTest, aLinkWithoutCounterpartMovesUnchanged)
{
    const FindingEvidence moved = link(id(40), id(1), id(10), FindingEvidence::Role::context, QStringLiteral("n"));
    m_database.addFindingEvidence(moved);
    repoint();
    // Assignment 11 has no link to finding 1 yet, so the link is kept as it is: same id, role and
    // note, with only assignmentId changed.
    FindingEvidence expected = moved;
    expected.assignmentId = id(11);
    EXPECT_THAT(m_database.fetchEvidence(id(1)), ElementsAre(expected));

    // Source and target are the same here. The link must survive, although it could be taken for
    // its own duplicate and be folded away.
    m_database.dbQueue()->write([](SqliteConnection &db) { FindingEvidenceRecord::repointLinks(id(11), id(11), db); });
    EXPECT_THAT(m_database.fetchEvidence(id(1)), ElementsAre(expected));
}

TEST_F(RepointLinksTest, aDuplicateLinkIsMergedIntoTheKeptNote)
{
    using Role = FindingEvidence::Role;
    const QString stanceOfSupports = QStringLiteral("Merged duplicate evidence stance: Supports.");
    struct Case
    {
        Role movedRole;
        QString movedNote;
        Role keptRole;
        QString keptNote;
        QString expected;
    };
    // Each row gives the moved role and note, the kept role and note, and the resulting note.
    // Different roles add a stance line, followed by the moved note under its heading if there is
    // one, even when both notes read "X". With equal roles, an empty kept note simply takes over
    // the moved text "B", and equal notes stay single.
    const Case cases[] = {
        { Role::supports, QStringLiteral("B"), Role::complicates, QStringLiteral("A"),
          QStringLiteral("A\n\n") + stanceOfSupports + QStringLiteral("\n\nMerged duplicate note:\nB") },
        { Role::supports, QString(), Role::complicates, QString(), stanceOfSupports },
        { Role::supports, QStringLiteral("B"), Role::supports, QString(), QStringLiteral("B") },
        { Role::supports, QStringLiteral("X"), Role::supports, QStringLiteral("X"), QStringLiteral("X") },
        { Role::supports, QStringLiteral("X"), Role::complicates, QStringLiteral("X"),
          QStringLiteral("X\n\n") + stanceOfSupports + QStringLiteral("\n\nMerged duplicate note:\nX") },
        { Role::context, QStringLiteral("B"), Role::supports, QString(),
          QStringLiteral("Merged duplicate evidence stance: Adds context.\n\nMerged duplicate note:\nB") },
        // Canonically equivalent notes count as the same note.
        { Role::supports, QStringLiteral("Cafe\u0301"), Role::supports, QStringLiteral("Caf\u00e9"),
          QStringLiteral("Caf\u00e9") },
    };
    for (const Case &row : cases) {
        // The rows share one finding and two assignments. Without this reset the survivor of the
        // previous row would still hold the pair, addFindingEvidence would return false, and the
        // old note would be tested again.
        execute("DELETE FROM finding_evidence");
        m_database.addFindingEvidence(link(id(40), id(1), id(10), row.movedRole, row.movedNote));
        m_database.addFindingEvidence(link(id(41), id(1), id(11), row.keptRole, row.keptNote));
        repoint();
        // Just one link remains, with the id and role of the kept one. The role of the moved link
        // lives on only as text in the note.
        EXPECT_THAT(m_database.fetchEvidence(id(1)),
                    ElementsAre(link(id(41), id(1), id(11), row.keptRole, row.expected)))
            << row.expected.toStdString();
    }
}

TEST_F(RepointLinksTest, linksForAssignmentsReadsEveryLinkOfTheGivenAssignments)
{
    m_database.insertFinding(finding(id(2)));
    m_database.insertCodeAssignment(assignment(id(12), id(20), id(6)));
    m_database.addFindingEvidence(link(id(40), id(1), id(10)));
    m_database.addFindingEvidence(link(id(41), id(2), id(11)));
    m_database.addFindingEvidence(link(id(42), id(2), id(12)));
    const auto linksOf = [&](const QList<QUuid> &assignmentIds) {
        return m_database.dbQueue()->read(
            [&](SqliteConnection &db) { return FindingEvidenceRecord::links(assignmentIds, db); });
    };
    // An empty list of assignments must give no links; it does not mean "no filter".
    EXPECT_TRUE(linksOf({}).isEmpty());
    EXPECT_TRUE(linksOf({ id(99) }).isEmpty());
    // Links 40 and 41 belong to different findings, so the read is not bound to one finding. Link
    // 42 shares finding 2 with link 41 but hangs on assignment 12, and must be left out.
    EXPECT_THAT(linksOf({ id(10), id(11) }),
                UnorderedElementsAre(link(id(40), id(1), id(10)), link(id(41), id(2), id(11))));
}

} // namespace
