/*
 * Checks the codebook's state object without its view: the tree and flat lists, the wording of
 * confirmations, deleting, merging and the conditions for theme discovery. Reads and writes finish
 * asynchronously, so the tests follow a fixed rhythm: add rows, call loadCodes(), settle the
 * session, act, then wait for the write and the reread. Deleting and merging take two steps, a
 * request that sets the pending item and a separate call that carries it out. Failures are
 * provoked in the database itself, and the lists must then keep their last good content.
 */
#include "CodebookFixture.h"

#include <codebook/CodeHierarchy.h>
#include <codebook/CodebookState.h>
#include <support/http/FakeOllamaServer.h>

#include <QSignalSpy>

namespace {

using QuilletTest::CodebookFixture;

// Flattens the tree to text with two spaces per level, so one comparison covers both order and
// nesting: a code at depth 2 starts with four spaces.
QStringList shown(const QList<CodeTreeRow> &rows)
{
    QStringList lines;
    for (const CodeTreeRow &row : rows)
        lines << QString(row.depth * 2, u' ') + row.code.name;
    return lines;
}

class CodebookStateTest : public CodebookFixture
{
protected:
    // A server nobody listens on: the probe fails fast.
    CodebookState makeState() { return CodebookState(session(), QUrl(QStringLiteral("http://127.0.0.1:9"))); }

