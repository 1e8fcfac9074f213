/*
 * Exercises the synthesis candidate calls of m_database on a store that SetUp seeds with one
 * research question and two code assignments. Tests insert candidates, then list, delete, accept
 * or dismiss them, and compare both the returned values and the stored rows. Accepting turns a
 * pending candidate into a finding with evidence links and records the decision on the candidate,
 * after which neither accepting nor dismissing it works. Refusals are run through expectError,
 * which also demands that the failed call left the tables as they were.
 */
#include "StoreFixture.h"

#include <BrevaneData/SynthesisCandidateError.h>

#include <BrevaneData/DataConversionError.h>

using testing::ElementsAre;
using testing::UnorderedElementsAre;

namespace {

using Status = SynthesisCandidate::Status;
using Role = SynthesisCandidate::EvidenceRole;

class SynthesisCandidateStoreTest : public StoreFixture
{
protected:
    // The tests lean on what is absent here as much as on what is present: question id(2) and
    // assignment id(12) must stay missing, because acceptance is expected to fail on them.
    void SetUp() override
    {
        m_database.insertResearchQuestion(ResearchQuestion { id(1), QStringLiteral("Q"), QString(), at(8), at(8) });
        m_database.insertCodeAssignment(assignment(id(10), id(20), id(50)));
        m_database.insertCodeAssignment(assignment(id(11), id(20), id(50), 5, 9));
    }

    // Builds an undecided candidate: the decision note, the accepted finding and the decision time
    // start empty even when another status is passed, so a test that wants a realistic dismissed
    // row fills in the note and time itself. The claim is fixed, and later assertions compare
    // against that exact text.
    static SynthesisCandidate candidate(const QUuid &candidateId, const QDateTime &createdAt,
                                        QList<SynthesisCandidate::EvidenceLink> links, Status status = Status::pending,
                                        const QUuid &questionId = id(1))
    {
        return SynthesisCandidate { candidateId,
                                    questionId,
                                    QStringLiteral("Breaks are skipped"),
                                    QStringLiteral("One ward"),
                                    std::move(links),
                                    QStringLiteral("qwen2.5:3b"),
                                    QStringLiteral("hash"),
                                    QStringLiteral("{}"),
                                    status,
                                    QString(),
                                    std::nullopt,
                                    createdAt,
                                    std::nullopt };
    }

