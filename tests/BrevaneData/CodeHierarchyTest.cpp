/*
 * Checks how moving, merging and deleting codes reshape the tree they form, and what becomes of
 * the coding and evidence that hang on them. A code names its parent, an assignment names a code
 * and evidence names an assignment, so one edit to a code can reach three tables. Accepted edits
 * are read back through the store's fetch calls. Refused ones go through a helper that compares a
 * text dump of those tables from before and after, to show that nothing was half done.
 */
#include "StoreFixture.h"

#include <BrevaneData/CodeHierarchyError.h>

using testing::ElementsAre;
using testing::UnorderedElementsAre;

namespace {

// A small codebook: 1 > 2 > 3 (a chain), 1 > 4, and 5 on its own.
class CodeHierarchyTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        m_database.insertCode(code(id(1)));
        m_database.insertCode(code(id(2), id(1)));
        m_database.insertCode(code(id(3), id(2)));
        m_database.insertCode(code(id(4), id(1)));
        m_database.insertCode(code(id(5)));
    }

    // The code must be stored, because the fetched optional is dereferenced unchecked. An empty
    // result therefore means a code with no parent, not a missing code.
    std::optional<QUuid> parentOf(int number) { return m_database.fetchCode(id(number))->parentId; }

    // Runs an edit that must throw and shows that it changed nothing. An exception of another type
    // is not caught here and fails the test by itself.
    template<typename Call> void expectRefused(Call call, CodeHierarchyError::Case expected)
    {
        const QString before = snapshot();
        try {
            call();
            ADD_FAILURE() << "the edit was not refused";
        } catch (const CodeHierarchyError &error) {
            EXPECT_EQ(error.errorCase(), expected);
            EXPECT_EQ(error.message(), BrevaneDataError::genericMessage());
        }
        EXPECT_EQ(snapshot(), before);
    }

    QString snapshot()
    {
        // In SQLite, joining NULL to text gives NULL and group_concat skips NULLs, so without
        // ifnull the codes that have no parent would vanish from the dump. The time is included so
        // that a refused edit that only touched a row is noticed too.
        return queryText("SELECT group_concat(id || ':' || ifnull(parentId, '-') || ':' || updatedAt, ' ') FROM code")
            + queryText("SELECT group_concat(id || codeId || rangeStart || rangeEnd, ' ') FROM code_assignment")
            + queryText("SELECT group_concat(id || assignmentId || note, ' ') FROM finding_evidence");
    }
};

TEST_F(CodeHierarchyTest, aCodeMovesAnywhereExceptBelowItself)
{
    expectRefused([&] { m_database.setCodeParent(id(1), id(1)); }, CodeHierarchyError::Case::wouldCreateCycle);
    expectRefused([&] { m_database.setCodeParent(id(1), id(3)); }, CodeHierarchyError::Case::wouldCreateCycle);
    expectRefused([&] { m_database.setCodeParent(id(9), id(1)); }, CodeHierarchyError::Case::codeNotFound);
    expectRefused([&] { m_database.setCodeParent(id(1), id(9)); }, CodeHierarchyError::Case::codeNotFound);

    m_database.setCodeParent(id(3), id(4));
    EXPECT_EQ(parentOf(3), id(4));
    m_database.setCodeParent(id(2), id(5));
    EXPECT_EQ(parentOf(2), id(5));

    // Only the parent and the time may change. The new time can't be known beforehand, so it is
    // copied from the stored row, and the last check is what shows that it moved forward.
    const Code before = *m_database.fetchCode(id(4));
    m_database.setCodeParent(id(4), std::nullopt);
    Code expected = before;
    expected.parentId.reset();
    expected.updatedAt = m_database.fetchCode(id(4))->updatedAt;
    EXPECT_EQ(m_database.fetchCode(id(4)), expected);
    EXPECT_GT(expected.updatedAt, before.updatedAt);
}

TEST_F(CodeHierarchyTest, aLoopAlreadyStoredDoesNotHangTheWalk)
{
    // setCodeParent refuses to make a loop, so SQL writes it: going up from 2 now leads to 1, 3
    // and 2 again, meeting neither a root nor code 5. A walk that stops only at one of those would
    // never end.
    execute("UPDATE code SET parentId = '00000000-0000-4000-8000-000000000003' WHERE parentId IS NULL AND "
            "id = '00000000-0000-4000-8000-000000000001'");
    m_database.setCodeParent(id(5), id(2));
    EXPECT_EQ(parentOf(5), id(2));
}