    // Returns once a delete or merge has been written and the codes read again.
    void written(const CodebookState &state)
    {
        // Waiting for the write comes first; settling then covers the reread that the write sets
        // off.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !state.isWriting(); }));
        EXPECT_TRUE(QuilletTest::settle(session()));
    }
};

TEST_F(CodebookStateTest, TheTreeListsSiblingsByNameWithOrphansAtTheTopAndLoopsLeftOut)
{
    const Code banana = addCode(QStringLiteral("Banana"));
    const Code first = addCode(QStringLiteral("same"), banana.id, QStringLiteral("#111111"));
    addCode(QStringLiteral("cherry"));
    const Code second = addCode(QStringLiteral("Same"), banana.id, QStringLiteral("#222222"));
    addCode(QStringLiteral("apple"), banana.id);
    // Its parent id matches no code, so it can be shown at the top level or not at all.
    addCode(QStringLiteral("Orphan"), QUuid::createUuid());
    addCode(QStringLiteral("apricot"));
    // A loop the store itself would refuse, written behind its back.
    const Code loopA = addCode(QStringLiteral("Loop A"));
    const Code loopB = addCode(QStringLiteral("Loop B"), loopA.id);
    // SQL compares the ids as text, so they are written the way the store keeps them: upper case,
    // without braces. In another form the UPDATE would match no row and no loop would arise.
    runSql(
        QStringLiteral("UPDATE code SET parentId = '%1' WHERE id = '%2'")
            .arg(loopB.id.toString(QUuid::WithoutBraces).toUpper(), loopA.id.toString(QUuid::WithoutBraces).toUpper()));

    CodebookState state(session(), QUrl(QStringLiteral("http://127.0.0.1:9")));
    state.loadCodes();
    QuilletTest::settle(session());

    // Nine codes give seven rows: each code of the loop has a parent in the list, so neither is a
    // starting point and a walk from the top does not reach them.
    EXPECT_THAT(shown(state.treeRows()),
                testing::ElementsAre(QStringLiteral("apricot"), QStringLiteral("Banana"), QStringLiteral("  apple"),
                                     QStringLiteral("  same"), QStringLiteral("  Same"), QStringLiteral("cherry"),
                                     QStringLiteral("Orphan")));
    // Equal names keep the store's order.
    const QList<CodeTreeRow> rows = state.treeRows();
    // "same" was added before "Same", and the two compare as equal when case is ignored.
    EXPECT_EQ(rows[3].code.id, first.id);
    EXPECT_EQ(rows[4].code.id, second.id);
    // The flat list is by name too, and still holds the codes of the loop.
    EXPECT_EQ(state.codes().size(), 9);
    // In the tree "apple" sits below Banana; the flat list ignores nesting and puts it ahead of
    // "apricot".
    EXPECT_EQ(state.codes().first().name, QStringLiteral("apple"));
}

TEST(CodeHierarchyTest, DescendantsReachEveryDepthAndEndOnALoop)
{
    // Builds codes in memory, as the hierarchy functions take plain lists and need no store.
    const auto code = [](const char *name, const std::optional<QUuid> &parent) {
        Code made;
        made.id = QUuid::createUuid();
        made.name = QString::fromLatin1(name);
        made.parentId = parent;
        return made;
    };
    const Code root = code("root", std::nullopt);
    const Code child = code("child", root.id);
    const Code grandchild = code("grandchild", child.id);
    const Code other = code("other", std::nullopt);
    // The grandchild is listed before its parent, so a single pass that expects parents first
    // would miss it.
    EXPECT_EQ(CodeHierarchy::descendantIds(root.id, { grandchild, other, root, child }),
              (QSet<QUuid> { child.id, grandchild.id }));
    // A code is not its own descendant, so a leaf gives an empty set.
    EXPECT_TRUE(CodeHierarchy::descendantIds(grandchild.id, { root, child, grandchild }).isEmpty());

    Code loopStart = code("a", std::nullopt);
    const Code loopEnd = code("b", loopStart.id);
    // The loop is closed afterwards, because the second code's id does not exist until it has been
    // made.
    loopStart.parentId = loopEnd.id;
    // Following children from "a" reaches "b" and then "a" again, so here the starting code is in
    // its own result. The search must remember what it has visited to come to an end.
    EXPECT_EQ(CodeHierarchy::descendantIds(loopStart.id, { loopStart, loopEnd }),
              (QSet<QUuid> { loopStart.id, loopEnd.id }));
}

TEST_F(CodebookStateTest, TheDeleteMessageCountsDirectSubcodesOnly)
{
    const Code alone = addCode(QStringLiteral("Alone"));
    const Code one = addCode(QStringLiteral("One"));
    const Code child = addCode(QStringLiteral("Child"), one.id);
    // Two levels below One, so it must not raise One's count from 1 to 2: it stays under Child,
    // which is what moves.
    addCode(QStringLiteral("Grandchild"), child.id);
    const Code three = addCode(QStringLiteral("Three"));
    for (const char *name : { "x", "y", "z" })
        addCode(QString::fromLatin1(name), three.id);
    CodebookState state = makeState();
    state.loadCodes();
    QuilletTest::settle(session());

    const QString ending
        = QStringLiteral("Transcript segments already coded with it will lose this tag. This can\u2019t "
                         "be undone.");
    // No evidence exists in this test, so the messages go straight from the sub-codes to the lost
    // tags.
    EXPECT_EQ(state.deleteMessage(alone), QStringLiteral("This permanently deletes \u201CAlone\u201D. ") + ending);
    EXPECT_EQ(state.deleteMessage(one),
              QStringLiteral("This permanently deletes \u201COne\u201D. Its 1 sub-code will "
                             "move to the top level, not be deleted. ")
                  + ending);
    EXPECT_EQ(state.deleteMessage(three),
              QStringLiteral("This permanently deletes \u201CThree\u201D. Its 3 sub-codes "
                             "will move to the top level, not be deleted. ")
                  + ending);
}

TEST_F(CodebookStateTest, TheDeleteConfirmationCountsTheEvidenceItWouldRemove)
{
    const Code many = addCode(QStringLiteral("Many"));
    const Code single = addCode(QStringLiteral("Single"));
    const Code parent = addCode(QStringLiteral("Parent"));
    const Code child = addCode(QStringLiteral("Child"), parent.id);
    const Code uncited = addCode(QStringLiteral("Uncited"));
    const QList<Segment> lines = addLines(addRecording(QStringLiteral("Interview")), { "a", "b", "c", "d" });
    const CodeAssignment first = addAssignment(lines[0], many);
    // A pending assignment can be cited as well, and its evidence counts like that of an accepted
    // one.
    const CodeAssignment second = addAssignment(lines[1], many, CodeAssignmentStatus::pending);
    const CodeAssignment alone = addAssignment(lines[2], single);
    const CodeAssignment childs = addAssignment(lines[3], child);
    // Shares its line with the child's cited assignment. Evidence hangs on the assignment and not
    // on the line, so Uncited must report none.
    addAssignment(lines[3], uncited);
    const Finding one = addFinding(QStringLiteral("One"));
    const Finding two = addFinding(QStringLiteral("Two"));
    // Many ends up with three links: its first assignment cited by One and by Two, its second by
    // Two. The message must count 3 items but 2 distinct findings.
    addEvidence(one, first);
    addEvidence(two, first);
    addEvidence(two, second);
    addEvidence(one, alone);
    addEvidence(one, childs);
    CodebookState state = makeState();
    state.loadCodes();
    QuilletTest::settle(session());

    const QString lose = QStringLiteral("Transcript segments already coded with it will lose this tag. ");
    const QString ending = QStringLiteral("This can\u2019t be undone.");
    const struct
    {
        Code code;
        QString expected;
    } rows[] = {
        { many,
          QStringLiteral("This permanently deletes \u201CMany\u201D. ") + lose
              + QStringLiteral("3 evidence items in 2 findings will be removed with their notes. ") + ending },
        { single,
          QStringLiteral("This permanently deletes \u201CSingle\u201D. ") + lose
              + QStringLiteral("1 evidence item in 1 finding will be removed with its notes. ") + ending },
        // Its sub-code keeps its coding, and the evidence on it.
        { parent,
          QStringLiteral("This permanently deletes \u201CParent\u201D. Its 1 sub-code will move to the top level, "
                         "not be deleted. ")
              + lose + ending },
        { uncited, QStringLiteral("This permanently deletes \u201CUncited\u201D. ") + lose + ending },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.code.name.toStdString());
        // The request has the evidence counted before pendingDelete() is set, so the message is
        // compared after settling. Asked for earlier, it could lack the evidence sentence.
        state.requestDelete(row.code);
        ASSERT_TRUE(QuilletTest::settle(session()));
        ASSERT_TRUE(state.pendingDelete());
        EXPECT_EQ(state.deleteMessage(row.code), row.expected);
        // Clears the pending code so that the next row's check for one cannot be met by this
        // row's.
        state.dismissDelete();
    }
}

