#pragma once

#include "app/AppAlertError.h"

#include <BrevaneAI/OllamaEnvironment.h>
#include <BrevaneAI/SemanticSearchProgress.h>
#include <BrevaneAI/SemanticSearchResult.h>
#include <BrevaneAI/SemanticSearchStrategy.h>
#include <BrevaneModel/Recording.h>
#include <BrevaneModel/Segment.h>
#include <BrevaneModel/Speaker.h>

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class Job;
class ProjectSession;

// The semantic search screen without its widgets: the probe of the local model server, the query, one search at a
// time on the job runner (store reads, the embedding cache and the requests all off the GUI thread), its progress,
// its rows and its failure. Nothing is written to the project; the rows live as long as the screen. Cancel gives
// the screen back at once, in whatever stage the search is, and stops the search at its next check; what the
// cancelled search still reports, answers or fails with is never shown.
class SemanticSearchState : public QObject
{
    Q_OBJECT

public:
    // One row of the results.
    struct DisplayResult
    {
        QUuid id;
        QUuid recordingId;
        QUuid segmentId;
        QString text;
        QString recordingName;
        QString speakerName;
        QString timecode;
        QString relevanceLabel;

        // Speaker (when known), recording and time code, joined by " · ".
        QString sourceLine() const;
        bool operator==(const DisplayResult &other) const = default;
    };

    // What the content area shows, the first that holds.
    enum class Content { probing, unavailable, searching, results, noResults, idle };

    using OpenSegment = std::function<void(const QUuid &recordingId, const QUuid &segmentId)>;

    SemanticSearchState(ProjectSession &session, OpenSegment onOpenSegment, QObject *parent = nullptr);
    ~SemanticSearchState() override;

    // The local model server (the loopback default unless a test points elsewhere) and the request time-outs.
    void setServer(const QUrl &baseUrl) { m_baseUrl = baseUrl; }
    void setRequestTimeouts(std::chrono::milliseconds embedding, std::chrono::milliseconds screening);

    const QString &query() const { return m_query; }
    const std::optional<OllamaEnvironment> &environment() const { return m_environment; }
    bool didProbe() const { return m_didProbe; }
    bool isSearching() const { return m_isSearching; }
    const std::optional<QString> &progressText() const { return m_progressText; }
    const QList<DisplayResult> &results() const { return m_results; }
    const std::optional<QString> &coverageNote() const { return m_coverageNote; }
    bool hasSearched() const { return m_hasSearched; }
    const std::optional<AppAlertError> &searchError() const { return m_searchError; }
    Content content() const;

    // Whether the Search button is enabled, and its tooltip.
    bool canSearch() const;
    QString searchButtonToolTip() const;
    // The "No Related Passages" message, quoting the field as typed.
    QString noResultsMessage() const;

    void setQuery(const QString &query);
    // The screen came into view: probe once.
    void appear();
    // The screen went out of view: a running search is cancelled.
    void disappear();
    void probeAgain();
    void runSearch();
    void cancelSearch();
    void dismissError();
    void openResult(const DisplayResult &result) const;

    static QList<DisplayResult> display(const QList<SemanticSearchResult> &results, const QList<Segment> &segments,
                                        const QList<Recording> &recordings, const QList<Speaker> &speakers);
    static std::optional<QString> coverageNote(const SemanticSearchStrategy &strategy);
    static QString describe(const SemanticSearchProgress &progress);
    // mm:ss below an hour, h:mm:ss from then on; a start that is negative or not a number reads as 00:00.
    static QString timecode(double startSeconds);
    static QString relevanceLabel(const SemanticSearchResult::Relevance &relevance);
    // The embedding cache inside the package.
    static QString cacheFilePath(const QString &packageRoot);

signals:
    void changed();

private:
    struct Outcome
    {
        QList<DisplayResult> rows;
        std::optional<QString> note;
    };

    void finishSearch();

    ProjectSession &m_session;
    OpenSegment m_onOpenSegment;
    QUrl m_baseUrl;
    std::optional<std::pair<std::chrono::milliseconds, std::chrono::milliseconds>> m_timeouts;

    QString m_query;
    std::optional<OllamaEnvironment> m_environment;
    bool m_didProbe = false;
    bool m_isSearching = false;
    std::optional<QString> m_progressText;
    QList<DisplayResult> m_results;
    std::optional<QString> m_coverageNote;
    bool m_hasSearched = false;
    std::optional<AppAlertError> m_searchError;
    // The running search; cleared the moment it is cancelled.
    QPointer<Job> m_searchJob;
    // Probes that answer after a newer probe started are not taken.
    int m_probeGeneration = 0;
};
