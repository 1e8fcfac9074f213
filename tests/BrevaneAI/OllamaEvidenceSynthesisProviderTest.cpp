/*
 * Checks how accepted evidence excerpts become draft findings through a local Ollama model. The
 * first tests call the provider's static steps directly, with no network: choosing excerpts,
 * building the prompt, resolving the model's answer into drafts, and hashing the prompt. The
 * fixture tests then run the whole path against a fake HTTP server, from an input through one
 * generate request to a result, an error or a cancelled future. Assignment ids tie the steps
 * together: the prompt prints them, the model's answer cites them, and a citation counts only if
 * its id was among those shown. The small builders at the top produce the inputs and the JSON
 * answers for both groups.
 */
#include "AiTestSupport.h"

#include <BrevaneAI/OllamaEvidenceSynthesisProvider.h>

#include <support/http/FakeOllamaServer.h>

#include <gmock/gmock.h>

using QuilletTest::FakeOllamaServer;
using QuilletTest::TestHttpResponse;
using Excerpt = ResearchQuestionEvidenceSynthesisInput::EvidenceExcerpt;
using Role = FindingEvidence::Role;
using Citation = EvidenceSynthesisCandidateDraft::Citation;

namespace {

// Must match the provider's own mark character for character, because the truncation test looks
// for it directly after the kept text.
const QString mark = QStringLiteral("\u2026 [truncated]");

// Every call draws new ids, so two excerpts with the same text are still distinct. Only the
// recording id comes from the caller, since it decides which excerpts belong to the same case. The
// case label is left unset for the tests that need one to fill in.
Excerpt makeExcerpt(const QUuid &recordingId, Role role, const QString &text = QStringLiteral("quote"))
{
    Excerpt excerpt;
    excerpt.id = QUuid::createUuid();
    // This is the id that the prompt prints and the citations refer to, not the excerpt's own id
    // above.
    excerpt.assignmentId = QUuid::createUuid();
    excerpt.role = role;
    excerpt.recordingId = recordingId;
    excerpt.recordingName = QStringLiteral("Interview");
    excerpt.codeName = QStringLiteral("Cost");
    excerpt.excerpt = text;
    return excerpt;
}

ResearchQuestion makeQuestion(const QString &question, const QString &focus)
{
    ResearchQuestion researchQuestion;
    researchQuestion.id = QUuid::createUuid();
    researchQuestion.question = question;
    researchQuestion.focus = focus;
    return researchQuestion;
}

// The default question is built anew on each call and gets a new id each time. Two inputs made
// from the same excerpts therefore differ in question id but must still give the same prompt,
// which the run test relies on when it rebuilds the prompt to compare.
ResearchQuestionEvidenceSynthesisInput makeInput(const QList<Excerpt> &excerpts, const QList<Finding> &findings = {},
                                                 const ResearchQuestion &question
                                                 = makeQuestion(QStringLiteral("Why do families delay care?"),
                                                                QStringLiteral("Cost")),
                                                 qint64 openCases = 0)
{
    // A set, so excerpts sharing a recording count as one case: the fixture's three excerpts come
    // from two recordings and give two entries.
    QSet<QUuid> recordings;
    for (const Excerpt &excerpt : excerpts)
        recordings.insert(excerpt.recordingId);
    return ResearchQuestionEvidenceSynthesisInput(question, findings, excerpts, recordings, openCases);
}

// Reduces excerpts to their assignment ids in the same order, so a comparison checks both which
// excerpts were chosen and how they were ordered.
QList<QUuid> assignmentsOf(const QList<Excerpt> &excerpts)
{
    QList<QUuid> ids;
    for (const Excerpt &excerpt : excerpts)
        ids.append(excerpt.assignmentId);
    return ids;
}

// Upper case without braces is the spelling the prompt uses, so the expected prompt text depends
// on this exact form.
QString idText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// The claim goes in without escaping, so a caller who wants a quote inside it must pass the
// backslash as well. Both values are filled in by one arg call, which keeps a percent sign and
// digit inside the claim from being taken for the second placeholder.
QString candidateJson(const QString &claim, const QStringList &evidenceEntries)
{
    return QStringLiteral(R"({"claim":"%1","evidence":[%2],"uncertainty":"Unclear."})")
        .arg(claim, evidenceEntries.join(u','));
}

// Id and role are inserted exactly as given, which lets tests write padded, braced or unknown
// values that the provider has to judge.
QString evidenceJson(const QString &id, const QString &role)
{
    return QStringLiteral(R"({"id":"%1","role":"%2"})").arg(id, role);
}

// The short timeout keeps the row whose server never answers from holding up the test. A test that
// needs a request to stay open must build its provider without this helper.
OllamaEvidenceSynthesisProvider providerFor(const QUrl &baseUrl)
{
    return OllamaEvidenceSynthesisProvider(QStringLiteral("qwen2.5:3b"), baseUrl)
        .withRequestTimeout(AiTest::shortTimeout);
}

TEST(OllamaEvidenceSynthesisProviderTest, selectsExcerptsRoundByRoundAcrossCases)
{
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), c = QUuid::createUuid();
    const Excerpt a1 = makeExcerpt(a, Role::complicates), a2 = makeExcerpt(a, Role::supports),
                  a3 = makeExcerpt(a, Role::supports), b1 = makeExcerpt(b, Role::supports),
                  c1 = makeExcerpt(c, Role::context), c2 = makeExcerpt(c, Role::context);
    // The input is deliberately shuffled. Case a puts its complication a1 first, b adds b1, and
    // the next rounds find only a2 and a3 left. The context excerpts c1 and c2 come after all of
    // these, although c1 was second in the input.
    EXPECT_EQ(assignmentsOf(OllamaEvidenceSynthesisProvider::selectExcerpts({ a2, c1, a1, b1, a3, c2 })),
              assignmentsOf({ a1, b1, a2, a3, c1, c2 }));