TEST_F(CodebookStateTest, DeletingMovesDirectSubcodesToTheTopAndAGoneCodeIsNoFailure)
{
    const Code parent = addCode(QStringLiteral("Parent"));
    const Code child = addCode(QStringLiteral("Child"), parent.id);
    addCode(QStringLiteral("Grandchild"), child.id);
    CodebookState state = makeState();
    state.loadCodes();
    QuilletTest::settle(session());
    // Attached after the first load, so the count below covers the delete alone.
    QSignalSpy reloads(&state, &CodebookState::codesChanged);

    state.requestDelete(parent);
    ASSERT_TRUE(QuilletTest::settle(session()));
    ASSERT_TRUE(state.pendingDelete());
    state.deleteCode(*state.pendingDelete());
    written(state);
    state.dismissDelete();

    EXPECT_FALSE(state.pendingDelete());
    // The write is announced by the session and also finished by the state; together they must
    // cause a single reload.
    EXPECT_EQ(reloads.count(), 1);
    // Child loses its deleted parent and rises to the top, while Grandchild keeps its place below
    // Child.
    EXPECT_THAT(shown(state.treeRows()), testing::ElementsAre(QStringLiteral("Child"), QStringLiteral("  Grandchild")));

    // Deleted meanwhile elsewhere: nothing to report, and the list drops it.
    const Code gone = addCode(QStringLiteral("Gone"));
    state.loadCodes();
    QuilletTest::settle(session());
    // Removes the row directly through the session, so the state's own delete finds nothing left
    // to remove.
    session().deleteCode(gone.id);
    state.deleteCode(gone);
    written(state);
    EXPECT_FALSE(state.alert());
    // Child and Grandchild remain from the first half of the test.
    EXPECT_EQ(state.codes().size(), 2);
}

