/*
 * Checks a search that ranks transcript segments by meaning, either by comparing embedding vectors
 * or, when no embedding model is installed, by asking a language model to pick segments batch by
 * batch. The SemanticSearchRulesTest cases cover the static rules: model choice, sampling, answer
 * parsing, prompt text, hashes and cache keys. The fixture cases run whole searches against a fake
 * Ollama server with a temporary folder for the cache file. What they compare is the response, the
 * progress reports, the requests the server saw and the cache left on disk. Failures and
 * cancellations must leave that cache untouched.
 */
#include "AiTestSupport.h"

#include <BrevaneAI/EmbeddingCacheFile.h>
#include <BrevaneAI/SemanticSearchProvider.h>

#include <support/TemporaryFolder.h>
#include <support/http/FakeOllamaServer.h>

#include <QFile>

#include <gmock/gmock.h>

using QuilletTest::FakeOllamaServer;
using QuilletTest::TestHttpResponse;
using Progress = SemanticSearchProgress;

namespace {

// The tag is part of the name. The cache compares the full string, so the same model without
// ":latest" counts as another one.
const QString nomic = QStringLiteral("nomic-embed-text:latest");

// The id is random on every call, so a segment built a second time from the same text does not
// match the cache entry of the first.
Segment makeSegment(const QString &text)
{
    Segment segment;
    segment.id = QUuid::createUuid();
    segment.recordingId = QUuid::createUuid();
    segment.text = text;
    return segment;
}

QList<Segment> makeSegments(int count)
{
    QList<Segment> segments;
    for (int i = 0; i < count; ++i)
        segments.append(makeSegment(QStringLiteral("segment number %1").arg(i)));
    return segments;
}

QList<QUuid> idsOf(const QList<SemanticSearchResult> &results)
{
    QList<QUuid> ids;
    for (const SemanticSearchResult &result : results)
        ids.append(result.segmentId);
    return ids;
}

// The server and the folder belong to the fixture, so each test starts with no recorded requests
// and no cache file.
class SemanticSearchProviderTest : public testing::Test
{
protected:
    SemanticSearchProvider provider() const
    {
        return SemanticSearchProvider(QStringLiteral("qwen2.5:3b"), server.baseUrl())
            .withRequestTimeouts(AiTest::shortTimeout, AiTest::shortTimeout);
    }

    // Progress is cleared first, so the list holds the reports of the latest search alone. The
    // callback writes into the fixture, which therefore has to outlive the search. The provider is
    // a temporary that is gone once the future is returned, so a running search must not depend on
    // it.
    QFuture<SemanticSearchResponse> search(const QString &query, const QList<Segment> &segments,
                                           const QStringList &models, const QString &cachePath = {})
    {
        progress.clear();
        return provider().search(query, segments, models, cachePath,
                                 [this](const SemanticSearchProgress &report) { progress.append(report); });
    }

    QString cachePath() const { return folder.filePath(EmbeddingCacheFile::fileName()); }