    // One talkative interview: 18 shown, its complications first.
    QList<Excerpt> single;
    // The remainder is 9 at indexes 9, 19 and 29, so three of the thirty excerpts complicate. They
    // take the first three places in input order, and index 0, the first supporting one, follows
    // in fourth place.
    for (int i = 0; i < 30; ++i)
        single.append(makeExcerpt(a, i % 10 == 9 ? Role::complicates : Role::supports));
    const QList<Excerpt> shown = OllamaEvidenceSynthesisProvider::selectExcerpts(single);
    ASSERT_EQ(shown.size(), 18);
    EXPECT_EQ(shown[0].assignmentId, single[9].assignmentId);
    EXPECT_EQ(shown[2].assignmentId, single[29].assignmentId);
    EXPECT_EQ(shown[3].assignmentId, single[0].assignmentId);

    // Four cases of ten: four full rounds, then the first two cases once more.
    QList<Excerpt> four;
    const QList<QUuid> cases = { a, b, c, QUuid::createUuid() };
    // Dividing by 10 gives indexes 0 to 9 to the first case, 10 to 19 to the second, and so on.
    // Round one takes 0, 10, 20 and 30, and four rounds fill 16 places. The last two go to the
    // fifth excerpts of the first two cases, indexes 4 and 14.
    for (int i = 0; i < 40; ++i)
        four.append(makeExcerpt(cases[i / 10], Role::supports));
    const QList<Excerpt> spread = OllamaEvidenceSynthesisProvider::selectExcerpts(four);
    ASSERT_EQ(spread.size(), 18);
    EXPECT_EQ(spread[16].assignmentId, four[4].assignmentId);
    EXPECT_EQ(spread[17].assignmentId, four[14].assignmentId);
}

