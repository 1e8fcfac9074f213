/*
 * Carries one search from its first step to a settled future as a chain of event-loop steps. The
 * embedding path gathers a vector for every non-blank segment, from the cache or the server,
 * rewrites the cache file, then embeds the query and ranks. The screening path samples the
 * segments and asks the chat model about one batch at a time. A server answer runs a handler that
 * stores its result and calls the next step, so one request at most is outstanding. Every path
 * ends in succeed, fail or endCancelled, which settle the promise once and schedule the object's
 * deletion.
 */
#include "SemanticSearchRun.h"

#include "EmbeddingRanking.h"
#include "OllamaServer.h"
#include "OllamaWire.h"

#include <QTimer>

// The future is the caller's only handle: nobody owns the run, which frees itself after it has
// ended. Model name and cache path are set before the first step is queued because beginIndexing
// reads both.
QFuture<SemanticSearchResponse>
SemanticSearchRun::startEmbeddingSearch(const Settings &settings, const QString &query, const QList<Segment> &segments,
                                        const QString &embeddingModel, const QString &cacheFilePath,
                                        SemanticSearchProvider::ProgressHandler onProgress)
{
    auto *run = new SemanticSearchRun(settings, query, segments, std::move(onProgress));
    run->m_embeddingModel = embeddingModel;
    run->m_cacheFilePath = cacheFilePath;
    // Started from the event loop, so the caller holds the future (and can cancel) before the first report.
    QTimer::singleShot(0, run, &SemanticSearchRun::beginIndexing);
    return run->m_promise.future();
}

QFuture<SemanticSearchResponse> SemanticSearchRun::startScreening(const Settings &settings, const QString &query,
                                                                  const QList<Segment> &segments,
                                                                  SemanticSearchProvider::ProgressHandler onProgress)
{
    auto *run = new SemanticSearchRun(settings, query, segments, std::move(onProgress));
    QTimer::singleShot(0, run, &SemanticSearchRun::beginScreening);
    return run->m_promise.future();
}

SemanticSearchRun::SemanticSearchRun(const Settings &settings, const QString &query, const QList<Segment> &segments,
                                     SemanticSearchProvider::ProgressHandler onProgress)
    : m_settings(settings)
    , m_query(query)
    , m_segments(segments)
    , m_onProgress(std::move(onProgress))
{
    // The promise is started before its future is handed out, and the watcher is connected before
    // it gets that future, so no cancellation is missed. The watcher's signal arrives through the
    // event loop, which is why the steps also ask m_promise directly.
    m_promise.start();
    connect(&m_cancellationWatcher, &QFutureWatcherBase::canceled, this, &SemanticSearchRun::abortOutstandingRequest);
    m_cancellationWatcher.setFuture(m_promise.future());
}

void SemanticSearchRun::beginIndexing()
{
    if (m_promise.isCanceled())
        return endCancelled();
    m_loadedEntries = EmbeddingCacheFile::loadEntries(m_cacheFilePath, m_embeddingModel);
    m_rankedIds.reserve(m_segments.size());
    m_rankedVectors.reserve(m_segments.size());
    indexRemainingSegments();
}