TEST_F(CodeHierarchyTest, mergingFoldsDuplicateCodingAndMovesItsEvidence)
{
    m_database.insertCodeAssignment(assignment(id(10), id(20), id(5), 0, 10)); // target
    m_database.insertCodeAssignment(assignment(id(11), id(20), id(4), 0, 10)); // duplicate
    m_database.insertCodeAssignment(assignment(id(12), id(20), id(4), 0, 10, CodeAssignmentStatus::pending)); // not one
    // 13 has no twin under code 5, so it is kept, and 14 then folds into it: duplicates are found
    // among the source's own rows too, not just against the target's.
    m_database.insertCodeAssignment(assignment(id(13), id(21), id(4), 2, 4)); // re-keyed
    m_database.insertCodeAssignment(assignment(id(14), id(21), id(4), 2, 4)); // folded
    m_database.insertFinding(finding(id(30)));
    m_database.addFindingEvidence(
        link(id(40), id(30), id(11), FindingEvidence::Role::complicates, QStringLiteral("n")));
    m_database.addFindingEvidence(link(id(41), id(30), id(14)));

    m_database.mergeCode(id(4), id(5));

    const QList<CodeAssignment> coding = m_database.fetchAllCodeAssignments();
    ASSERT_EQ(coding.size(), 3);
    for (const CodeAssignment &kept : coding)
        EXPECT_EQ(kept.codeId, id(5));
    EXPECT_EQ(m_database.fetchCodeAssignment(id(10)), assignment(id(10), id(20), id(5), 0, 10));
    EXPECT_TRUE(m_database.fetchCodeAssignment(id(12)).has_value());
    EXPECT_TRUE(m_database.fetchCodeAssignment(id(13)).has_value());
    // Evidence follows the assignment that absorbed its own: 40 goes from 11 to 10 and 41 from 14
    // to 13, each keeping its id, role and note.
    EXPECT_THAT(
        m_database.fetchEvidence(id(30)),
        UnorderedElementsAre(link(id(40), id(30), id(10), FindingEvidence::Role::complicates, QStringLiteral("n")),
                             link(id(41), id(30), id(13))));
    EXPECT_FALSE(m_database.fetchCode(id(4)).has_value());
    // Every row the merge wrote carries one time.
    EXPECT_EQ(m_database.fetchCodeAssignment(id(12))->updatedAt, m_database.fetchCode(id(5))->updatedAt);
}

TEST_F(CodeHierarchyTest, mergingIntoADirectChildPutsTheChildInItsPlace)
{
    // With 1 placed under 5, code 2 has a parent to inherit. If it went on naming 1, it would
    // point at a deleted code.
    m_database.setCodeParent(id(1), id(5));
    m_database.mergeCode(id(1), id(2));
    EXPECT_FALSE(m_database.fetchCode(id(1)).has_value());
    EXPECT_EQ(parentOf(2), id(5));
    EXPECT_EQ(parentOf(4), id(2));
    EXPECT_EQ(parentOf(3), id(2));
}

TEST_F(CodeHierarchyTest, mergingIntoItsParentMovesTheChildrenUp)
{
    m_database.mergeCode(id(2), id(1));
    EXPECT_EQ(parentOf(3), id(1));
    EXPECT_EQ(parentOf(4), id(1));
}