TEST(OllamaEvidenceSynthesisProviderTest, promptShowsTheQuestionFindingsAndExcerpts)
{
    const QUuid recording = QUuid::createUuid();
    Excerpt labelled = makeExcerpt(recording, Role::supports, QStringLiteral("We \"skipped\" visits."));
    labelled.caseLabel = QStringLiteral("P1");
    Excerpt emptyLabel = makeExcerpt(QUuid::createUuid(), Role::complicates, QStringLiteral("Money was fine."));
    // An empty label prints as a blank Case line; the recording name is not put in its place.
    emptyLabel.caseLabel = QString();
    emptyLabel.codeName = QStringLiteral("Trust");
    Finding finding;
    finding.title = QStringLiteral("Cost delays care");
    finding.claim = QStringLiteral("Families wait when money is short.");

    // The question keeps its outer spaces in the prompt, while a focus of nothing but whitespace
    // is replaced by a placeholder. The supporting excerpt is passed first, yet the complicating
    // one is printed first.
    const QString prompt = OllamaEvidenceSynthesisProvider::buildPrompt(
        makeInput({ labelled, emptyLabel }, { finding },
                  makeQuestion(QStringLiteral(" Why delay? "), QStringLiteral(" \n ")), 2),
        5);

    // The whole text is compared, so any change of wording, spacing or order in the prompt has to
    // be made here too. Such a change also alters the prompt hash stored with results. Quotes
    // inside an excerpt are printed as they are, without escaping.
    EXPECT_EQ(prompt,
              QStringLiteral("You are assisting qualitative research synthesis inside a local-first app.\n"
                             "You do not decide findings. You draft candidates for the researcher to review.\n\n"
                             "Research question:\n Why delay? \n\nResearch focus:\n(none provided)\n\n"
                             "Rules:\n- Use ONLY the evidence excerpts listed below.\n"
                             "- Every candidate must cite 1-4 evidence IDs from the list, copied exactly.\n"
                             "- A candidate that merely restates an existing finding is not useful; draft\n"
                             "  claims that are new, sharper, or better bounded.\n"
                             "- Preserve complications and uncertainty; do not smooth them away.\n"
                             "- Do not invent participants, cases, quotes, causes, or evidence IDs.\n"
                             "- If the material is insufficient for any trustworthy candidate, return an\n"
                             "  empty candidates array and explain in insufficient_material.\n"
                             "- Respond with ONLY the JSON object described below, no other text.\n\n"
                             "Existing findings under this question (do not repeat):\n"
                             "- Cost delays care: Families wait when money is short.\n\n"
                             "Evidence excerpts:\n[ID: ")
                  + idText(emptyLabel.assignmentId)
                  + QStringLiteral("]\nRole in current finding: complicates\nCase: \nCode: Trust\n"
                                   "Excerpt: \"Money was fine.\"\n\n[ID: ")
                  + idText(labelled.assignmentId)
                  + QStringLiteral("]\nRole in current finding: supports\nCase: P1\nCode: Cost\n"
                                   "Excerpt: \"We \"skipped\" visits.\"\n\n"
                                   "Open cases not represented by current evidence: 2\n\n"
                                   "Respond with ONLY:\n"
                                   "{\"candidates\":[{\"claim\":\"...\",\"evidence\":[{\"id\":\"<assignment UUID>\","
                                   "\"role\":\"supports|complicates\"}],\"uncertainty\":\"...\"}],"
                                   "\"insufficient_material\":null}"));
    // With no findings the heading stays and a placeholder line stands below it.
    EXPECT_TRUE(OllamaEvidenceSynthesisProvider::buildPrompt(makeInput({ labelled }), 5)
                    .contains(QStringLiteral("(do not repeat):\n(none yet)\n\n")));
}