// Goes on from m_nextSegment, handles blank and cached segments in the loop and returns once a
// request is sent; the answer's handler calls it again. With three segments of which only the
// second is uncached, the first call keeps segment 0, sends segment 1 and returns; the second call
// keeps segment 2 and goes on to the query.
void SemanticSearchRun::indexRemainingSegments()
{
    const auto total = static_cast<int>(m_segments.size());
    while (m_nextSegment < total) {
        if (m_promise.isCanceled())
            return endCancelled();
        report(SemanticSearchProgress::indexing(static_cast<int>(m_nextSegment), total));
        // The report may have cancelled the search; a request sent now would only be aborted again.
        if (m_promise.isCanceled())
            return endCancelled();

        const Segment &segment = m_segments[m_nextSegment];
        // A blank text has no meaning to rank, and the server answers it with no vector, which would fail the
        // whole search: such segments are skipped and get no cache entry.
        if (segment.text.trimmed().isEmpty()) {
            ++m_nextSegment;
            continue;
        }
        const QString key = SemanticSearchProvider::segmentKey(segment.id);
        const QString hash = SemanticSearchProvider::textHash(segment.text);
        const QUuid segmentId = segment.id;
        // Serves cached and fresh vectors alike. It captures copies because a server answer
        // arrives long after this iteration has ended, and it appends to both ranked lists
        // together so that an id and its vector share a position.
        auto keep = [this, key, hash, segmentId](const QList<double> &vector) {
            m_entriesToWrite.insert(key, { hash, vector });
            m_rankedIds.append(segmentId);
            m_rankedVectors.append(vector);
            ++m_nextSegment;
        };

        const auto cached = m_loadedEntries.constFind(key);
        // The hash ties a vector to the exact text: an edited segment keeps its id but misses here
        // and is embedded again.
        if (cached != m_loadedEntries.cend() && cached->textHash == hash) {
            keep(cached->vector);
            continue;
        }
        embed(segment.text, [this, keep](const QList<double> &vector) {
            keep(vector);
            indexRemainingSegments();
        });
        // m_nextSegment still points at this segment; staying in the loop would send the same text
        // again before the answer is in.
        return;
    }
    report(SemanticSearchProgress::indexing(total, total));

    // Rewritten on every search that gets this far, so entries of deleted segments drop out. A failed write
    // only costs time at the next search.
    if (!m_cacheFilePath.isEmpty())
        EmbeddingCacheFile(m_embeddingModel, m_entriesToWrite).write(m_cacheFilePath);
    m_loadedEntries.clear();
    m_entriesToWrite.clear();

    // Embedded last, after the file is written, so a failure or cancellation of this request does
    // not cost the segment vectors already cached.
    embed(m_query, [this](const QList<double> &queryVector) { rankAgainstQuery(queryVector); });
}

void SemanticSearchRun::rankAgainstQuery(const QList<double> &queryVector)
{
    succeed({ EmbeddingRanking::bestMatches(m_rankedIds, m_rankedVectors, queryVector,
                                            SemanticSearchProvider::embeddingResultLimit),
              SemanticSearchStrategy::embedding(m_embeddingModel) });
}

// Segments and query both pass through here, so the vectors compared come from the same model.
// `then` runs only with a non-empty vector; any other outcome ends the run and breaks the chain.
void SemanticSearchRun::embed(const QString &text, VectorHandler then)
{
    const QUrl url = OllamaServer::endpointUrl(m_settings.baseUrl, QStringLiteral("api/embeddings"));
    m_exchange = OllamaExchange::post(
        url, OllamaWire::embeddingsRequestBody(m_embeddingModel, text), m_settings.embeddingTimeout,
        [this, then = std::move(then)](const OllamaExchange::Outcome &outcome) {
            // Cleared before `then` runs, since that may send the next request and set m_exchange
            // anew; clearing it afterwards would leave that request out of reach of a
            // cancellation.
            m_exchange = nullptr;
            if (endedByOutcome(outcome, QStringLiteral("/api/embeddings")))
                return;
            const std::optional<QList<double>> vector = OllamaWire::embedding(outcome.body);
            if (!vector || vector->isEmpty())
                return fail(
                    OllamaCodeSuggestionError::invalidResponse(QStringLiteral("Embedding response had no vector")));
            then(*vector);
        });
}

void SemanticSearchRun::beginScreening()
{
    if (m_promise.isCanceled())
        return endCancelled();
    const auto total = static_cast<int>(m_segments.size());
    const QList<int> positions = SemanticSearchProvider::strideSampleIndices(total, SemanticSearchProvider::llmScanCap);
    m_sample.reserve(positions.size());
    for (const int position : positions)
        m_sample.append(m_segments[position]);
    // The first position is part of every sample, so an empty one means that no segments were
    // passed in; the run then succeeds without asking the model.
    if (m_sample.isEmpty()) {
        report(SemanticSearchProgress::screening(0, 0));
        return succeed({ {}, SemanticSearchStrategy::llmScreening(m_settings.chatModel, 0, total) });
    }
    screenNextBatch();
}

