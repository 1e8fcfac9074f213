/*
 * Runs searches by meaning against a local Ollama server and holds what the screen shows of them.
 * A probe must have found the server before runSearch() does anything; a search then reads the
 * study, asks the provider, turns the answer into rows and hands them back to this object. A run
 * that ends and one that is cancelled both go through finishSearch(), which clears the running
 * state. The changed() signal carries no data, so a listener rereads the getters, and content()
 * works out the page from the stored flags.
 */
#include "SemanticSearchState.h"

#include "app/JobRunner.h"
#include "app/ProjectSession.h"

#include <BrevaneAI/OllamaCodeSuggestionProvider.h>
#include <BrevaneAI/OllamaServer.h>
#include <BrevaneAI/SemanticSearchProvider.h>
#include <BrevaneExport/Timecode.h>

#include <QCoreApplication>
#include <QDir>
#include <QHash>

#include <cmath>

namespace {

// Used by runSearch() when the probed environment has no preferred model.
const QString fallbackChatModel = QStringLiteral("qwen2.5:3b");

// What a search reads before it asks the model, and shows its results with.
struct StudyText
{
    // Needed twice: the provider searches these, and display() then finds each result's segment
    // among them by id.
    QList<Segment> segments;
    QList<Recording> recordings;
    QList<Speaker> speakers;
};

} // namespace

// With speaker "Ana", recording "Interview 1" and time "02:05" this gives "Ana · Interview 1 ·
// 02:05"; with an empty speaker name it starts at the recording, with no stray separator.
QString SemanticSearchState::DisplayResult::sourceLine() const
{
    QStringList parts;
    if (!speakerName.isEmpty())
        parts.append(speakerName);
    parts.append(recordingName);
    parts.append(timecode);
    return parts.join(QStringLiteral(" \u00B7 "));
}

// Construction starts no probe; appear() does. The session is held by reference and must outlive
// this object.
SemanticSearchState::SemanticSearchState(ProjectSession &session, OpenSegment onOpenSegment, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_onOpenSegment(std::move(onOpenSegment))
    , m_baseUrl(OllamaServer::defaultBaseUrl())
{ }

SemanticSearchState::~SemanticSearchState()
{
    if (m_searchJob)
        m_searchJob->cancel();
}

// Takes effect with the next runSearch(); a running search keeps the provider copy it started
// with.
void SemanticSearchState::setRequestTimeouts(std::chrono::milliseconds embedding, std::chrono::milliseconds screening)
{
    m_timeouts = std::make_pair(embedding, screening);
}

// The order of the tests matters. runSearch() sets m_hasSearched at its start, while the rows are
// still empty, so testing it before m_isSearching would show "no results" during every run. A
// repeated probe hides whatever was there before.
SemanticSearchState::Content SemanticSearchState::content() const
{
    if (!m_didProbe)
        return Content::probing;
    if (!m_environment)
        return Content::unavailable;
    if (m_isSearching)
        return Content::searching;
    if (m_hasSearched && !m_results.isEmpty())
        return Content::results;
    if (m_hasSearched)
        return Content::noResults;
    return Content::idle;
}

bool SemanticSearchState::canSearch() const
{
    return m_environment.has_value() && !m_isSearching && !m_query.trimmed().isEmpty();
}

QString SemanticSearchState::searchButtonToolTip() const
{
    if (m_environment)
        return tr("Find transcript passages related to your query by meaning, across every recording.");
    return tr("Semantic search needs the local Ollama server running (`ollama serve`).");
}

QString SemanticSearchState::noResultsMessage() const
{
    return tr("No transcript segments came back for \u201C%1\u201D. Try rephrasing, or broaden the topic.")
        .arg(m_query);
}

// The rows and note of the last search stay in place while the query is edited; the next
// runSearch() clears them.
void SemanticSearchState::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    emit changed();
}

// m_didProbe is also false while a probe is pending, so coming back into view before the answer
// starts another probe, and the generation check drops the older one.
void SemanticSearchState::appear()
{
    if (!m_didProbe)
        probeAgain();
}

void SemanticSearchState::disappear()
{
    cancelSearch();
}