TEST(OllamaEvidenceSynthesisProviderTest, promptCutsLongTextsWithAVisibleMark)
{
    // Varies the four length-limited texts at once. The title stays at one letter so that only the
    // claim in the finding's line can reach its limit.
    const auto promptFor
        = [](const QString &question, const QString &focus, const QString &claim, const QString &excerptText) {
              Finding finding;
              finding.title = QStringLiteral("T");
              finding.claim = claim;
              return OllamaEvidenceSynthesisProvider::buildPrompt(
                  makeInput({ makeExcerpt(QUuid::createUuid(), Role::supports, excerptText) }, { finding },
                            makeQuestion(question, focus)),
                  5);
          };
    // Each text is exactly at its limit: 600 for the question, 500 for the focus, 360 for a
    // finding's claim and 420 for an excerpt. Searching for the text together with what follows it
    // proves that no mark was added.
    const QString exact = promptFor(QString(600, u'q'), QString(500, u'f'), QString(360, u'c'), QString(420, u'e'));
    EXPECT_TRUE(exact.contains(QStringLiteral("question:\n") + QString(600, u'q') + QStringLiteral("\n\n")));
    EXPECT_TRUE(exact.contains(QStringLiteral("focus:\n") + QString(500, u'f') + QStringLiteral("\n\n")));
    EXPECT_TRUE(exact.contains(QStringLiteral("- T: ") + QString(360, u'c') + QStringLiteral("\n\n")));
    EXPECT_TRUE(exact.contains(QStringLiteral("Excerpt: \"") + QString(420, u'e') + QStringLiteral("\"")));

    // One character over each limit. The mark comes on top of the kept text rather than being
    // counted within the limit, so a 601-character question becomes 600 characters plus the mark.
    const QString cut = promptFor(QString(601, u'q'), QString(501, u'f'), QString(361, u'c'), QString(421, u'e'));
    EXPECT_TRUE(cut.contains(QStringLiteral("question:\n") + QString(600, u'q') + mark + QStringLiteral("\n\n")));
    EXPECT_TRUE(cut.contains(QStringLiteral("focus:\n") + QString(500, u'f') + mark + QStringLiteral("\n\n")));
    EXPECT_TRUE(cut.contains(QStringLiteral("- T: ") + QString(360, u'c') + mark + QStringLiteral("\n\n")));
    EXPECT_TRUE(cut.contains(QStringLiteral("Excerpt: \"") + QString(420, u'e') + mark + QStringLiteral("\"")));
}

TEST(OllamaEvidenceSynthesisProviderTest, keepsOnlyClaimsCitingShownExcerpts)
{
    // The unseen id is a well-formed UUID, so it can only be refused for not being in the allowed
    // set.
    const QUuid shown1 = QUuid::createUuid(), shown2 = QUuid::createUuid(), unseen = QUuid::createUuid();
    const QSet<QUuid> allowed = { shown1, shown2 };
    const QString id1 = idText(shown1), id2 = idText(shown2);
    // Five candidates go in and three come out. The second falls away because no citation
    // survives, and the fourth because, once quotes, repeated spaces and letter case are
    // disregarded, its claim equals the first one.
    const QStringList candidates = {
        // Lower-case ids count; padded ids, unseen ids, context and unknown roles do not.
        candidateJson(QStringLiteral("  First claim  "),
                      { evidenceJson(id1.toLower(), QStringLiteral(" Supports ")),
                        evidenceJson(QStringLiteral(" ") + id2, QStringLiteral("supports")),
                        evidenceJson(idText(unseen), QStringLiteral("supports")),
                        evidenceJson(id2, QStringLiteral("context")), evidenceJson(id2, QStringLiteral("supporting")),
                        evidenceJson(QStringLiteral("{") + id2 + QStringLiteral("}"), QStringLiteral("supports")) }),
        candidateJson(QStringLiteral("Nothing valid"), { evidenceJson(idText(unseen), QStringLiteral("supports")) }),
        candidateJson(QStringLiteral("Six entries"),
                      { evidenceJson(id1, QStringLiteral("supports")), evidenceJson(id1, QStringLiteral("complicates")),
                        evidenceJson(id2, QStringLiteral("supports")), evidenceJson(id2, QStringLiteral("supports")),
                        evidenceJson(id1, QStringLiteral("supports")), evidenceJson(id2, QStringLiteral("supports")) }),
        candidateJson(QStringLiteral("\\\"first   CLAIM\\\""), { evidenceJson(id1, QStringLiteral("supports")) }),
        QStringLiteral(R"({"claim":"No uncertainty","evidence":[%1]})")
            .arg(evidenceJson(id2, QStringLiteral("complicates"))),
    };
    const QString answer
        = QStringLiteral(R"({"candidates":[%1],"insufficient_material":null})").arg(candidates.join(u','));

    const QList<EvidenceSynthesisCandidateDraft> drafts
        = OllamaEvidenceSynthesisProvider::resolveCandidates(answer, allowed, 5);

    ASSERT_EQ(drafts.size(), 3);
    EXPECT_EQ(drafts[0].claim, QStringLiteral("First claim"));
    EXPECT_EQ(drafts[0].uncertainty, QStringLiteral("Unclear."));
    // Of six entries only the first is kept. Its role shows that surrounding spaces and capitals
    // are forgiven in a role, whereas a space before an id is not.
    EXPECT_EQ(drafts[0].citations,
              (QList<Citation> { Citation { shown1, SynthesisCandidate::EvidenceRole::supports } }));
    EXPECT_EQ(drafts[1].claim, QStringLiteral("Six entries"));
    // All six entries are valid, but a candidate keeps at most four citations, the first four in
    // the order given. Repeats are not merged: the same excerpt may appear under both roles, and
    // even twice under the same one.
    EXPECT_EQ(drafts[1].citations,
              QList<Citation>({ { shown1, SynthesisCandidate::EvidenceRole::supports },
                                { shown1, SynthesisCandidate::EvidenceRole::complicates },
                                { shown2, SynthesisCandidate::EvidenceRole::supports },
                                { shown2, SynthesisCandidate::EvidenceRole::supports } }));
    // A missing uncertainty does not cost the candidate its place; this fixed sentence is filled
    // in instead.
    EXPECT_EQ(drafts[2].uncertainty, QStringLiteral("Review the cited excerpts before treating this as a finding."));
    EXPECT_NE(drafts[0].id, drafts[1].id);
}