    // Compares a dump of the tables from before and after the call, so a refusal that had already
    // written something fails the test even if the right error is thrown. The error is compared as
    // a value, including the id it carries, and by its message. An exception of another type is
    // not caught and fails the test by itself.
    template<typename Call> void expectError(Call call, const SynthesisCandidateError &expected, const char *message)
    {
        const QString before = dumpAllTables();
        try {
            call();
            // ADD_FAILURE does not return, so the dumps are still compared when the call wrongly
            // succeeds.
            ADD_FAILURE() << message;
        } catch (const SynthesisCandidateError &error) {
            EXPECT_EQ(error, expected);
            EXPECT_STREQ(error.what(), message);
        }
        EXPECT_EQ(dumpAllTables(), before);
    }
};

TEST_F(SynthesisCandidateStoreTest, candidatesRoundTripAndListPendingFirstThenNewestFirst)
{
    const SynthesisCandidate pendingTen
        = candidate(id(30), at(10), { { id(10), Role::supports }, { id(11), Role::complicates } });
    const SynthesisCandidate pendingNine = candidate(id(31), at(9), {});
    SynthesisCandidate dismissedEleven = candidate(id(32), at(11), {}, Status::dismissed);
    dismissedEleven.decisionNote = QStringLiteral("Too broad");
    dismissedEleven.decidedAt = at(12);
    const SynthesisCandidate otherQuestion = candidate(id(33), at(7), {}, Status::pending, id(2));
    // The batch is inserted in an order that matches neither expected listing, so the order must
    // come from the fetch.
    m_database.insertSynthesisCandidates({ pendingNine, dismissedEleven, pendingTen, otherQuestion });

    // Pins the stored text itself: compact JSON, assignmentId before role, and links in the order
    // given. A round trip alone would not notice a changed column format.
    EXPECT_EQ(
        queryText(
            "SELECT evidenceLinksJSON FROM synthesis_candidate WHERE id = '00000000-0000-4000-8000-000000000030'"),
        QStringLiteral(R"([{"assignmentId":"00000000-0000-4000-8000-000000000010","role":"supports"},)"
                       R"({"assignmentId":"00000000-0000-4000-8000-000000000011","role":"complicates"}])"));
    // Within one question, status outranks age: the pending rows of 10 and 9 come first, and the
    // dismissed row of 11 comes last although it is the newest.
    EXPECT_THAT(m_database.fetchSynthesisCandidates(id(1)), ElementsAre(pendingTen, pendingNine, dismissedEleven));
    // Across questions only the creation time counts, giving 11, 10, 9, 7, so the dismissed row
    // now leads.
    EXPECT_THAT(m_database.fetchAllSynthesisCandidates(),
                ElementsAre(dismissedEleven, pendingTen, pendingNine, otherQuestion));

    // Returns the number of rows removed. The dismissed candidate and the other question's pending
    // one survive, and a repeated call finds nothing and returns 0.
    EXPECT_EQ(m_database.deletePendingSynthesisCandidates(id(1)), 2);
    EXPECT_EQ(m_database.deletePendingSynthesisCandidates(id(1)), 0);
    EXPECT_THAT(m_database.fetchAllSynthesisCandidates(), ElementsAre(dismissedEleven, otherQuestion));
    // An empty batch is accepted without throwing.
    m_database.insertSynthesisCandidates({});
}

TEST_F(SynthesisCandidateStoreTest, aDuplicateCandidateStoresNoneOfTheBatch)
{
    m_database.insertSynthesisCandidates({ candidate(id(30), at(9), {}) });
    // The new id(31) comes before the duplicate id(30), so a count of 1 afterwards shows that a
    // row which was fine by itself was not kept when a later one failed.
    EXPECT_ANY_THROW(
        m_database.insertSynthesisCandidates({ candidate(id(31), at(9), {}), candidate(id(30), at(9), {}) }));
    EXPECT_EQ(count("synthesis_candidate"), 1);
}

TEST_F(SynthesisCandidateStoreTest, linksThatDoNotReadFailEveryFetch)
{
    m_database.insertSynthesisCandidates({ candidate(id(30), at(9), {}) });
    // This is well-formed JSON whose assignmentId is not a UUID, so the failure is one of
    // converting a value.
    execute(R"(UPDATE synthesis_candidate SET evidenceLinksJSON = '[{"assignmentId":"x","role":"context"}]')");
    EXPECT_THROW(m_database.fetchAllSynthesisCandidates(), DataConversionError);
    // The cast puts raw bytes into the text column. They do not parse as JSON at all, and that is
    // reported as the candidate's own error case instead of a DataConversionError.
    execute("UPDATE synthesis_candidate SET evidenceLinksJSON = CAST(x'5b80ff5d' AS TEXT)");
    try {
        m_database.fetchSynthesisCandidates(id(1));
        FAIL();
    } catch (const SynthesisCandidateError &error) {
        EXPECT_EQ(error, SynthesisCandidateError(SynthesisCandidateError::Case::invalidEvidenceLinksJSON));
    }
}

TEST_F(SynthesisCandidateStoreTest, acceptingCreatesTheFindingWithItsEvidenceAndMarksTheCandidate)
{
    m_database.insertSynthesisCandidates(
        { candidate(id(30), at(9), { { id(11), Role::complicates }, { id(10), Role::supports } }) });

    // Passing std::nullopt as the claim keeps the candidate's own claim, while the title and the
    // decision note come from the caller. The one time given, at(13), stamps the finding, its
    // evidence and the decision.
    const Finding created = m_database.acceptSynthesisCandidate(id(30), QStringLiteral("Title"), std::nullopt,
                                                                QStringLiteral("Agreed"), at(13));

    EXPECT_EQ(created.claim, QStringLiteral("Breaks are skipped"));
    EXPECT_EQ(created.researchQuestionId, id(1));
    EXPECT_EQ(created.status, Finding::Status::developing);
    EXPECT_EQ(created.createdAt, at(13));
    EXPECT_THAT(m_database.fetchAllFindings(), ElementsAre(created));
    const QList<FindingEvidence> links = m_database.fetchEvidence(created.id);
    ASSERT_EQ(links.size(), 2);
    for (const FindingEvidence &evidence : links) {
        // The note carries the candidate's id, so each evidence link can be traced back to the
        // suggestion it came from.
        EXPECT_EQ(evidence.note, QStringLiteral("AI synthesis candidate: 00000000-0000-4000-8000-000000000030"));
        EXPECT_EQ(evidence.createdAt, at(13));
        // The evidence is checked by assignment rather than by position, so the test does not
        // depend on the order in which fetchEvidence returns it.
        EXPECT_EQ(evidence.role,
                  evidence.assignmentId == id(11) ? FindingEvidence::Role::complicates
                                                  : FindingEvidence::Role::supports);
    }
    const SynthesisCandidate decided = m_database.fetchAllSynthesisCandidates().first();
    EXPECT_EQ(decided.status, Status::accepted);
    EXPECT_EQ(decided.acceptedFindingId, created.id);
    EXPECT_EQ(decided.decisionNote, QStringLiteral("Agreed"));
    EXPECT_EQ(decided.decidedAt, at(13));
    EXPECT_EQ(decided.claim, QStringLiteral("Breaks are skipped"));

    // Both ways of deciding refuse a second decision, which protects the finding id, note and time
    // recorded by the first.
    expectError(
        [&] { m_database.acceptSynthesisCandidate(id(30), QStringLiteral("T"), std::nullopt, QString(), at(14)); },
        SynthesisCandidateError(SynthesisCandidateError::Case::candidateAlreadyDecided, id(30)),
        "This synthesis candidate has already been decided.");
    expectError([&] { m_database.dismissSynthesisCandidate(id(30), QString(), at(14)); },
                SynthesisCandidateError(SynthesisCandidateError::Case::candidateAlreadyDecided, id(30)),
                "This synthesis candidate has already been decided.");
}

// An empty QString is a deliberate edit and replaces the claim; only std::nullopt means that the
// candidate's claim is kept.
TEST_F(SynthesisCandidateStoreTest, anEditedClaimIsTakenEvenWhenEmpty)
{
    m_database.insertSynthesisCandidates({ candidate(id(30), at(9), { { id(10), Role::supports } }) });
    EXPECT_EQ(m_database.acceptSynthesisCandidate(id(30), QStringLiteral("T"), QString(), QString(), at(13)).claim,
              QString());
}

TEST_F(SynthesisCandidateStoreTest, anExcerptCitedTwiceIsLinkedOnce)
{
    // id(10) is cited first as complicating and again as supporting. The first mention wins, so
    // three links become two and id(10) keeps the role complicates.
    m_database.insertSynthesisCandidates({ candidate(
        id(30), at(9), { { id(10), Role::complicates }, { id(11), Role::supports }, { id(10), Role::supports } }) });
    const Finding created
        = m_database.acceptSynthesisCandidate(id(30), QStringLiteral("T"), std::nullopt, QString(), at(13));
    const QList<FindingEvidence> links = m_database.fetchEvidence(created.id);
    ASSERT_EQ(links.size(), 2);
    for (const FindingEvidence &evidence : links) {
        if (evidence.assignmentId == id(10)) {
            EXPECT_EQ(evidence.role, FindingEvidence::Role::complicates);
        }
    }
}

TEST_F(SynthesisCandidateStoreTest, acceptingChecksEverythingBeforeWritingAnything)
{
    // Each candidate fails for one reason of its own. Candidate 30 has usable evidence but an
    // absent question; 32 has a good first link and a missing second one, so every link has to be
    // checked before anything is written. Inserting them succeeds, because these conditions are
    // checked on acceptance.
    m_database.insertSynthesisCandidates({
        candidate(id(30), at(9), { { id(10), Role::supports } }, Status::pending, id(2)),
        candidate(id(31), at(9), {}),
        candidate(id(32), at(9), { { id(10), Role::supports }, { id(12), Role::supports } }),
        candidate(id(33), at(9), { { id(11), Role::supports } }),
    });
    // The assignment is rejected after candidate 33 was stored, so acceptance must look at its
    // current status.
    m_database.updateCodeAssignment(assignment(id(11), id(20), id(50), 5, 9, CodeAssignmentStatus::rejected));
    const auto accept = [&](int number) {
        // The returned call runs after accept has returned, so number is captured by value; a
        // reference would dangle.
        return [this, number] {
            m_database.acceptSynthesisCandidate(id(number), QStringLiteral("T"), std::nullopt, QString(), at(13));
        };
    };
    using Case = SynthesisCandidateError::Case;
    expectError(accept(39), SynthesisCandidateError(Case::candidateNotFound, id(39)),
                "This synthesis candidate no longer exists.");
    expectError(accept(30), SynthesisCandidateError(Case::researchQuestionNotFound, id(2)),
                "This research question no longer exists.");
    expectError(accept(31), SynthesisCandidateError(Case::candidateHasNoEvidence, id(31)),
                "This synthesis candidate cites no evidence.");
    // For problems with a citation the error carries the assignment's id, here 12, and not the
    // candidate's.
    expectError(accept(32), SynthesisCandidateError(Case::citedAssignmentUnavailable, id(12)),
                "A cited coded excerpt no longer exists.");
    expectError(accept(33), SynthesisCandidateError(Case::citedAssignmentNotAccepted, id(11)),
                "A cited coded excerpt is no longer accepted.");

    // Dismissing needs no evidence, so a candidate that cannot be accepted can still be cleared
    // away.
    EXPECT_TRUE(m_database.dismissSynthesisCandidate(id(31), QStringLiteral("No evidence"), at(14)));
    const QList<SynthesisCandidate> all = m_database.fetchSynthesisCandidates(id(1));
    // The dismissed row sorts behind the pending candidates 32 and 33 of the same question, which
    // is why last() finds it.
    EXPECT_EQ(all.last().status, Status::dismissed);
    EXPECT_EQ(all.last().decisionNote, QStringLiteral("No evidence"));
    EXPECT_FALSE(all.last().acceptedFindingId.has_value());
}

} // namespace