    FakeOllamaServer server;
    QuilletTest::TemporaryFolder folder;
    QList<SemanticSearchProgress> progress;
};

TEST(SemanticSearchRulesTest, choosesTheEmbeddingModelByFamily)
{
    // The order of the installed list does not decide: nomic wins from the last place. Matching
    // ignores case, but the name comes back as installed, "BGE-M3", because it is what the server
    // is then asked for. A list with just a chat model gives no choice, which sends the search to
    // screening.
    const struct
    {
        QStringList installed;
        std::optional<QString> chosen;
    } rows[] = {
        { { QStringLiteral("bge-m3"), QStringLiteral("mxbai-embed-large"), nomic }, nomic },
        { { QStringLiteral("mxbai-embed-large"), QStringLiteral("qwen2.5:3b") }, QStringLiteral("mxbai-embed-large") },
        { { QStringLiteral("qwen2.5:3b"), QStringLiteral("BGE-M3") }, QStringLiteral("BGE-M3") },
        { { QStringLiteral("snowflake-arctic-embed") }, QStringLiteral("snowflake-arctic-embed") },
        { { QStringLiteral("qwen2.5:3b") }, std::nullopt },
    };
    for (const auto &row : rows)
        EXPECT_EQ(SemanticSearchProvider::embeddingModel(row.installed), row.chosen);
}

TEST(SemanticSearchRulesTest, strideSampleSpreadsEvenly)
{
    // When the limit is not reached, every index is returned in order; a count or a limit of zero
    // gives an empty list.
    EXPECT_EQ(SemanticSearchProvider::strideSampleIndices(3, 400), QList<int>({ 0, 1, 2 }));
    EXPECT_TRUE(SemanticSearchProvider::strideSampleIndices(0, 400).isEmpty());
    EXPECT_TRUE(SemanticSearchProvider::strideSampleIndices(5, 0).isEmpty());
    // The step is 1000 / 400 = 2.5, rounded down at each position: 1 * 2.5 gives 2, 3 * 2.5 gives
    // 7, and the last two, 398 and 399, give 995 and 997.
    const QList<int> positions = SemanticSearchProvider::strideSampleIndices(1000, 400);
    ASSERT_EQ(positions.size(), 400);
    EXPECT_EQ(positions.mid(0, 6), QList<int>({ 0, 2, 5, 7, 10, 12 }));
    EXPECT_EQ(positions.mid(398), QList<int>({ 995, 997 }));
}

TEST(SemanticSearchRulesTest, readsTheRelevantNumbersOnce)
{
    // Numbers count from 1 up to the batch size, here 20. In the first row 0 and 21 fall outside
    // and the second 3 is a repeat, which leaves 3 and 1 in the order of the answer. A number out
    // of range is just skipped, but a string or a fraction in the list voids the whole answer,
    // even the valid 2 beside it.
    const struct
    {
        const char *answer;
        QList<int> numbers;
    } rows[] = {
        { R"({"relevant": [3, 0, 3, 21, 1]})", { 3, 1 } },
        { R"({"relevant": []})", {} },
        { R"({"relevant": [2, "4"]})", {} },
        { R"({"relevant": [2, 4.5]})", {} },
        { R"({"matches": [2]})", {} },
        { "not json", {} },
    };
    for (const auto &row : rows)
        EXPECT_EQ(SemanticSearchProvider::parseRelevantIndices(QString::fromUtf8(row.answer), 20), row.numbers)
            << row.answer;
}

TEST(SemanticSearchRulesTest, screeningPromptShowsTrimmedShortenedSegments)
{
    // The three texts cover trimming, a cut and the exact limit: 250 characters become 200 and an
    // ellipsis, while 200 stay as they are.
    const QList<Segment> batch
        = { makeSegment(QStringLiteral("  \nfirst line\n ")), makeSegment(QString(250, QLatin1Char('x'))),
            makeSegment(QString(200, QLatin1Char('y'))) };
    // The text is compared in full, so new wording in buildScreeningPrompt has to be repeated
    // here. The numbers in front of the segments are the ones parseRelevantIndices reads back.
    EXPECT_EQ(SemanticSearchProvider::buildScreeningPrompt(QStringLiteral("economic pressure"), batch),
              QStringLiteral("You are assisting qualitative data analysis. A researcher is searching for transcript "
                             "segments that relate to a topic \u2014 by MEANING, not just exact words.\n\n"
                             "Search topic: \"economic pressure\"\n\n"
                             "Below are numbered transcript segments. Return the numbers of the segments that are "
                             "semantically relevant to the search topic. Judge by meaning: a segment about struggling "
                             "to pay bills is relevant to \"economic pressure\" even if it never uses those words. "
                             "Include a number only if the segment genuinely relates; return an empty list if none "
                             "do.\n\nSegments:\n1. first line\n2. ")
                  + QString(200, QLatin1Char('x')) + QStringLiteral("\u2026\n3. ") + QString(200, QLatin1Char('y'))
                  + QStringLiteral("\n\nRespond with ONLY a JSON object of this exact shape, no other text:\n"
                                   "{\"relevant\": [<segment numbers that are relevant>]}"));
}

TEST(SemanticSearchRulesTest, hashesAndKeysAsTheCacheFileNeedsThem)
{
    // This is the SHA-256 digest of "abc" in lower-case hex. Hashes are stored in the cache file,
    // so another algorithm or spelling would make existing entries miss.
    EXPECT_EQ(SemanticSearchProvider::textHash(QStringLiteral("abc")),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // The text is hashed untrimmed, so adding a single trailing space already counts as an edit.
    EXPECT_NE(SemanticSearchProvider::textHash(QStringLiteral("abc ")),
              SemanticSearchProvider::textHash(QStringLiteral("abc")));
    // Keys are upper case without braces, while QUuid::toString() writes lower case, so cache
    // lookups have to go through segmentKey.
    EXPECT_EQ(SemanticSearchProvider::segmentKey(QUuid(QStringLiteral("{0f8b3c1e-7a44-4c1b-9b4e-2d0c2b9c1a01}"))),
              QStringLiteral("0F8B3C1E-7A44-4C1B-9B4E-2D0C2B9C1A01"));
}

TEST_F(SemanticSearchProviderTest, aBlankQueryAsksNothingAndNamesTheStrategy)
{
    const QList<Segment> segments = makeSegments(3);
    // The strategy is named even though nothing runs, so a caller can show which way a search
    // would go.
    EXPECT_EQ(AiTest::resultOf(search(QStringLiteral(" \n "), segments, { nomic }, cachePath())),
              (SemanticSearchResponse { {}, SemanticSearchStrategy::embedding(nomic) }));
    // With screening the response also says how many segments were looked at: 0 of 3 here, since a
    // blank query stops before the first batch.
    EXPECT_EQ(
        AiTest::resultOf(search(QStringLiteral(" \n "), segments, { QStringLiteral("qwen2.5:3b") })),
        (SemanticSearchResponse { {}, SemanticSearchStrategy::llmScreening(QStringLiteral("qwen2.5:3b"), 0, 3) }));
    // A real query over no segments is cut short in the same way: the query itself is not embedded
    // either, as the request count below shows.
    EXPECT_EQ(AiTest::resultOf(search(QStringLiteral("money"), {}, { nomic }, cachePath())).results.size(), 0);
    EXPECT_TRUE(progress.isEmpty());
    EXPECT_EQ(server.requests().size(), 0);
    EXPECT_FALSE(QFile::exists(cachePath()));
}

TEST_F(SemanticSearchProviderTest, ranksBySimilarityAndReusesTheCache)
{
    QList<Segment> segments = { makeSegment(QStringLiteral("alpha")), makeSegment(QStringLiteral("beta")),
                                makeSegment(QStringLiteral("gamma")), makeSegment(QStringLiteral("delta")),
                                makeSegment(QStringLiteral("epsilon")) };
    // Against the query's (1, 0) the cosines are 1 for alpha and epsilon, 0 for beta and 1 /
    // sqrt(2) for gamma. Delta has no length to divide by and has to be handled apart.
    server.setEmbedding(QStringLiteral("alpha"), { 1, 0 });
    server.setEmbedding(QStringLiteral("beta"), { 0, 1 });
    server.setEmbedding(QStringLiteral("gamma"), { 1, 1 });
    server.setEmbedding(QStringLiteral("delta"), { 0, 0 });
    server.setEmbedding(QStringLiteral("epsilon"), { 1, 0 });
    server.setEmbedding(QStringLiteral("topic"), { 1, 0 });

    const SemanticSearchResponse first
        = AiTest::resultOf(search(QStringLiteral("  topic "), segments, { nomic }, cachePath()));

    // Equal scores keep the segments' order; a zero vector scores 0 and is still listed.
    EXPECT_EQ(idsOf(first.results),
              QList<QUuid>({ segments[0].id, segments[4].id, segments[2].id, segments[1].id, segments[3].id }));
    EXPECT_DOUBLE_EQ(first.results[0].relevance.score, 1.0);
    EXPECT_DOUBLE_EQ(first.results[2].relevance.score, 1.0 / std::sqrt(2.0));
    EXPECT_EQ(first.results[4].relevance, SemanticSearchResult::Relevance::similarity(0));
    EXPECT_EQ(first.strategy, SemanticSearchStrategy::embedding(nomic));
    // Segments are embedded one by one in their given order and the query comes last, trimmed of
    // the spaces it was passed with.
    EXPECT_EQ(server.embeddedTexts(),
              QStringList({ QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma"),
                            QStringLiteral("delta"), QStringLiteral("epsilon"), QStringLiteral("topic") }));
    EXPECT_EQ(
        server.requestBodies(QStringLiteral("/api/embeddings")).last(),
        (QJsonObject { { QStringLiteral("model"), nomic }, { QStringLiteral("prompt"), QStringLiteral("topic") } }));
    // There is one report before the first segment and one after each, so five segments give six
    // reports. Embedding the query is not counted.
    const QList<Progress> indexing = { Progress::indexing(0, 5), Progress::indexing(1, 5), Progress::indexing(2, 5),
                                       Progress::indexing(3, 5), Progress::indexing(4, 5), Progress::indexing(5, 5) };
    EXPECT_EQ(progress, indexing);
    const std::optional<EmbeddingCacheFile> written = EmbeddingCacheFile::read(cachePath());
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->model(), nomic);
    // An entry pairs the hash of the text with its vector. The hash is what later tells whether
    // the segment was edited.
    EXPECT_EQ(written->entries().value(SemanticSearchProvider::segmentKey(segments[2].id)),
              (EmbeddingCacheFile::Entry { SemanticSearchProvider::textHash(QStringLiteral("gamma")), { 1, 1 } }));

    // Everything cached: only the query is embedded, and the rewritten file holds the same entries.
    server.clearRequests();
    // The whole response has to equal the first one, so scores must survive being written to the
    // file and read back.
    EXPECT_EQ(AiTest::resultOf(search(QStringLiteral("topic"), segments, { nomic }, cachePath())), first);
    EXPECT_EQ(server.embeddedTexts(), QStringList { QStringLiteral("topic") });
    // Segments taken from the cache are reported like embedded ones, so progress still runs from 0
    // to 5.
    EXPECT_EQ(progress, indexing);
    EXPECT_EQ(EmbeddingCacheFile::read(cachePath()), written);

    // An edited segment is embedded again, a deleted one leaves the file.
    server.clearRequests();
    // The key of this segment stays the same and only its hash changes, which is enough to reject
    // the stored vector. Removing index 3 takes out delta, so 4 entries remain.
    segments[1].text = QStringLiteral("beta ");
    segments.removeAt(3);
    AiTest::resultOf(search(QStringLiteral("topic"), segments, { nomic }, cachePath()));
    EXPECT_EQ(server.embeddedTexts(), QStringList({ QStringLiteral("beta "), QStringLiteral("topic") }));
    EXPECT_EQ(EmbeddingCacheFile::read(cachePath())->entries().size(), 4);

    // Another embedding model discards every vector.
    server.clearRequests();
    AiTest::resultOf(search(QStringLiteral("topic"), segments, { QStringLiteral("nomic-embed-text") }, cachePath()));
    // Four segments and the query make five requests: no vector is carried over, although the
    // texts and hashes still match.
    EXPECT_EQ(server.embeddingCount(), 5);
    EXPECT_EQ(EmbeddingCacheFile::read(cachePath())->model(), QStringLiteral("nomic-embed-text"));
}

TEST_F(SemanticSearchProviderTest, keepsTheThirtyBestAndReusesVectorsOfAnotherLength)
{
    QList<Segment> segments = makeSegments(40);
    const SemanticSearchResponse response
        = AiTest::resultOf(search(QStringLiteral("number"), segments, { nomic }, cachePath()));
    // All 40 segments are scored, but the response stops at 30. The loop then checks that scores
    // never rise from one result to the next.
    ASSERT_EQ(response.results.size(), 30);
    for (qsizetype i = 1; i < response.results.size(); ++i)
        EXPECT_GE(response.results[i - 1].relevance.score, response.results[i].relevance.score);

    // A cached vector of another length still matches its text: it is reused and scores 0.
    const QString key = SemanticSearchProvider::segmentKey(segments[0].id);
    // The entry is changed on disk with its hash left as it was, so the next search has no reason
    // to embed the text again.
    QHash<QString, EmbeddingCacheFile::Entry> entries = EmbeddingCacheFile::read(cachePath())->entries();
    entries[key].vector = { 1.0, 2.0, 3.0 };
    ASSERT_TRUE(EmbeddingCacheFile(nomic, entries).write(cachePath()));
    server.clearRequests();
    const SemanticSearchResponse again
        = AiTest::resultOf(search(QStringLiteral("number"), segments.mid(0, 2), { nomic }, cachePath()));
    // Both segments come from the cache, so the one request is for the query. The segment with the
    // odd vector comes last, because lengths that differ are scored as 0 and not treated as a
    // failure.
    EXPECT_EQ(server.embeddingCount(), 1);
    EXPECT_EQ(again.results.last(),
              (SemanticSearchResult { segments[0].id, SemanticSearchResult::Relevance::similarity(0) }));
}

TEST_F(SemanticSearchProviderTest, blankSegmentsAreNeitherEmbeddedNorRanked)
{
    // The server answers an empty prompt with an empty vector, which would fail every search of the project.
    server.setEmbedding(QString(), {});
    server.setEmbedding(QStringLiteral(" \n"), {});
    const QList<Segment> segments
        = { makeSegment(QStringLiteral("money")), makeSegment(QString()), makeSegment(QStringLiteral(" \n")) };

    const SemanticSearchResponse response
        = AiTest::resultOf(search(QStringLiteral("money"), segments, { nomic }, cachePath()));

    EXPECT_EQ(idsOf(response.results), QList<QUuid> { segments[0].id });
    // The text "money" appears twice because it is both the one segment worth embedding and the
    // query. Neither blank text reaches the server.
    EXPECT_EQ(server.embeddedTexts(), QStringList({ QStringLiteral("money"), QStringLiteral("money") }));
    EXPECT_EQ(EmbeddingCacheFile::read(cachePath())->entries().keys(),
              QList<QString> { SemanticSearchProvider::segmentKey(segments[0].id) });
    // Blank segments still count as done. Leaving them out would stop the report at 1 of 3 and the
    // progress would never look finished.
    EXPECT_EQ(progress.last(), Progress::indexing(3, 3));
}

TEST_F(SemanticSearchProviderTest, sameTextsKeepEntriesOfTheirOwnAndAFailedWriteChangesNoAnswer)
{
    const QList<Segment> twins
        = { makeSegment(QStringLiteral("same words")), makeSegment(QStringLiteral("same words")) };
    const SemanticSearchResponse answer
        = AiTest::resultOf(search(QStringLiteral("words"), twins, { nomic }, cachePath()));
    // Entries are keyed by segment and not by text, so twins hold equal entries under two keys,
    // and deleting one does not take the vector from the other.
    const QHash<QString, EmbeddingCacheFile::Entry> entries = EmbeddingCacheFile::read(cachePath())->entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.value(SemanticSearchProvider::segmentKey(twins[0].id)),
              entries.value(SemanticSearchProvider::segmentKey(twins[1].id)));