TEST(OllamaEvidenceSynthesisProviderTest, limitsClaimsAndDrafts)
{
    const QUuid shown = QUuid::createUuid();
    const QString evidence = evidenceJson(idText(shown), QStringLiteral("supports"));
    QStringList seven;
    // The numbered claims differ from each other, so the duplicate rule cannot shorten the list
    // and only the limit passed in decides how many remain.
    for (int i = 0; i < 7; ++i)
        seven.append(candidateJson(QStringLiteral("Claim %1").arg(i), { evidence }));
    // Leaves out insufficient_material and is still accepted, so that key is optional, unlike
    // candidates.
    const QString sevenAnswer = QStringLiteral(R"({"candidates":[%1]})").arg(seven.join(u','));
    EXPECT_EQ(OllamaEvidenceSynthesisProvider::resolveCandidates(sevenAnswer, { shown }, 5).size(), 5);
    EXPECT_TRUE(OllamaEvidenceSynthesisProvider::resolveCandidates(sevenAnswer, { shown }, 0).isEmpty());

    const QString longAnswer
        = QStringLiteral(R"({"candidates":[%1]})").arg(candidateJson(QString(901, u'x'), { evidence }));
    // A claim is cut to 900 characters without the truncation mark that the prompt's texts
    // receive.
    EXPECT_EQ(OllamaEvidenceSynthesisProvider::resolveCandidates(longAnswer, { shown }, 5).first().claim,
              QString(900, u'x'));

    // A required key missing anywhere spoils the whole answer.
    const char *malformed[] = {
        R"({"insufficient_material":"Too little."})",
        R"({"candidates":[{"claim":"No evidence"}]})",
        R"({"candidates":[{"claim":"Bad id","evidence":[{"id":5,"role":"supports"}]}]})",
        R"({"candidates":[],"insufficient_material":5})",
        R"([])",
    };
    // Besides missing keys, the list holds wrong types: a number as an id, a number as the
    // explanation, and an array where the object belongs. Each must give an empty list.
    for (const char *answer : malformed)
        EXPECT_TRUE(
            OllamaEvidenceSynthesisProvider::resolveCandidates(QString::fromUtf8(answer), { shown }, 5).isEmpty())
            << answer;
}

TEST(OllamaEvidenceSynthesisProviderTest, promptHashIsTheDigestsFirstSixteenDigits)
{
    // The published SHA-256 digest of "abc" begins with these digits. Sixteen hexadecimal digits,
    // in lower case, stand for the digest's first eight bytes.
    EXPECT_EQ(OllamaEvidenceSynthesisProvider::promptHash(QStringLiteral("abc")), QStringLiteral("ba7816bf8f01cfea"));
    EXPECT_EQ(OllamaEvidenceSynthesisProvider::promptHash(QString()), QStringLiteral("e3b0c44298fc1c14"));
}