void SemanticSearchState::probeAgain()
{
    m_didProbe = false;
    // If probes 1 and 2 are both pending, the answer to 1 finds the generation at 2 and is
    // dropped, whichever arrives first.
    const int generation = ++m_probeGeneration;
    emit changed();
    // Passing `this` as the context makes the continuation run in this object's thread, so it can
    // write the members without a lock.
    OllamaCodeSuggestionProvider::probeEnvironment(m_baseUrl).then(
        this, [this, generation](const std::optional<OllamaEnvironment> &environment) {
            if (generation != m_probeGeneration)
                return;
            m_environment = environment;
            m_didProbe = true;
            emit changed();
        });
}

void SemanticSearchState::runSearch()
{
    // Return in the search field calls this directly, so the conditions behind canSearch() are
    // checked again here.
    if (!m_environment || m_isSearching)
        return;
    const QString query = m_query.trimmed();
    if (query.isEmpty())
        return;
    // Set before the job starts, so the screen switches to its progress page at once and a second
    // call returns early.
    m_isSearching = true;
    m_progressText = tr("Preparing\u2026");
    m_results.clear();
    m_coverageNote.reset();
    m_hasSearched = true;
    emit changed();

    SemanticSearchProvider provider(m_environment->preferredSuggestionModel().value_or(fallbackChatModel), m_baseUrl);
    // withRequestTimeouts() hands back the adjusted provider, so the result has to be assigned.
    if (m_timeouts)
        provider = provider.withRequestTimeouts(m_timeouts->first, m_timeouts->second);
    // The values the job needs are copied into locals and captured by value. Of the four callbacks
    // below only the last captures `this`; the reading, searching and display steps must not touch
    // the members, as they belong to the GUI thread.
    const QStringList installedModels = m_environment->installedModels();
    const QString cachePath = cacheFilePath(m_session.rootURL());
    BrevaneDatabase store = m_session.storeForJobs();
    m_searchJob = m_session.startRequest(
        this,
        [store](const JobContext &) {
            // Reading every line takes seconds in a large study: Cancel stops it part-way (the session's request
            // reads are dropped once the job is cancelled), and the reads after it never begin.
            return StudyText { store.fetchAllSegments(), store.fetchAllRecordings(), store.fetchAllSpeakers() };
        },
        [provider, query, installedModels, cachePath](const StudyText &study, const JobContext &context) {
            const auto report = [context](const SemanticSearchProgress &progress) {
                // The cast avoids integer division: 30 of 120 gives 0.25, not 0. A total of zero
                // reports 0 instead of dividing by it.
                const double fraction = progress.total > 0 ? double(progress.completed) / progress.total : 0.0;
                context.reportProgress(fraction, describe(progress));
            };
            return provider.search(query, study.segments, installedModels, cachePath, report);
        },
        [](const StudyText &study, const SemanticSearchResponse &response, const JobContext &) -> Outcome {
            return { display(response.results, study.segments, study.recordings, study.speakers),
                     coverageNote(response.strategy) };
        },
        [this](Outcome outcome) {
            m_results = std::move(outcome.rows);
            m_coverageNote = std::move(outcome.note);
        });
    connect(m_searchJob, &Job::progressed, this, [this](double, const QString &text) {
        // A report without text keeps the last progress line instead of blanking it.
        if (text.isEmpty())
            return;
        m_progressText = text;
        emit changed();
    });
    // Cancelled by the project closing rather than by Cancel: the introduction shows again, as after any cancel.
    connect(m_searchJob, &Job::cancelled, this, [this] { m_hasSearched = false; });
    connect(m_searchJob, &Job::failed, this,
            [this](const QString &message) { m_searchError = AppAlertError::fromMessage(message); });
    // The delivery, cancelled and failed handlers above only store state; finishSearch() emits
    // changed() for them when the job ends.
    connect(m_searchJob, &Job::ended, this, &SemanticSearchState::finishSearch);
}

// Shared by a job that ended and by cancelSearch(), so it leaves m_hasSearched, the rows and the
// error as its caller set them.
void SemanticSearchState::finishSearch()
{
    m_isSearching = false;
    m_progressText.reset();
    m_searchJob = nullptr;
    emit changed();
}

void SemanticSearchState::cancelSearch()
{
    if (!m_isSearching)
        return;
    // The screen lets the run go at once, whatever it is doing: waiting for the store, reading, or waiting for the
    // model. The run stops at its next check; until then it may still report, answer or fail, and none of that is
    // this screen's any more (a search started meanwhile has a job of its own).
    if (m_searchJob) {
        // Disconnecting comes before cancel(): an ended signal from this job could otherwise reach
        // finishSearch() later and clear the pointer to a newer search.
        disconnect(m_searchJob, nullptr, this, nullptr);
        m_searchJob->cancel();
    }
    // Brings content() back to idle; the rows were already emptied when the run started.
    m_hasSearched = false;
    finishSearch();
}