    // The folder "missing" does not exist, so the file cannot be created there. The cache only
    // saves time, and the search returns its answer all the same.
    const QString unwritable = folder.filePath(QStringLiteral("missing/") + EmbeddingCacheFile::fileName());
    EXPECT_EQ(AiTest::resultOf(search(QStringLiteral("words"), twins, { nomic }, unwritable)), answer);
    EXPECT_FALSE(QFile::exists(unwritable));
}

TEST_F(SemanticSearchProviderTest, aCacheWithLowerCaseKeysIsEmbeddedAgainAndRewritten)
{
    const QList<Segment> segments = makeSegments(2);
    // The hashes and the model are right, so the case of the keys is the one thing that can make
    // the lookup miss.
    QHash<QString, EmbeddingCacheFile::Entry> lowerCase;
    for (const Segment &segment : segments)
        lowerCase.insert(segment.id.toString(QUuid::WithoutBraces).toLower(),
                         { SemanticSearchProvider::textHash(segment.text), { 1, 2 } });
    ASSERT_TRUE(EmbeddingCacheFile(nomic, lowerCase).write(cachePath()));

    AiTest::resultOf(search(QStringLiteral("topic"), segments, { nomic }, cachePath()));

    // Two segments and the query. Had the lower-case keys been accepted, the query alone would
    // have been sent.
    EXPECT_EQ(server.embeddingCount(), 3);
    EXPECT_TRUE(
        EmbeddingCacheFile::read(cachePath())->entries().contains(SemanticSearchProvider::segmentKey(segments[0].id)));
}

