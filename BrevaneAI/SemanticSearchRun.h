/*
 * Keeps all the state a search needs between event-loop steps, as no local variable lives on while
 * a request is out. A static start function creates the object and queues its first step; the
 * private steps then follow one another through the exchange handlers until an ending settles
 * m_promise. One instance serves one search in one mode, and the fields of the other mode stay
 * unused.
 */
#pragma once

#include "EmbeddingCacheFile.h"
#include "OllamaCodeSuggestionError.h"
#include "OllamaExchange.h"
#include "SemanticSearchProvider.h"

#include <QFutureWatcher>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QPromise>

// One semantic search in progress: walks the segments (or the screening batches) one request at a time on the
// caller's thread and resolves the provider's future. Deletes itself when it has finished.
class SemanticSearchRun : public QObject
{
    Q_OBJECT

public:
    struct Settings
    {
        QString chatModel;
        QUrl baseUrl;
        std::chrono::milliseconds embeddingTimeout;
        std::chrono::milliseconds screeningTimeout;
    };

    static QFuture<SemanticSearchResponse> startEmbeddingSearch(const Settings &settings, const QString &query,
                                                                const QList<Segment> &segments,
                                                                const QString &embeddingModel,
                                                                const QString &cacheFilePath,
                                                                SemanticSearchProvider::ProgressHandler onProgress);
    static QFuture<SemanticSearchResponse> startScreening(const Settings &settings, const QString &query,
                                                          const QList<Segment> &segments,
                                                          SemanticSearchProvider::ProgressHandler onProgress);

private:
    // Private because the object must live on the heap: every ending calls deleteLater on it.
    SemanticSearchRun(const Settings &settings, const QString &query, const QList<Segment> &segments,
                      SemanticSearchProvider::ProgressHandler onProgress);

    void beginIndexing();
    void indexRemainingSegments();
    void rankAgainstQuery(const QList<double> &queryVector);
    void beginScreening();
    void screenNextBatch();

    using VectorHandler = std::function<void(const QList<double> &)>;
    void embed(const QString &text, VectorHandler then);
    // Settles an answered exchange's failure; true when the run has ended.
    bool endedByOutcome(const OllamaExchange::Outcome &outcome, const QString &endpoint);

    void report(const SemanticSearchProgress &progress);
    void succeed(const SemanticSearchResponse &response);
    void fail(const OllamaCodeSuggestionError &error);
    void endCancelled();
    void abortOutstandingRequest();

    Settings m_settings;
    QString m_query;
    QList<Segment> m_segments;
    SemanticSearchProvider::ProgressHandler m_onProgress;
    QPromise<SemanticSearchResponse> m_promise;
    QFutureWatcher<SemanticSearchResponse> m_cancellationWatcher;
    // Null between requests; a QPointer also turns null by itself when the exchange is destroyed.
    QPointer<OllamaExchange> m_exchange;
    // Set by the first ending; any later one returns at once, so the promise is settled only once.
    bool m_ended = false;

    // Embedding search.
    QString m_embeddingModel;
    QString m_cacheFilePath;
    QHash<QString, EmbeddingCacheFile::Entry> m_loadedEntries;
    // Holds reused and new vectors alike, since it replaces the file's whole content.
    QHash<QString, EmbeddingCacheFile::Entry> m_entriesToWrite;
    // Parallel to m_rankedVectors: the same position in both is the same segment.
    QList<QUuid> m_rankedIds;
    QList<QList<double>> m_rankedVectors;
    // Position in m_segments, not the number ranked: blank segments advance it too.
    qsizetype m_nextSegment = 0;

    // Screening.
    QList<Segment> m_sample;
    // Position in m_sample, not in m_segments.
    qsizetype m_nextBatchStart = 0;
    QList<SemanticSearchResult> m_matches;
};