// Sends one batch and returns; the handler advances m_nextBatchStart and calls it again. A sample
// of 45 goes out as 20, 20 and 5 from starts 0, 20 and 40, and the step to 60 passes the end and
// finishes the search.
void SemanticSearchRun::screenNextBatch()
{
    const auto sampled = static_cast<int>(m_sample.size());
    if (m_nextBatchStart >= sampled) {
        report(SemanticSearchProgress::screening(sampled, sampled));
        return succeed({ m_matches,
                         SemanticSearchStrategy::llmScreening(m_settings.chatModel, sampled,
                                                              static_cast<int>(m_segments.size())) });
    }
    if (m_promise.isCanceled())
        return endCancelled();
    report(SemanticSearchProgress::screening(static_cast<int>(m_nextBatchStart), sampled));
    if (m_promise.isCanceled())
        return endCancelled();

    const QList<Segment> batch = m_sample.mid(m_nextBatchStart, SemanticSearchProvider::llmBatchSize);
    const QString prompt = SemanticSearchProvider::buildScreeningPrompt(m_query, batch);
    const QUrl url = OllamaServer::endpointUrl(m_settings.baseUrl, QStringLiteral("api/generate"));
    m_exchange = OllamaExchange::post(
        url, OllamaWire::generateRequestBody(m_settings.chatModel, prompt), m_settings.screeningTimeout,
        [this, batch](const OllamaExchange::Outcome &outcome) {
            m_exchange = nullptr;
            if (endedByOutcome(outcome, QStringLiteral("/api/generate")))
                return;
            // An answer the model garbled costs this batch its matches, not the whole search.
            if (const std::optional<QString> answer = OllamaWire::generatedText(outcome.body)) {
                // Numbers count from 1 within this batch: number 3 of the second batch is
                // batch[2], position 22 of the sample. The lookup relies on each number lying
                // between 1 and batchSize, which is less than llmBatchSize for a short last batch.
                const auto batchSize = static_cast<int>(batch.size());
                for (const int number : SemanticSearchProvider::parseRelevantIndices(*answer, batchSize))
                    m_matches.append({ batch[number - 1].id, SemanticSearchResult::Relevance::matched() });
            }
            m_nextBatchStart += SemanticSearchProvider::llmBatchSize;
            screenNextBatch();
        });
}

// Cancellation is tested first, so a time-out or a late answer after the future was cancelled ends
// as a cancellation and not as an error. Only a completed exchange with status 200 returns false
// and lets the caller read the body.
bool SemanticSearchRun::endedByOutcome(const OllamaExchange::Outcome &outcome, const QString &endpoint)
{
    using Kind = OllamaExchange::Outcome::Kind;
    if (outcome.kind == Kind::Cancelled || m_promise.isCanceled()) {
        endCancelled();
        return true;
    }
    if (outcome.kind == Kind::TimedOut) {
        fail(OllamaCodeSuggestionError::timedOut());
        return true;
    }
    if (outcome.kind == Kind::TransportFailed) {
        fail(OllamaCodeSuggestionError::ollamaNotRunning());
        return true;
    }
    if (outcome.status != 200) {
        fail(OllamaCodeSuggestionError::invalidResponse(
            QStringLiteral("HTTP status %1 from %2").arg(outcome.status).arg(endpoint)));
        return true;
    }
    return false;
}

void SemanticSearchRun::report(const SemanticSearchProgress &progress)
{
    // The handler is optional, and calling an empty std::function would throw.
    if (m_onProgress)
        m_onProgress(progress);
}

// The result must be added before finish, after which the promise takes no more. deleteLater is
// used because the run's own methods are still on the call stack here.
void SemanticSearchRun::succeed(const SemanticSearchResponse &response)
{
    if (m_ended)
        return;
    m_ended = true;
    m_promise.addResult(response);
    m_promise.finish();
    deleteLater();
}

// The stored exception is rethrown to whoever reads the future's result.
void SemanticSearchRun::fail(const OllamaCodeSuggestionError &error)
{
    if (m_ended)
        return;
    m_ended = true;
    m_promise.setException(std::make_exception_ptr(error));
    m_promise.finish();
    deleteLater();
}

// Cancelling alone does not finish a future: without this finish, a caller waiting for it would
// wait forever.
void SemanticSearchRun::endCancelled()
{
    if (m_ended)
        return;
    m_ended = true;
    m_promise.finish();
    deleteLater();
}

void SemanticSearchRun::abortOutstandingRequest()
{
    // Ends through the exchange's handler, which sees the cancellation; between requests the next step's
    // check ends the run instead.
    if (m_exchange)
        m_exchange->cancel();
}