TEST_F(SemanticSearchProviderTest, embeddingFailuresFailTheSearchWithoutWritingTheCache)
{
    // Each script answers every embedding request of its row. In the second row "segment number 0"
    // gets a vector and "segment number 1" an empty one, so the search fails midway, and the
    // vector already received must not be written. A closed connection is reported in the same way
    // as a server that is not running.
    const struct
    {
        const char *name;
        FakeOllamaServer::Script script;
        OllamaCodeSuggestionError error;
    } rows[] = {
        { "404", [](const QString &, const QString &) { return TestHttpResponse::json(R"({"error":"model"})", 404); },
          OllamaCodeSuggestionError::invalidResponse(QStringLiteral("HTTP status 404 from /api/embeddings")) },
        { "empty vector for one segment",
          [](const QString &, const QString &prompt) {
              return FakeOllamaServer::embeddingAnswer(prompt.endsWith(u'1') ? QList<double>() : QList<double> { 1.0 });
          },
          OllamaCodeSuggestionError::invalidResponse(QStringLiteral("Embedding response had no vector")) },
        { "undecodable",
          [](const QString &, const QString &) { return TestHttpResponse::json(R"({"embedding":"x"})"); },
          OllamaCodeSuggestionError::invalidResponse(QStringLiteral("Embedding response had no vector")) },
        { "hang", [](const QString &, const QString &) { return TestHttpResponse::hang(); },
          OllamaCodeSuggestionError::timedOut() },
        { "close", [](const QString &, const QString &) { return TestHttpResponse::closeWithoutAnswer(); },
          OllamaCodeSuggestionError::ollamaNotRunning() },
    };
    for (const auto &row : rows) {
        server.setEmbeddingScript(row.script);
        EXPECT_EQ(AiTest::errorOf(search(QStringLiteral("topic"), makeSegments(3), { nomic }, cachePath())), row.error)
            << row.name;
        EXPECT_FALSE(QFile::exists(cachePath())) << row.name;
    }

    const auto refused = SemanticSearchProvider(QStringLiteral("qwen2.5:3b"), AiTest::closedPortUrl())
                             .search(QStringLiteral("topic"), makeSegments(1), { nomic }, {}, {});
    EXPECT_EQ(AiTest::errorOf(refused), OllamaCodeSuggestionError::ollamaNotRunning());
}

