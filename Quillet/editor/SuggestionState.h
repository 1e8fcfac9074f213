#pragma once

#include <BrevaneAI/CodeSuggestion.h>
#include <BrevaneAI/OllamaEnvironment.h>
#include <BrevaneModel/CodeAssignmentStatus.h>
#include <BrevaneModel/Segment.h>

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <optional>

class TranscriptEditorState;

// A phrase of a line the model is asked about: characters [rangeStart, rangeEnd) of the line's text.
struct SuggestionExcerpt
{
    qint64 rangeStart = 0;
    qint64 rangeEnd = 0;
    QString quotedText;

    bool operator==(const SuggestionExcerpt &other) const = default;
};

// What a line shows of the local model: a request under way, a card, or the note that no code fits.
struct SuggestionUIState
{
    enum class Kind { loading = 1, suggested, noSuggestion };

    Kind kind = Kind::loading;
    CodeSuggestion suggestion;
    std::optional<SuggestionExcerpt> excerpt;

    static SuggestionUIState loading() { return {}; }
    static SuggestionUIState noSuggestion() { return { Kind::noSuggestion, {}, std::nullopt }; }
    static SuggestionUIState suggested(const CodeSuggestion &suggestion,
                                       const std::optional<SuggestionExcerpt> &excerpt)
    {
        return { Kind::suggested, suggestion, excerpt };
    }
    bool operator==(const SuggestionUIState &other) const = default;
};

// Suggest All: idle, or running with the lines answered so far out of the run's list.
struct BatchSuggestState
{
    bool running = false;
    int completed = 0;
    int total = 0;

    bool operator==(const BatchSuggestState &other) const = default;
};

// The transcript editor's conversation with the local model for one visit: the probe of the server, requests
// for a line, a phrase or a passage, the cards they leave, the researcher's accept and reject decisions (each one
// store transaction and one undo step) and Suggest All. Nothing here is stored except the decisions. It lives as
// long as its editor; destroying it aborts a Suggest All request under way and drops the answers still coming.
class SuggestionState : public QObject
{
    Q_OBJECT

public:
    struct Settings
    {
        QUrl baseUrl;
        std::chrono::milliseconds requestTimeout { 60'000 };
        std::chrono::milliseconds probeTimeout { 2'000 };
    };
    // The researcher's server on the loopback interface, with the usual time-outs.
    static Settings defaultSettings();

    explicit SuggestionState(TranscriptEditorState &editor, Settings settings = defaultSettings());
    ~SuggestionState() override;
    // Points the next probe and requests at another server (a test's local one); the time-outs stay.
    void setServer(const QUrl &baseUrl) { m_settings.baseUrl = baseUrl; }
    const QUrl &serverUrl() const { return m_settings.baseUrl; }

    // The probe: which models the server has. Every probe replaces the last result.
    void probeAIEnvironment();
    const std::optional<OllamaEnvironment> &aiEnvironment() const { return m_environment; }
    bool aiProbeCompleted() const { return m_probeCompleted; }
    // The model every request uses: the probe's preference, else the fallback.
    QString requestModel() const;

    std::optional<SuggestionUIState> stateFor(const QUuid &lineId) const;
    // The card's context line: the phrase asked about, or the passage's size; empty for a whole line.
    QString contextText(const QUuid &lineId) const;
    // The name of the suggested code as the codebook has it now.
    QString codeName(const CodeSuggestion &suggestion) const;

    // A line on its own, or one phrase of it.
    void requestSuggestion(const QUuid &lineId, const std::optional<SuggestionExcerpt> &excerpt = std::nullopt);
    // The selected lines as one passage; its card sits on the last of them.
    void requestPassageSuggestion();
    // Accept or Reject the line's card. Without a card nothing happens, so a second press writes nothing.
    void recordDecision(const QUuid &lineId, CodeAssignmentStatus status);

    // Suggest All.
    QList<Segment> uncodedSegments() const;
    const BatchSuggestState &batchState() const { return m_batch; }
    void runBatchSuggestions();
    // The answer under way still lands; no further line is asked.
    void cancelBatch();
    QString batchHelpText() const;

signals:
    void suggestionChanged(const QUuid &lineId);
    void environmentChanged();
    void batchChanged();

private:
    struct Entry
    {
        SuggestionUIState state;
        // A phrase card belongs to the text it quotes: the line's text when the phrase was asked about.
        QString lineText;
        bool phrase = false;
    };

    QFuture<std::optional<CodeSuggestion>> ask(const QString &text) const;
    void setEntry(const QUuid &lineId, const SuggestionUIState &state, const QString &lineText, bool phrase = false);
    void removeEntry(const QUuid &lineId);
    void fail(const QString &message);
    void dropStalePhrases();
    bool phraseStillFits(const QUuid &lineId, const QString &lineText) const;
    void askNextBatchLine();
    void endBatch();

    TranscriptEditorState &m_editor;
    Settings m_settings;
    std::optional<OllamaEnvironment> m_environment;
    bool m_probeCompleted = false;
    QHash<QUuid, Entry> m_entries;
    QHash<QUuid, QList<QUuid>> m_passages;

    BatchSuggestState m_batch;
    QList<Segment> m_batchList;
    bool m_batchCancelled = false;
    QFuture<std::optional<CodeSuggestion>> m_batchRequest;
};