TEST_F(CodeHierarchyTest, mergingIntoACodeAnyLevelBelowPutsItInTheSourcesPlaceAndLosesNoCode)
{
    // 1 > 2 > 3 > 6 and 1 > 4, 5 on its own; 1 is merged away.
    const std::optional<QUuid> none;
    // In the second row, 1 hangs under 5 and merges into 3. So 3 takes 5 as its parent, while 2
    // and 4, the children of 1, go under 3. Code 2 was above 3 and ends up below it; had 3 kept 2
    // as its parent, the two would form a loop.
    const struct
    {
        const char *target;
        int targetNumber;
        std::optional<QUuid> sourceParent;
        // The parents of 2, 3, 4, 5 and 6 after the merge.
        QList<std::optional<QUuid>> parents;
    } rows[] = {
        { "child", 2, none, { none, id(2), id(2), none, id(3) } },
        { "grandchild under a parent", 3, id(5), { id(3), id(5), id(3), none, id(3) } },
        { "great-grandchild", 6, none, { id(6), id(2), id(6), none, none } },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.target);
        execute("DELETE FROM code");
        execute("DELETE FROM code_assignment");
        execute("DELETE FROM finding_evidence");
        execute("DELETE FROM finding");
        // The second row names 5 as the parent before 5 is stored, so it needs insertCode to
        // accept a parent that isn't there yet.
        m_database.insertCode(code(id(1), row.sourceParent));
        m_database.insertCode(code(id(2), id(1)));
        m_database.insertCode(code(id(3), id(2)));
        m_database.insertCode(code(id(4), id(1)));
        m_database.insertCode(code(id(5)));
        m_database.insertCode(code(id(6), id(3)));
        const QUuid target = id(row.targetNumber);
        m_database.insertCodeAssignment(assignment(id(10), id(20), id(1), 0, 5)); // folded into 11
        m_database.insertCodeAssignment(assignment(id(11), id(20), target, 0, 5));
        m_database.insertCodeAssignment(assignment(id(12), id(21), id(1), 2, 4)); // moves to the target
        m_database.insertFinding(finding(id(30)));
        m_database.addFindingEvidence(link(id(40), id(30), id(10)));
        m_database.addFindingEvidence(link(id(41), id(30), id(12)));

        m_database.mergeCode(id(1), target);

        EXPECT_FALSE(m_database.fetchCode(id(1)).has_value());
        EXPECT_EQ(m_database.fetchAllCodes().size(), 5);
        EXPECT_EQ((QList<std::optional<QUuid>> { parentOf(2), parentOf(3), parentOf(4), parentOf(5), parentOf(6) }),
                  row.parents);
        // Assignment 12 is matched by id alone because the merge changes its code and time; 11
        // must come through exactly as inserted.
        EXPECT_THAT(m_database.fetchAllCodeAssignments(),
                    UnorderedElementsAre(assignment(id(11), id(20), target, 0, 5),
                                         testing::Field(&CodeAssignment::id, id(12))));
        EXPECT_EQ(m_database.fetchCodeAssignment(id(12))->codeId, target);
        EXPECT_THAT(m_database.fetchEvidence(id(30)),
                    UnorderedElementsAre(link(id(40), id(30), id(11)), link(id(41), id(30), id(12))));
        // The target and the codes moved under it carry the merge's one time.
        EXPECT_EQ(m_database.fetchCode(target)->updatedAt, m_database.fetchCode(id(4))->updatedAt);
    }
}

TEST_F(CodeHierarchyTest, mergingIntoItselfOrAMissingCodeIsRefused)
{
    m_database.insertCodeAssignment(assignment(id(10), id(20), id(1)));
    expectRefused([&] { m_database.mergeCode(id(1), id(1)); }, CodeHierarchyError::Case::cannotMergeIntoSelf);
    expectRefused([&] { m_database.mergeCode(id(9), id(1)); }, CodeHierarchyError::Case::codeNotFound);
    expectRefused([&] { m_database.mergeCode(id(1), id(9)); }, CodeHierarchyError::Case::codeNotFound);
}

TEST_F(CodeHierarchyTest, deletingPromotesChildrenAndTakesTheCodesCoding)
{
    m_database.insertCodeAssignment(assignment(id(10), id(20), id(1)));
    m_database.insertCodeAssignment(assignment(id(11), id(20), id(2)));
    m_database.insertFinding(finding(id(30)));
    m_database.addFindingEvidence(link(id(40), id(30), id(10)));

    EXPECT_TRUE(m_database.deleteCodePromotingChildren(id(1)));

    // Code 1 had no parent, so its children become roots, while 3 stays under 2: only direct
    // children are promoted.
    EXPECT_FALSE(parentOf(2).has_value());
    EXPECT_FALSE(parentOf(4).has_value());
    EXPECT_EQ(parentOf(3), id(2));
    EXPECT_EQ(m_database.fetchCode(id(2))->updatedAt, m_database.fetchCode(id(4))->updatedAt);
    EXPECT_THAT(m_database.fetchAllCodeAssignments(), ElementsAre(assignment(id(11), id(20), id(2))));
    EXPECT_EQ(count("finding_evidence"), 0);
    // A second delete answers false for the missing code, where a move or a merge throws
    // codeNotFound.
    EXPECT_FALSE(m_database.deleteCodePromotingChildren(id(1)));
}

} // namespace