TEST_F(CodebookStateTest, FailuresKeepTheListAndTitleTheAlertByOperation)
{
    const Code kept = addCode(QStringLiteral("Kept"));
    const Code target = addCode(QStringLiteral("Target"));
    CodebookState state = makeState();
    state.loadCodes();
    QuilletTest::settle(session());

    // Makes the delete fail inside SQLite, so the alert has to carry the database's own message.
    blockWrites(QStringLiteral("code"), QStringLiteral("DELETE"));
    state.deleteCode(kept);
    written(state);
    ASSERT_TRUE(state.alert());
    EXPECT_EQ(state.alertTitle(), QStringLiteral("Couldn't Delete Code"));
    EXPECT_THAT(state.alert()->message.toStdString(), testing::HasSubstr("locked for this test"));
    // A failed delete must not take the code out of the list ahead of the store.
    EXPECT_EQ(state.codes().size(), 2);
    state.dismissAlert();
    // Dismissing clears the alert but not its title, which still names the last operation that
    // failed.
    EXPECT_EQ(state.alertTitle(), QStringLiteral("Couldn't Delete Code"));

    // The merge's source vanished before it was confirmed.
    runSql(QStringLiteral("DROP TRIGGER blocked_code_DELETE; DELETE FROM code WHERE name = 'Kept';"));
    // The delete through the second connection is not announced by the session, so the state still
    // lists Kept when the merge is asked for. The merge has to notice the missing source itself.
    state.mergeCodes({ kept, target });
    written(state);
    ASSERT_TRUE(state.alert());
    EXPECT_EQ(state.alertTitle(), QStringLiteral("Couldn't Merge Codes"));
    // Still two, although the store holds just Target: a failed merge leaves the list as it was
    // last read.
    EXPECT_EQ(state.codes().size(), 2);

    // Without the table the next read fails, which tests the third title and shows that a failed
    // read does not empty the list.
    runSql(QStringLiteral("DROP TABLE code"));
    state.loadCodes();
    QuilletTest::settle(session());
    EXPECT_EQ(state.alertTitle(), QStringLiteral("Couldn't Read Codebook"));
    EXPECT_EQ(state.codes().size(), 2);
}

TEST_F(CodebookStateTest, MergingIntoASubcodeAtAnyDepthPutsItInTheMergedCodesPlace)
{
    const Code top = addCode(QStringLiteral("Top"));
    const Code source = addCode(QStringLiteral("Source"), top.id);
    const Code child = addCode(QStringLiteral("Child"), source.id);
    addCode(QStringLiteral("Sibling"), source.id);
    // The chain is Top, Source, Child, Grandchild, so the merge target lies below a code that is
    // about to move under it.
    const Code grandchild = addCode(QStringLiteral("Grandchild"), child.id);
    CodebookState state = makeState();
    state.loadCodes();
    QuilletTest::settle(session());

    // The pair is given as source, then target. The message is built from these two codes alone,
    // so no loaded state is needed.
    EXPECT_EQ(CodebookState::mergeMessage({ source, grandchild }),
              QStringLiteral("\u201CSource\u201D will be merged into \u201CGrandchild\u201D. Its coded quotes move to "
                             "\u201CGrandchild\u201D, any sub-codes are re-nested under it, and \u201CSource\u201D is "
                             "deleted. This can\u2019t be undone."));

    // Two levels down: the grandchild takes the source's place, and the source's sub-codes, the one it hung under
    // included, go under it.
    state.requestMerge(source, grandchild);
    ASSERT_TRUE(state.pendingMerge());
    // The request records the pair; nothing is written until the pair is passed on here.
    state.mergeCodes(*state.pendingMerge());
    written(state);
    state.dismissMerge();
    EXPECT_FALSE(state.alert());
    // Grandchild must be lifted to Top before Child goes under it. Moving Child first would make
    // the two each other's parent, and the tree leaves loops out.
    EXPECT_THAT(shown(state.treeRows()),
                testing::ElementsAre(QStringLiteral("Top"), QStringLiteral("  Grandchild"), QStringLiteral("    Child"),
                                     QStringLiteral("    Sibling")));
}

TEST_F(CodebookStateTest, MergeTargetsAreEveryOtherCodeByName)
{
    const Code only = addCode(QStringLiteral("Only"));
    CodebookState state = makeState();
    state.loadCodes();
    QuilletTest::settle(session());
    // The source is the sole code, and a code is no target for itself.
    EXPECT_TRUE(state.mergeTargets(only).isEmpty());

    addCode(QStringLiteral("child"), only.id);
    addCode(QStringLiteral("Another"));
    // Asks for a reload explicitly, and settling after it makes sure the targets reflect both new
    // codes.
    state.loadCodes();
    QuilletTest::settle(session());
    QStringList names;
    for (const Code &code : state.mergeTargets(only))
        names << code.name;
    EXPECT_THAT(names, testing::ElementsAre(QStringLiteral("Another"), QStringLiteral("child")));
}