TEST_F(SemanticSearchProviderTest, cancellingWhileIndexingLeavesTheCacheAsItWas)
{
    const QList<Segment> segments = makeSegments(4);
    // The key "KEEP" belongs to none of the segments. A finished search would drop it as a deleted
    // segment, so finding it afterwards proves that the file was not rewritten.
    const EmbeddingCacheFile before(nomic, { { QStringLiteral("KEEP"), { QStringLiteral("h"), { 1.0 } } } });
    ASSERT_TRUE(before.write(cachePath()));
    server.setEmbeddingScript([](const QString &, const QString &prompt) {
        return prompt.endsWith(u'2') ? TestHttpResponse::hang() : FakeOllamaServer::embeddingAnswer({ 1.0, 0.0 });
    });

    // The real time-outs: only the cancellation may end the hung request.
    auto future = SemanticSearchProvider(QStringLiteral("qwen2.5:3b"), server.baseUrl())
                      .search(QStringLiteral("topic"), segments, { nomic }, cachePath(), {});
    // Segments 0 and 1 are answered and the third request, for "segment number 2", hangs, so the
    // cancellation arrives while that request is open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.embeddingCount() == 3; }, 5000));
    future.cancel();

    ASSERT_TRUE(AiTest::settle(future, 5000));
    EXPECT_EQ(AiTest::errorOf(future), std::nullopt);
    EXPECT_EQ(EmbeddingCacheFile::read(cachePath()), before);
    // Still three: neither the last segment nor the query was sent after the cancellation.
    EXPECT_EQ(server.embeddingCount(), 3);
}

