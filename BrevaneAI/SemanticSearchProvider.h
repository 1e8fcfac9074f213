#pragma once

#include "SemanticSearchProgress.h"
#include "SemanticSearchResponse.h"

#include <BrevaneModel/Segment.h>

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

// Ranks a project's transcript segments against a search topic by meaning: with an installed embedding model
// by cosine similarity of vectors kept in the project's embedding cache, otherwise by letting the chat model
// screen an evenly spread sample. Keeps nothing between searches; the cache file is its only memory.
class SemanticSearchProvider
{
public:
    static constexpr int embeddingResultLimit = 30;
    static constexpr int llmBatchSize = 20;
    static constexpr int llmScanCap = 400;
    static constexpr int llmCharactersPerSegment = 200;

    using ProgressHandler = std::function<void(const SemanticSearchProgress &)>;

    SemanticSearchProvider(const QString &chatModel, const QUrl &baseUrl);

    // The same provider with other request time-outs; for tests, which cannot wait minutes.
    SemanticSearchProvider withRequestTimeouts(std::chrono::milliseconds embedding,
                                               std::chrono::milliseconds screening) const;

    QString chatModel() const { return m_chatModel; }
    QUrl baseUrl() const { return m_baseUrl; }

    // Runs on the caller's thread, which needs an event loop, one request at a time; `onProgress` is called
    // there, before the work on each segment or batch and once at the end. `cacheFilePath` empty means no cache.
    // Fails with OllamaCodeSuggestionError; cancelling the future stops the search before its next segment or
    // batch, aborts the outstanding request and leaves the cache file untouched while indexing.
    QFuture<SemanticSearchResponse> search(const QString &query, const QList<Segment> &segments,
                                           const QStringList &installedModels, const QString &cacheFilePath,
                                           ProgressHandler onProgress) const;

    // The first "nomic-embed" model, else the first "mxbai-embed", else the first holding "embed" or "bge".
    static std::optional<QString> embeddingModel(const QStringList &installedModels);
    // At most `cap` positions of `total`, evenly spread, ascending, the first always included.
    static QList<int> strideSampleIndices(int total, int cap);
    static QString buildScreeningPrompt(const QString &query, const QList<Segment> &segments);
    // The 1-based segment numbers the model named, each once, in its order; none when the answer is malformed.
    static QList<int> parseRelevantIndices(const QString &modelResponseJson, int batchSize);
    // SHA-256 of the text's UTF-8 bytes as 64 lower-case hexadecimal digits: what a cached vector was made from.
    static QString textHash(const QString &text);
    // The segment's key in the cache file: its id in upper-case 8-4-4-4-12 form.
    static QString segmentKey(const QUuid &segmentId);

private:
    QString m_chatModel;
    QUrl m_baseUrl;
    std::chrono::milliseconds m_embeddingRequestTimeout { 60'000 };
    std::chrono::milliseconds m_screeningRequestTimeout { 120'000 };
};