void SemanticSearchState::dismissError()
{
    if (!m_searchError)
        return;
    m_searchError.reset();
    emit changed();
}

void SemanticSearchState::openResult(const DisplayResult &result) const
{
    // Calling an empty std::function would throw.
    if (m_onOpenSegment)
        m_onOpenSegment(result.recordingId, result.segmentId);
}

// Keeps the provider's order of results and drops a result whose segment is not in the list, so
// there may be fewer rows than results.
QList<SemanticSearchState::DisplayResult> SemanticSearchState::display(const QList<SemanticSearchResult> &results,
                                                                       const QList<Segment> &segments,
                                                                       const QList<Recording> &recordings,
                                                                       const QList<Speaker> &speakers)
{
    // When an id repeats, the first row with it wins.
    QHash<QUuid, const Segment *> segmentById;
    // The hash stores pointers into `segments` rather than copies, so the list must stay unchanged
    // while the hash is in use.
    for (const Segment &segment : segments) {
        if (!segmentById.contains(segment.id))
            segmentById.insert(segment.id, &segment);
    }
    QHash<QUuid, QString> recordingNames;
    for (const Recording &recording : recordings) {
        if (!recordingNames.contains(recording.id))
            recordingNames.insert(recording.id, recording.displayName);
    }
    QHash<QUuid, QString> speakerNames;
    for (const Speaker &speaker : speakers) {
        if (!speakerNames.contains(speaker.id))
            speakerNames.insert(speaker.id, speaker.displayName);
    }
    QList<DisplayResult> rows;
    for (const SemanticSearchResult &result : results) {
        const Segment *segment = segmentById.value(result.segmentId);
        if (!segment)
            continue;
        DisplayResult row;
        row.id = segment->id;
        row.segmentId = segment->id;
        row.recordingId = segment->recordingId;
        row.text = segment->text;
        row.recordingName = recordingNames.value(segment->recordingId, tr("Unknown Recording"));
        // A segment without a speaker and a speaker id without a matching row both give an empty
        // name, which sourceLine() leaves out.
        row.speakerName = segment->speakerId ? speakerNames.value(*segment->speakerId) : QString();
        row.timecode = timecode(segment->start);
        row.relevanceLabel = relevanceLabel(result.relevance);
        rows.append(row);
    }
    return rows;
}

std::optional<QString> SemanticSearchState::coverageNote(const SemanticSearchStrategy &strategy)
{
    // Other strategies give no note, which keeps the banner hidden.
    if (strategy.kind != SemanticSearchStrategy::Kind::LlmScreening)
        return std::nullopt;
    return tr("Scanned %1 of %2 segments (no embedding model installed \u2014 pull nomic-embed-text for full "
              "coverage).")
        .arg(strategy.scannedSegments)
        .arg(strategy.totalSegments);
}

QString SemanticSearchState::describe(const SemanticSearchProgress &progress)
{
    if (progress.kind == SemanticSearchProgress::Kind::Indexing)
        return tr("Indexing %1/%2\u2026").arg(progress.completed).arg(progress.total);
    return tr("Scanning %1/%2 segments\u2026").arg(progress.completed).arg(progress.total);
}

QString SemanticSearchState::timecode(double startSeconds)
{
    return Timecode::shortTimecode(startSeconds);
}

QString SemanticSearchState::relevanceLabel(const SemanticSearchResult::Relevance &relevance)
{
    if (relevance.kind == SemanticSearchResult::Relevance::Kind::Matched)
        return tr("Relevant");
    const double score = relevance.score;
    // 0.734 gives 73, -0.2 is raised to 0 and 1.7 is held at 100. NaN is caught before
    // std::lround, which has no defined result for it.
    const long percent = (std::isnan(score) || score >= 1.0) ? 100 : std::lround(std::max(score, 0.0) * 100.0);
    return tr("%1% match").arg(percent);
}

QString SemanticSearchState::cacheFilePath(const QString &packageRoot)
{
    return QDir(packageRoot).filePath(QStringLiteral("embeddings-cache.json"));
}