TEST_F(SemanticSearchProviderTest, cancellingFromProgressStopsBeforeTheNextSegment)
{
    // Declared before the search so that the callback can capture it. The callback cancels the
    // very search that is reporting to it, at a moment when no request is open.
    QFuture<SemanticSearchResponse> future;
    future = provider().search(QStringLiteral("topic"), makeSegments(5), { nomic }, cachePath(),
                               [&](const SemanticSearchProgress &report) {
                                   if (report == Progress::indexing(2, 5))
                                       future.cancel();
                               });
    ASSERT_TRUE(AiTest::settle(future));
    EXPECT_TRUE(future.isCanceled());
    EXPECT_EQ(AiTest::errorOf(future), std::nullopt);
    // The report (2, 5) comes after the second vector, so a third request would mean that the
    // cancellation was noticed too late.
    EXPECT_EQ(server.embeddingCount(), 2);
    EXPECT_FALSE(QFile::exists(cachePath()));
}

TEST_F(SemanticSearchProviderTest, screensEverySegmentInBatchesWithoutAnEmbeddingModel)
{
    const QList<Segment> segments = makeSegments(45);
    // The first batch's answer is garbled; the others name segments in their own order.
    server.setGenerateScript([](const QString &, const QString &prompt) {
        if (prompt.contains(QStringLiteral("\n1. segment number 0\n")))
            return FakeOllamaServer::generateAnswer(QStringLiteral("I think 3"));
        return FakeOllamaServer::generateAnswer(QStringLiteral(R"({"relevant": [5, 2, 0, 21, 5]})"));
    });

    const SemanticSearchResponse response
        = AiTest::resultOf(search(QStringLiteral("money"), segments, { QStringLiteral("qwen2.5:3b") }, cachePath()));

    EXPECT_EQ(server.generateCount(), 3);
    EXPECT_EQ(progress,
              QList<Progress>({ Progress::screening(0, 45), Progress::screening(20, 45), Progress::screening(40, 45),
                                Progress::screening(45, 45) }));
    // Number n of a batch means its start plus n - 1. In the second batch, from 20, the numbers 5
    // and 2 give 24 and 21; in the third, from 40, they give 44 and 41. 0, 21 and the second 5 are
    // dropped, and the order of the answer is kept.
    EXPECT_EQ(idsOf(response.results),
              QList<QUuid>({ segments[24].id, segments[21].id, segments[44].id, segments[41].id }));
    EXPECT_EQ(response.results.first().relevance, SemanticSearchResult::Relevance::matched());
    // The batch with the garbled answer counts as screened too, so the strategy says 45 of 45.
    EXPECT_EQ(response.strategy, SemanticSearchStrategy::llmScreening(QStringLiteral("qwen2.5:3b"), 45, 45));
    EXPECT_EQ(server.requestBodies(QStringLiteral("/api/generate")).first().value(QLatin1String("model")).toString(),
              QStringLiteral("qwen2.5:3b"));
    EXPECT_FALSE(QFile::exists(cachePath()));
}