// GoogleTest builds a new fixture for each test, so every test starts with its own server, an
// empty request record and new excerpt ids.
class EvidenceSynthesisRunTest : public testing::Test
{
protected:
    EvidenceSynthesisRunTest()
    {
        const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
        // Three excerpts are exactly the minimum for a run, and the context one counts towards it.
        // Removing any of them would make the runs stop before asking the model.
        excerpts = { makeExcerpt(a, Role::supports), makeExcerpt(b, Role::complicates), makeExcerpt(a, Role::context) };
    }

    // The provider is a temporary that is gone when this returns, so the returned future must be
    // able to finish without it. Set the server's answer before calling.
    QFuture<EvidenceSynthesisResult> run() const
    {
        return providerFor(server.baseUrl()).synthesizeFindings(makeInput(excerpts), 5);
    }

    FakeOllamaServer server;
    QList<Excerpt> excerpts;
};

TEST_F(EvidenceSynthesisRunTest, tooLittleMaterialAsksNothing)
{
    // Keeps one excerpt from each recording, so two cases are covered but the count is one short
    // of three. The numbers in the expected message come from this input.
    const QList<Excerpt> two = excerpts.mid(0, 2);
    const EvidenceSynthesisResult result
        = AiTest::resultOf(providerFor(server.baseUrl()).synthesizeFindings(makeInput(two), 5));
    EXPECT_EQ(result,
              EvidenceSynthesisResult::insufficientMaterial(QStringLiteral(
                  "This question needs at least 3 accepted evidence excerpts spanning its cases before synthesis "
                  "can run. Current: 2 excerpt(s) across 2 case(s).")));
    // The shortage must be noticed before anything is sent, so the model is never asked.
    EXPECT_EQ(server.requests().size(), 0);
}

TEST_F(EvidenceSynthesisRunTest, draftsCarryTheRawAnswerAndPromptHash)
{
    // The spaces around the object are there on purpose: the answer must still parse, and the
    // stored raw response must keep them.
    const QString answer
        = QStringLiteral(" {\"candidates\":[%1]} ")
              .arg(candidateJson(QStringLiteral("Cost delays care"),
                                 { evidenceJson(idText(excerpts[1].assignmentId), QStringLiteral("complicates")) }));
    server.answerEveryGenerate(answer);

    const EvidenceSynthesisResult result = AiTest::resultOf(run());

    ASSERT_EQ(result.kind, EvidenceSynthesisResult::Kind::Candidates);
    ASSERT_EQ(result.drafts.size(), 1);
    EXPECT_EQ(result.drafts.first().claim, QStringLiteral("Cost delays care"));
    EXPECT_EQ(result.rawResponse, answer);
    ASSERT_EQ(server.generatePrompts().size(), 1);
    // Rebuilds the prompt from a second input whose question has another id. The texts can only be
    // equal as long as that id stays out of the prompt.
    EXPECT_EQ(server.generatePrompts().first(), OllamaEvidenceSynthesisProvider::buildPrompt(makeInput(excerpts), 5));
    // The hash is checked against the text the server received, so it identifies what was actually
    // sent.
    EXPECT_EQ(result.promptHash, OllamaEvidenceSynthesisProvider::promptHash(server.generatePrompts().first()));
    EXPECT_EQ(server.requestBodies(QStringLiteral("/api/generate")).first().value(QLatin1String("format")).toString(),
              QStringLiteral("json"));
}

