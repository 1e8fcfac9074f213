/*
 * Checks how the database stores the analysis side of a project: interview profiles, memos,
 * research questions and findings. Rows are written through the database object and then read back
 * through it or by plain SQL, which shows the stored form of the JSON columns. Beyond round trips,
 * the tests pin the order of lists, what a deleted question or case does to rows that refer to it,
 * and how damaged columns are reported. The last test covers partial updates, which read and write
 * a row in a single transaction.
 */
#include "StoreFixture.h"

#include <BrevaneData/ResearchMemoRecord.h>

#include <BrevaneData/DataConversionError.h>

using testing::ElementsAre;
using testing::UnorderedElementsAre;

namespace {

class BrevaneDatabaseAnalysisTest : public StoreFixture
{
};

TEST_F(BrevaneDatabaseAnalysisTest, savingAProfileInsertsItThenOverwritesTheOneRowOfItsRecording)
{
    InterviewProfile profile { id(1), QStringLiteral("Case A"), QString(), {}, at(9) };
    m_database.saveInterviewProfile(profile);
    // An empty list is stored as a JSON array and not as an empty string, which the next test
    // shows to be unreadable.
    EXPECT_EQ(queryText("SELECT attributesJSON FROM interview_profile"), QStringLiteral("[]"));

    profile.caseLabel = QStringLiteral("Ward nurse");
    profile.context = QStringLiteral("Night shift, \"busy\"\nsecond line");
    // Two attributes share the name "role" and one is empty, so attributes must be kept as a list
    // with its order and repeats. The quotes, the backslash, the line break and the Chinese
    // character have to survive the JSON and SQL round trip.
    profile.attributes = { InterviewAttribute { id(11), QStringLiteral("role"), QStringLiteral("nurse") },
                           InterviewAttribute { id(12), QStringLiteral("role"), QStringLiteral("mentor \\ \u4e2d") },
                           InterviewAttribute { id(13), QString(), QString() } };
    profile.updatedAt = at(10);
    m_database.saveInterviewProfile(profile);

    // The recording is what identifies a profile, so the second save replaces the row and does not
    // add another.
    EXPECT_EQ(count("interview_profile"), 1);
    EXPECT_THAT(m_database.fetchAllInterviewProfiles(), ElementsAre(profile));
    EXPECT_EQ(m_database.fetchInterviewProfile(id(1)), profile);
    EXPECT_FALSE(m_database.fetchInterviewProfile(id(2)).has_value());
    // The return value tells whether a row was removed, so deleting a missing profile is no error.
    EXPECT_FALSE(m_database.deleteInterviewProfile(id(2)));
    EXPECT_TRUE(m_database.deleteInterviewProfile(id(1)));
}

TEST_F(BrevaneDatabaseAnalysisTest, aDamagedJsonColumnFailsTheWholeRead)
{
    m_database.saveInterviewProfile(InterviewProfile { id(1), QString(), QString(), {}, at(9) });
    // An empty string is not valid JSON. The read has to throw, since falling back to no
    // attributes would hide the loss and the next save would make it final.
    execute("UPDATE interview_profile SET attributesJSON = ''");
    EXPECT_THROW(m_database.fetchAllInterviewProfiles(), DataConversionError);

    m_database.insertResearchMemo(memo(id(2)));
    // This is valid JSON of the wrong kind, an object where an array is expected, and it is
    // refused just the same.
    execute(R"(UPDATE research_memo SET caseIdsJSON = '{"a":1}')");
    EXPECT_THROW(m_database.fetchAllResearchMemos(), DataConversionError);
}

TEST_F(BrevaneDatabaseAnalysisTest, memosKeepTheirCaseOrderAndListNewestChangeFirst)
{
    const ResearchMemo older = memo(id(1), { id(21), id(20) }, at(9));
    ResearchMemo newer = memo(id(2), {}, at(10));
    newer.kind = ResearchMemo::Kind::methodological;
    newer.researchQuestionId = id(30);
    m_database.insertResearchMemo(older);
    m_database.insertResearchMemo(newer);

    // Id 21 comes before 20, as in the memo, so the column keeps the order of the list and does
    // not sort it.
    EXPECT_EQ(queryText("SELECT caseIdsJSON FROM research_memo WHERE kind = 'analytic'"),
              QStringLiteral(R"(["00000000-0000-4000-8000-000000000021","00000000-0000-4000-8000-000000000020"])"));
    EXPECT_EQ(queryText("SELECT caseIdsJSON FROM research_memo WHERE kind = 'methodological'"), QStringLiteral("[]"));
    EXPECT_THAT(m_database.fetchAllResearchMemos(), ElementsAre(newer, older));

    // Moving updatedAt past the other memo's brings the older one to the front: the list follows
    // the last change and not the order of insertion.
    ResearchMemo edited = older;
    edited.updatedAt = at(11);
    m_database.updateResearchMemo(edited);
    EXPECT_EQ(m_database.fetchAllResearchMemos().first(), edited);
    // Inserting does not overwrite as saving a profile does. An id that is already stored is
    // refused, and changes have to go through updateResearchMemo.
    EXPECT_ANY_THROW(m_database.insertResearchMemo(older));
    EXPECT_TRUE(m_database.deleteResearchMemo(older.id));
    EXPECT_FALSE(m_database.deleteResearchMemo(older.id));
}

TEST_F(BrevaneDatabaseAnalysisTest, removingACaseReferenceRewritesOnlyTheMemosThatListIt)
{
    // The case is listed twice here, and both places have to go while id 21 between them stays.
    const ResearchMemo listing = memo(id(1), { id(20), id(21), id(20) });
    const ResearchMemo other = memo(id(2), { id(21), id(22) });
    const ResearchMemo none = memo(id(3));
    for (const ResearchMemo &stored : { listing, other, none })
        m_database.insertResearchMemo(stored);

    // The function works on a connection that is handed to it, so it can join a write transaction
    // that is already open.
    m_database.dbQueue()->write([](SqliteConnection &db) { ResearchMemoRecord::removeCaseReference(id(20), db); });

    const QList<ResearchMemo> memos = m_database.fetchAllResearchMemos();
    ASSERT_EQ(memos.size(), 3);
    // The rewritten memo gets a new change time and so moves to the front. The other two share one
    // time and must be unchanged, so their order among themselves is left open.
    EXPECT_EQ(memos[0].id, listing.id);
    EXPECT_THAT(memos[0].caseIds, ElementsAre(id(21)));
    EXPECT_GT(memos[0].updatedAt, listing.updatedAt);
    EXPECT_THAT(memos.mid(1), UnorderedElementsAre(other, none));
}

TEST_F(BrevaneDatabaseAnalysisTest, deletingAQuestionUnassignsItsFindingsAndMemos)
{
    const ResearchQuestion question { id(1), QStringLiteral("How do nurses rest?"), QStringLiteral("Breaks"), at(9),
                                      at(9) };
    const ResearchQuestion later { id(2), QStringLiteral("A"), QString(), at(10), at(10) };
    // The later question is inserted first and its text sorts first too, so the list below can
    // only come out right if it is ordered by time.
    m_database.insertResearchQuestion(later);
    m_database.insertResearchQuestion(question);
    EXPECT_THAT(m_database.fetchAllResearchQuestions(), ElementsAre(question, later));

    Finding answering = finding(id(10));
    answering.researchQuestionId = id(1);
    Finding elsewhere = finding(id(11));
    elsewhere.researchQuestionId = id(2);
    m_database.insertFinding(answering);
    m_database.insertFinding(elsewhere);
    ResearchMemo memoOfQuestion = memo(id(20), { id(30) });
    memoOfQuestion.researchQuestionId = id(1);
    memoOfQuestion.focusedFindingId = id(10);
    m_database.insertResearchMemo(memoOfQuestion);

    EXPECT_TRUE(m_database.deleteResearchQuestion(id(1)));

    const QList<Finding> findings = m_database.fetchAllFindings();
    ASSERT_EQ(findings.size(), 2);
    EXPECT_EQ(findings[0].id, answering.id);
    // The finding outlives its question and just loses the link. Its change time moves on, while
    // the finding of the other question stays equal in every field.
    EXPECT_FALSE(findings[0].researchQuestionId.has_value());
    EXPECT_GT(findings[0].updatedAt, answering.updatedAt);
    EXPECT_EQ(findings[1], elsewhere);
    const ResearchMemo cleared = m_database.fetchAllResearchMemos().first();
    EXPECT_FALSE(cleared.researchQuestionId.has_value());
    // Only the link to the deleted question is cleared. The focused finding still exists, so that
    // reference stays, as do the cases.
    EXPECT_EQ(cleared.focusedFindingId, id(10));
    EXPECT_THAT(cleared.caseIds, ElementsAre(id(30)));
    EXPECT_THAT(m_database.fetchAllResearchQuestions(), ElementsAre(later));
    EXPECT_FALSE(m_database.deleteResearchQuestion(id(1)));
}

// A draft kept for one row is stored by reading that row alone.
TEST_F(BrevaneDatabaseAnalysisTest, aMemoAQuestionAndAFindingAreReadByIdentifier)
{
    const ResearchMemo note = memo(id(1), { id(21), id(20) });
    m_database.insertResearchMemo(note);
    m_database.insertResearchMemo(memo(id(2)));
    const ResearchQuestion question { id(3), QStringLiteral("Why stay?"), QStringLiteral("Retention"), at(9), at(9) };
    m_database.insertResearchQuestion(question);
    m_database.insertResearchQuestion({ id(4), QStringLiteral("Other"), QString(), at(10), at(10) });
    Finding claim = finding(id(5));
    claim.researchQuestionId = id(3);
    m_database.insertFinding(claim);
    m_database.insertFinding(finding(id(6)));

    EXPECT_EQ(m_database.fetchResearchMemo(id(1)), note);
    EXPECT_EQ(m_database.fetchResearchQuestion(id(3)), question);
    EXPECT_EQ(m_database.fetchFinding(id(5)), claim);
    // An unknown id and a null id both give an empty result and not an exception.
    for (const QUuid &missing : { id(7), QUuid() }) {
        EXPECT_FALSE(m_database.fetchResearchMemo(missing));
        EXPECT_FALSE(m_database.fetchResearchQuestion(missing));
        EXPECT_FALSE(m_database.fetchFinding(missing));
    }
    // A damaged row fails its own read as it fails the list.
    execute(R"(UPDATE research_memo SET caseIdsJSON = '{"a":1}')");
    EXPECT_THROW(m_database.fetchResearchMemo(id(1)), DataConversionError);
}

// The counter lives outside the test because the observer is a plain function, which cannot
// capture a local variable.
int readTransactions = 0;
void countReadTransaction()
{
    ++readTransactions;
}

// A change to some fields of a memo, a question or a finding reads the row in the write's own transaction: it starts
// from what another writer stored last, and makes no read of its own before.
TEST_F(BrevaneDatabaseAnalysisTest, aMemoAQuestionAndAFindingAreChangedAsStoredInTheirWritesOwnTransaction)
{
    m_database.insertResearchMemo(memo(id(1)));
    m_database.insertResearchQuestion(
        { id(2), QStringLiteral("Why stay?"), QStringLiteral("Retention"), at(9), at(9) });
    m_database.insertFinding(finding(id(3)));
    // Written by someone else since the rows were shown.
    execute("UPDATE research_memo SET body = 'Written elsewhere'");
    execute("UPDATE research_question SET focus = 'Focus elsewhere'");
    execute("UPDATE finding SET claim = 'Claim elsewhere'");

    // Starting from zero keeps reads counted in an earlier run of the test out of this one.
    readTransactions = 0;
    DatabaseQueue::setReadObserver(&countReadTransaction);
    // The callback gets the row as stored at that moment, sets one field, and the whole row is
    // written back. That is how the body written by someone else survives a change of title.
    const std::optional<ResearchMemo> changedMemo
        = m_database.updateResearchMemo(id(1), [](ResearchMemo &row) { row.title = QStringLiteral("New title"); });
    const std::optional<ResearchQuestion> changedQuestion = m_database.updateResearchQuestion(
        id(2), [](ResearchQuestion &row) { row.question = QStringLiteral("Why leave?"); });
    const std::optional<Finding> changedFinding
        = m_database.updateFinding(id(3), [](Finding &row) { row.status = Finding::Status::supported; });
    // The observer is removed before the checks, since the fetches below are reads of their own
    // and would be counted.
    DatabaseQueue::setReadObserver(nullptr);
    EXPECT_EQ(readTransactions, 0);

    ASSERT_TRUE(changedMemo && changedQuestion && changedFinding);
    EXPECT_EQ(changedMemo->title, QStringLiteral("New title"));
    EXPECT_EQ(changedMemo->body, QStringLiteral("Written elsewhere"));
    // The returned value has to equal a fresh read, so callers can show it without fetching the
    // row again.
    EXPECT_EQ(m_database.fetchResearchMemo(id(1)), changedMemo);
    EXPECT_EQ(changedQuestion->question, QStringLiteral("Why leave?"));
    EXPECT_EQ(changedQuestion->focus, QStringLiteral("Focus elsewhere"));
    EXPECT_EQ(m_database.fetchResearchQuestion(id(2)), changedQuestion);
    EXPECT_EQ(changedFinding->status, Finding::Status::supported);
    EXPECT_EQ(changedFinding->claim, QStringLiteral("Claim elsewhere"));
    EXPECT_EQ(m_database.fetchFinding(id(3)), changedFinding);

    // No such row: nothing changes and nothing is written.
    const QString before = dumpAllTables();
    bool changed = false;
    EXPECT_FALSE(m_database.updateResearchMemo(id(4), [&](ResearchMemo &) { changed = true; }));
    EXPECT_FALSE(m_database.updateResearchQuestion(id(4), [&](ResearchQuestion &) { changed = true; }));
    EXPECT_FALSE(m_database.updateFinding(id(4), [&](Finding &) { changed = true; }));
    EXPECT_FALSE(changed);
    EXPECT_EQ(dumpAllTables(), before);

    // A write the store refuses leaves the row as it was.
    execute("CREATE TRIGGER refuse BEFORE UPDATE ON finding BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EXPECT_THROW(m_database.updateFinding(id(3), [](Finding &row) { row.title = QStringLiteral("Refused"); }),
                 std::exception);
    EXPECT_EQ(m_database.fetchFinding(id(3)), changedFinding);
}

} // namespace