TEST_F(CodebookStateTest, MergeTargetsIncludeSubCodesAtEveryDepth)
{
    // Top > Middle > Low > Lowest, and Other beside them.
    const Code top = addCode(QStringLiteral("Top"));
    const Code middle = addCode(QStringLiteral("Middle"), top.id);
    const Code low = addCode(QStringLiteral("Low"), middle.id);
    const Code lowest = addCode(QStringLiteral("Lowest"), low.id);
    addCode(QStringLiteral("Other"));
    CodebookState state = makeState();
    state.loadCodes();
    QuilletTest::settle(session());

    const struct
    {
        Code source;
        QStringList targets;
    } rows[] = {
        { top, { QStringLiteral("Low"), QStringLiteral("Lowest"), QStringLiteral("Middle"), QStringLiteral("Other") } },
        { middle, { QStringLiteral("Low"), QStringLiteral("Lowest"), QStringLiteral("Other"), QStringLiteral("Top") } },
        { lowest, { QStringLiteral("Low"), QStringLiteral("Middle"), QStringLiteral("Other"), QStringLiteral("Top") } },
    };
    // For Middle the targets hold its parent Top as well as Low and Lowest below it, so neither
    // ancestors nor descendants are ruled out. Five codes less the source leave four.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.source.name.toStdString());
        QStringList names;
        for (const Code &code : state.mergeTargets(row.source))
            names << code.name;
        EXPECT_EQ(names, row.targets);
    }
}

TEST_F(CodebookStateTest, ThemeDiscoveryNeedsAServerWithAModel)
{
    QuilletTest::FakeOllamaServer server;
    CodebookState state(session(), server.baseUrl());
    const QString needsHelp = QStringLiteral(
        "Needs local AI \u2014 open a transcript and click \u201CSet Up Local AI\u201D to get started.");
    // Before the first probe has answered, the state acts as if there were no usable server.
    EXPECT_FALSE(state.canDiscoverThemes());
    EXPECT_EQ(state.discoverThemesHelp(), needsHelp);

    // A server without models is no better than none.
    QSignalSpy probed(&state, &CodebookState::aiEnvironmentChanged);
    // Appearing starts a probe in the background, and the answer arrives with the signal awaited
    // below.
    state.appear();
    ASSERT_TRUE(probed.wait(5000));
    EXPECT_FALSE(state.canDiscoverThemes());
    EXPECT_EQ(state.discoverThemesHelp(), needsHelp);
    // The call itself checks for a model, so reaching it by a route other than the enabled button
    // opens nothing.
    state.presentThemeDiscovery();
    EXPECT_FALSE(state.isShowingThemeDiscovery());

    server.setInstalledModels({ QStringLiteral("llama3:8b"), QStringLiteral("qwen2.5:7b") });
    state.appear();
    // The same spy serves both probes: wait() needs a further emission, so the first signal cannot
    // satisfy it.
    ASSERT_TRUE(probed.wait(5000));
    EXPECT_TRUE(state.canDiscoverThemes());
    // The chosen model stands second in the server's list, so the first installed one is not
    // simply taken.
    EXPECT_EQ(state.themeDiscoveryModel(), QStringLiteral("qwen2.5:7b"));
    EXPECT_THAT(state.discoverThemesHelp().toStdString(), testing::StartsWith("Let the local AI read"));
}

TEST_F(CodebookStateTest, AChangeAnnouncedElsewhereReloadsTheCodes)
{
    CodebookState state = makeState();
    state.loadCodes();
    QuilletTest::settle(session());
    QSignalSpy reloads(&state, &CodebookState::codesChanged);
    // The builder returns after the announcement has been handled and loadCodes() is not called
    // again, so the single reload must come from the session's signal.
    addCode(QStringLiteral("From a sheet"));
    EXPECT_EQ(reloads.count(), 1);
    EXPECT_EQ(state.codes().size(), 1);
}

} // namespace