TEST_F(EvidenceSynthesisRunTest, answersWithoutDraftsExplainOrComeUpEmpty)
{
    // None of these answers counts as an error. An explanation is trimmed and reported, but one
    // made only of spaces is treated as absent. An explanation without the candidates key is not
    // used either, since the answer as a whole is then malformed.
    const struct
    {
        TestHttpResponse response;
        EvidenceSynthesisResult result;
    } rows[] = {
        { FakeOllamaServer::generateAnswer(
              QStringLiteral(R"({"candidates":[],"insufficient_material":"  Only one case.  "})")),
          EvidenceSynthesisResult::insufficientMaterial(QStringLiteral("Only one case.")) },
        { FakeOllamaServer::generateAnswer(QStringLiteral(R"({"candidates":[],"insufficient_material":"  "})")),
          EvidenceSynthesisResult::noTrustworthyCandidates() },
        { FakeOllamaServer::generateAnswer(QStringLiteral(R"({"candidates":[],"insufficient_material":null})")),
          EvidenceSynthesisResult::noTrustworthyCandidates() },
        { FakeOllamaServer::generateAnswer(QStringLiteral(R"({"insufficient_material":"No candidates key."})")),
          EvidenceSynthesisResult::noTrustworthyCandidates() },
        { FakeOllamaServer::generateAnswer(QStringLiteral("not json")),
          EvidenceSynthesisResult::noTrustworthyCandidates() },
        { TestHttpResponse::json(R"({"done":true})"), EvidenceSynthesisResult::noTrustworthyCandidates() },
    };
    for (const auto &row : rows) {
        // Replaces the previous row's answer, so it must come before the run starts.
        server.answerEveryGenerate(row.response);
        EXPECT_EQ(AiTest::resultOf(run()), row.result) << row.response.body.toStdString();
    }
}

TEST_F(EvidenceSynthesisRunTest, failuresAndCancellation)
{
    // Expected only when a 404's error text says that the model was not found. Another 404, with
    // different wording or an empty body, is reported by its status alone.
    const QString pull
        = QStringLiteral("Ollama does not have model 'qwen2.5:3b'. Run `ollama pull qwen2.5:3b` and try again.");
    // The hanging row ends through the helper's short timeout, while a connection closed without
    // an answer is reported as Ollama not running. An HTTP status, even 500, means that something
    // answered and is reported as an invalid response.
    const struct
    {
        TestHttpResponse response;
        OllamaCodeSuggestionError error;
    } rows[] = {
        { TestHttpResponse::json(R"({"error":"model 'qwen2.5:3b' not found"})", 404),
          OllamaCodeSuggestionError::invalidResponse(pull) },
        { TestHttpResponse::json(R"({"error":"Model missing"})", 404),
          OllamaCodeSuggestionError::invalidResponse(QStringLiteral("HTTP status 404")) },
        { TestHttpResponse::json("", 404),
          OllamaCodeSuggestionError::invalidResponse(QStringLiteral("HTTP status 404")) },
        { TestHttpResponse::json("{}", 500),
          OllamaCodeSuggestionError::invalidResponse(QStringLiteral("HTTP status 500")) },
        { TestHttpResponse::hang(), OllamaCodeSuggestionError::timedOut() },
        { TestHttpResponse::closeWithoutAnswer(), OllamaCodeSuggestionError::ollamaNotRunning() },
    };
    for (const auto &row : rows) {
        server.answerEveryGenerate(row.response);
        EXPECT_EQ(AiTest::errorOf(run()), row.error) << row.response.body.toStdString();
    }

    // The rows above have already sent requests to this server. Without clearing them the wait
    // below, which looks for a count of exactly one, would not see this request alone.
    server.clearRequests();
    server.answerEveryGenerate(TestHttpResponse::hang());
    // Built without the short timeout, which could otherwise end the hanging request as timed out
    // before the cancellation is tested.
    auto future = OllamaEvidenceSynthesisProvider(QStringLiteral("qwen2.5:3b"), server.baseUrl())
                      .synthesizeFindings(makeInput(excerpts), 5);
    // Waits, with events still being processed, until the request has reached the server, so that
    // the cancellation hits an exchange in progress and not one that has yet to start.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.generateCount() == 1; }, 5000));
    future.cancel();
    ASSERT_TRUE(AiTest::settle(future, 5000));
    // A cancelled run must settle without an error, so that a researcher's own cancellation is not
    // presented as a failure.
    EXPECT_EQ(AiTest::errorOf(future), std::nullopt);
}

} // namespace