TEST_F(SemanticSearchProviderTest, screeningLooksAtMostAtFourHundredSegments)
{
    server.answerEveryGenerate(QStringLiteral(R"({"relevant": []})"));
    const SemanticSearchResponse response
        = AiTest::resultOf(search(QStringLiteral("money"), makeSegments(1000), {}, {}));
    // 400 sampled segments in batches of 20 make 20 requests. The strategy keeps the full 1000
    // beside them, so the caller can tell that part of the transcript was not looked at.
    EXPECT_EQ(server.generateCount(), 20);
    EXPECT_EQ(response.strategy, SemanticSearchStrategy::llmScreening(QStringLiteral("qwen2.5:3b"), 400, 1000));
    // The sample uses the same step of 2.5, so positions 0, 2 and 5 become numbers 1, 2 and 3.
    // Numbers in an answer therefore refer to the sample and not to the original list.
    EXPECT_TRUE(
        server.generatePrompts().first().contains(QStringLiteral("\n2. segment number 2\n3. segment number 5\n")));
}

TEST_F(SemanticSearchProviderTest, screeningFailuresAndCancellation)
{
    server.answerEveryGenerate(TestHttpResponse::json(R"({"error":"model 'qwen2.5:3b' not found"})", 404));
    EXPECT_EQ(AiTest::errorOf(search(QStringLiteral("money"), makeSegments(3), {})),
              OllamaCodeSuggestionError::invalidResponse(QStringLiteral("HTTP status 404 from /api/generate")));

    server.answerEveryGenerate(TestHttpResponse::hang());
    EXPECT_EQ(AiTest::errorOf(search(QStringLiteral("money"), makeSegments(3), {})),
              OllamaCodeSuggestionError::timedOut());

    // Clearing resets the request count but keeps the hanging answer, so the wait below can look
    // for exactly one request.
    server.clearRequests();
    auto future = SemanticSearchProvider(QStringLiteral("qwen2.5:3b"), server.baseUrl())
                      .search(QStringLiteral("money"), makeSegments(3), {}, {}, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.generateCount() == 1; }, 5000));
    future.cancel();
    ASSERT_TRUE(AiTest::settle(future, 5000));
    EXPECT_EQ(AiTest::errorOf(future), std::nullopt);
}

} // namespace
