/*
 * Keeps at most one suggestion card per transcript line, fills it from the local model's answers,
 * and turns a decision on it into code assignments with undo and redo. Cards sit in m_entries by
 * line id, while m_passages maps the last line of a multi-line request to all of its lines. Cards
 * change only through setEntry() and removeEntry(), which also emit the editor's lineChanged.
 * Suggest All works through a fixed list one request at a time, with each answer starting the
 * next.
 */
#include "SuggestionState.h"

#include "TranscriptEditorState.h"

#include "app/ProjectSession.h"

#include <BrevaneAI/OllamaCodeSuggestionProvider.h>
#include <BrevaneAI/OllamaServer.h>
#include <BrevaneModel/FindingEvidence.h>
#include <BrevaneModel/GraphemeText.h>
#include <BrevaneModel/PassageGrouping.h>

#include <QCoreApplication>
#include <QPointer>

#include <memory>

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("TranscriptEditor", text);
}

} // namespace

SuggestionState::Settings SuggestionState::defaultSettings()
{
    return { OllamaServer::defaultBaseUrl() };
}

SuggestionState::SuggestionState(TranscriptEditorState &editor, Settings settings)
    : QObject(&editor)
    , m_editor(editor)
    , m_settings(std::move(settings))
{
    // A phrase card quotes the text the model read; once the line says something else it would code words the
    // model never judged.
    connect(&m_editor, &TranscriptEditorState::lineChanged, this, [this](const QUuid &id) {
        // Removing the card emits lineChanged for the same line and so enters this handler again;
        // by then the entry is gone and the chain ends.
        const auto entry = m_entries.constFind(id);
        if (entry != m_entries.constEnd() && !phraseStillFits(id, entry->lineText))
            removeEntry(id);
    });
    connect(&m_editor, &TranscriptEditorState::linesReset, this, &SuggestionState::dropStalePhrases);
}

SuggestionState::~SuggestionState()
{
    // Leaving the recording ends Suggest All: the request under way is aborted, nothing more is asked.
    m_batchCancelled = true;
    m_batchRequest.cancel();
}

// The probe.

void SuggestionState::probeAIEnvironment()
{
    // Both outcomes mark the probe as completed, so a cancelled probe counts as finished with no
    // environment. Passing this object as context runs the handlers in its thread.
    OllamaCodeSuggestionProvider::probeEnvironment(m_settings.baseUrl, m_settings.probeTimeout)
        .then(this,
              [this](const std::optional<OllamaEnvironment> &environment) {
                  m_environment = environment;
                  m_probeCompleted = true;
                  emit environmentChanged();
              })
        .onCanceled(this, [this] {
            m_environment.reset();
            m_probeCompleted = true;
            emit environmentChanged();
        });
}

// Prefers the model the probed environment recommends and otherwise takes the fallback, so
// requests also work before the probe has finished. It is evaluated for each request, so a batch
// can change models once the probe answers.
QString SuggestionState::requestModel() const
{
    if (m_environment) {
        if (const std::optional<QString> preferred = m_environment->preferredSuggestionModel())
            return *preferred;
    }
    return OllamaServer::fallbackModel();
}

QFuture<std::optional<CodeSuggestion>> SuggestionState::ask(const QString &text) const
{
    // The codebook is read at the time of the call: a code added during Suggest All is offered for
    // the lines asked after it.
    return OllamaCodeSuggestionProvider(requestModel(), m_settings.baseUrl)
        .withRequestTimeout(m_settings.requestTimeout)
        .suggestCode(text, m_editor.codebook());
}

// Cards.

std::optional<SuggestionUIState> SuggestionState::stateFor(const QUuid &lineId) const
{
    const auto entry = m_entries.constFind(lineId);
    if (entry == m_entries.constEnd())
        return std::nullopt;
    return entry->state;
}

QString SuggestionState::contextText(const QUuid &lineId) const
{
    const std::optional<SuggestionUIState> state = stateFor(lineId);
    // A card that is loading or has no suggestion gets no context line.
    if (!state || state->kind != SuggestionUIState::Kind::suggested)
        return {};
    if (state->excerpt)
        return translated("For the selection: \u201C%1\u201D").arg(state->excerpt->quotedText);
    // An ordinary line has no passage, so value() gives an empty list and the size is 0. A passage
    // of three lines reads "3 lines" on the card of its last line.
    const qsizetype passage = m_passages.value(lineId).size();
    if (passage >= 2)
        return translated("For the passage of %1 lines ending here").arg(passage);
    return {};
}

QString SuggestionState::codeName(const CodeSuggestion &suggestion) const
{
    const auto code = m_editor.codeLookup().constFind(suggestion.codeId);
    // A card can outlast its code, for instance when the code is deleted while the suggestion
    // waits.
    return code == m_editor.codeLookup().constEnd() ? translated("Unknown code") : code->name;
}

void SuggestionState::setEntry(const QUuid &lineId, const SuggestionUIState &state, const QString &lineText,
                               bool phrase)
{
    // A loading card for a phrase has no excerpt in its state yet, so the caller has to pass the
    // flag; once suggested, the excerpt marks the card by itself. An existing card of the line is
    // replaced.
    m_entries.insert(lineId, { state, lineText, phrase || state.excerpt.has_value() });
    emit suggestionChanged(lineId);
    emit m_editor.lineChanged(lineId);
}

void SuggestionState::removeEntry(const QUuid &lineId)
{
    // Without a card there is no signal, so callers may remove a card without checking for it
    // first.
    if (m_entries.remove(lineId) == 0)
        return;
    emit suggestionChanged(lineId);
    emit m_editor.lineChanged(lineId);
}

bool SuggestionState::phraseStillFits(const QUuid &lineId, const QString &lineText) const
{
    const auto entry = m_entries.constFind(lineId);
    const bool phrase = entry != m_entries.constEnd() && entry->phrase;
    // Only phrase cards depend on the exact text. A card for a whole line or a passage survives
    // edits, while a phrase card fails here when its line has changed or is gone.
    if (!phrase)
        return true;
    const Segment *line = m_editor.segment(lineId);
    return line && line->text == lineText;
}

void SuggestionState::dropStalePhrases()
{
    // Ids are collected first, because removeEntry() changes m_entries and would invalidate the
    // iterator of the loop.
    QList<QUuid> stale;
    for (auto entry = m_entries.constBegin(); entry != m_entries.constEnd(); ++entry) {
        if (!phraseStillFits(entry.key(), entry->lineText))
            stale.append(entry.key());
    }
    for (const QUuid &id : stale)
        removeEntry(id);
    // A passage card whose holder line is gone has nothing left to stand on.
    for (auto passage = m_passages.begin(); passage != m_passages.end();) {
        if (!m_editor.segment(passage.key()))
            passage = m_passages.erase(passage);
        else
            ++passage;
    }
}

void SuggestionState::fail(const QString &message)
{
    m_editor.raise(TranscriptEditorState::Alert::suggestion,
                   message.isEmpty() ? translated("The local model's answer could not be used.") : message);
}

// Requests.

void SuggestionState::requestSuggestion(const QUuid &lineId, const std::optional<SuggestionExcerpt> &excerpt)
{
    const Segment *line = m_editor.segment(lineId);
    if (!line)
        return;
    // The text is copied now, both for comparison when the answer arrives and because setEntry()
    // emits signals, after which the line pointer may no longer hold.
    const QString lineText = line->text;
    // A passage that ended at this line is forgotten; otherwise recordDecision() would spread the
    // new answer over all of its lines.
    m_passages.remove(lineId);
    setEntry(lineId, SuggestionUIState::loading(), lineText, excerpt.has_value());

    ask(excerpt ? excerpt->quotedText : lineText)
        .then(this,
              [this, lineId, excerpt, lineText](const std::optional<CodeSuggestion> &suggestion) {
                  if (excerpt) {
                      // The excerpt's range counts positions in the text that was sent. If the
                      // line has changed or gone since then, the answer is dropped without an
                      // alert.
                      const Segment *now = m_editor.segment(lineId);
                      if (!now || now->text != lineText) {
                          removeEntry(lineId);
                          return;
                      }
                  }
                  setEntry(lineId,
                           suggestion ? SuggestionUIState::suggested(*suggestion, excerpt)
                                      : SuggestionUIState::noSuggestion(),
                           lineText);
              })
        .onCanceled(this, [this, lineId] { removeEntry(lineId); })
        .onFailed(this, [this, lineId](const std::exception &error) {
            // The loading card goes before the alert is raised, so the line can be asked again.
            removeEntry(lineId);
            fail(QString::fromUtf8(error.what()));
        });
}

void SuggestionState::requestPassageSuggestion()
{
    // No selected line means no request, and a single one is handled as an ordinary line. From two
    // lines on, their joined text is sent as one question and one card answers for all of them.
    const QList<Segment> lines = m_editor.selectedRowsInOrder();
    if (lines.isEmpty())
        return;
    if (lines.size() == 1) {
        requestSuggestion(lines.first().id);
        return;
    }
    QList<PassageGrouping::Part> parts;
    QList<QUuid> ids;
    for (const Segment &line : lines) {
        // Stays empty when the line has no speaker or the speaker is not in the lookup; the line's
        // text is sent all the same.
        QString speaker;
        if (line.speakerId) {
            const auto found = m_editor.speakerLookup().constFind(*line.speakerId);
            if (found != m_editor.speakerLookup().constEnd())
                speaker = found->displayName;
        }
        parts.append({ speaker, line.text });
        ids.append(line.id);
    }
    // The last line of the selection carries the card, and its id is the key under which the
    // passage is found again.
    const QUuid holder = ids.last();
    const QString holderText = lines.last().text;
    m_passages.insert(holder, ids);
    setEntry(holder, SuggestionUIState::loading(), holderText);

    ask(PassageGrouping::joinedText(parts))
        .then(this,
              [this, holder, holderText](const std::optional<CodeSuggestion> &suggestion) {
                  setEntry(holder,
                           suggestion ? SuggestionUIState::suggested(*suggestion, std::nullopt)
                                      : SuggestionUIState::noSuggestion(),
                           holderText);
              })
        .onCanceled(this, [this, holder] { removeEntry(holder); })
        .onFailed(this, [this, holder](const std::exception &error) {
            m_passages.remove(holder);
            removeEntry(holder);
            fail(QString::fromUtf8(error.what()));
        });
}

// Decisions.

void SuggestionState::recordDecision(const QUuid &lineId, CodeAssignmentStatus status)
{
    // Only a card with a suggestion can be decided; a missing, loading or empty one is ignored.
    const auto found = m_entries.constFind(lineId);
    if (found == m_entries.constEnd() || found->state.kind != SuggestionUIState::Kind::suggested)
        return;
    // A copy, because removeEntry() below destroys the stored card and undo needs it to put the
    // card back.
    const Entry card = *found;
    const std::optional<SuggestionExcerpt> excerpt = card.state.excerpt;
    // A phrase decision concerns its own line only, so a passage is ignored when there is an
    // excerpt. For a passage of lines A, B and C, a decision on C's card yields up to three
    // assignments.
    const QList<QUuid> passage = excerpt ? QList<QUuid>() : m_passages.value(lineId);
    const QList<QUuid> targets = passage.size() >= 2 ? passage : QList<QUuid> { lineId };

    const QDateTime at = m_editor.now();
    QList<CodeAssignment> assignments;
    for (const QUuid &id : targets) {
        const Segment *line = m_editor.segment(id);
        // Gone lines (merged away) are skipped; so are lines whose coding could not be read, which writing
        // blind could duplicate.
        if (!line || !m_editor.canCodeLine(id))
            continue;
        CodeAssignment assignment;
        assignment.id = m_editor.newId();
        assignment.segmentId = id;
        assignment.codeId = card.state.suggestion.codeId;
        assignment.source = CodeAssignmentSource::aiSuggested;
        assignment.status = status;
        assignment.aiRationale = card.state.suggestion.rationale;
        // A phrase keeps its own range, for example 4 to 9. A whole line runs from 0 to its count
        // from GraphemeText, so 20 graphemes give 0 to 20, whatever their number of QChars.
        assignment.rangeStart = excerpt ? excerpt->rangeStart : 0;
        assignment.rangeEnd = excerpt ? excerpt->rangeEnd : GraphemeText::count(line->text);
        assignment.createdAt = at;
        assignment.updatedAt = at;
        assignments.append(assignment);
    }
    // When no line can be coded nothing is written, and the card stays open for a later decision.
    if (assignments.isEmpty())
        return;

    // All lines of the decision are one transaction: a failure leaves none written and the card in place.
    QPointer<TranscriptEditorState> editor(&m_editor);
    // Used for the first write, with no evidence, and again by redo, with the evidence that undo
    // captured. The editor is held weakly because the undo action may outlive it.
    auto insert = [editor, assignments](const QList<FindingEvidence> &evidence) {
        if (!editor)
            return;
        {
            // The inner braces end this guard right after the write. The assignments join the
            // editor's lists only afterwards, so an insert that throws leaves those lists
            // unchanged.
            TranscriptEditorState::OwnWrite write(*editor);
            editor->session().insertCodeAssignments(assignments, evidence);
        }
        for (const CodeAssignment &assignment : assignments)
            editor->appendAssignment(assignment);
    };
    try {
        insert({});
    } catch (const std::exception &error) {
        m_editor.raise(TranscriptEditorState::Alert::read, QString::fromUtf8(error.what()));
        return;
    }
    // Reached only after a successful write; on failure the card stays so that the decision can be
    // repeated.
    removeEntry(lineId);

    QPointer<SuggestionState> self(this);
    // Shared by both closures: undo fills the list with the evidence it removes, and redo hands
    // the same list back to the insert.
    auto evidence = std::make_shared<QList<FindingEvidence>>();
    auto undo = [editor, self, assignments, evidence, lineId, card, passage] {
        if (!editor)
            return;
        QList<QUuid> ids;
        // Deletes in reverse order of insertion: assignments 1, 2, 3 go as 3, 2, 1.
        for (auto assignment = assignments.crbegin(); assignment != assignments.crend(); ++assignment)
            ids.append(assignment->id);
        {
            TranscriptEditorState::OwnWrite write(*editor);
            *evidence = editor->session().deleteCodeAssignmentsCapturingEvidence(ids);
        }
        for (const CodeAssignment &assignment : assignments)
            editor->removeAssignment(assignment);
        // The assignments are already taken back at this point; only bringing back the card needs
        // this object to be alive.
        if (!self)
            return;
        // The passage returns before the card, because setEntry() emits signals and a listener
        // calling contextText() reads m_passages.
        if (passage.size() >= 2)
            self->m_passages.insert(lineId, passage);
        const Segment *line = editor->segment(lineId);
        // A phrase card comes back only if the line still reads as it did when the model judged
        // it. Other cards need only the line to exist.
        if (line && (!card.state.excerpt || line->text == card.lineText))
            self->setEntry(lineId, card.state, card.lineText);
    };
    auto redo = [insert, evidence, self, lineId] {
        // Inserts the same assignments with the same ids, so a later undo finds them again, then
        // takes away the card that undo had restored.
        insert(*evidence);
        if (self)
            self->removeEntry(lineId);
    };
    m_editor.undoManager().registerAction(
        { status == CodeAssignmentStatus::accepted ? translated("Accept Suggestion") : translated("Reject Suggestion"),
          undo, redo });
}

// Suggest All.

QList<Segment> SuggestionState::uncodedSegments() const
{
    // A line counts as coded only if an accepted assignment points to a code still in the lookup;
    // one whose only code was deleted is asked about again. Lines with a card of any kind are left
    // out, including those where the model had no suggestion.
    QList<Segment> uncoded;
    for (const Segment &line : m_editor.segments()) {
        bool coded = false;
        for (const CodeAssignment &assignment : m_editor.acceptedAssignments(line.id)) {
            if (m_editor.codeLookup().contains(assignment.codeId)) {
                coded = true;
                break;
            }
        }
        if (!coded && !m_entries.contains(line.id))
            uncoded.append(line);
    }
    return uncoded;
}

QString SuggestionState::batchHelpText() const
{
    // The cases are tried in order, so a running batch shows the stop text even when no uncoded
    // line is left.
    if (m_batch.running)
        return translated("Stop after the current segment finishes. Suggestions already shown stay reviewable.");
    if (m_editor.codebook().isEmpty())
        return translated("Add codes in the Codebook first, then Quillet can suggest codes for every uncoded "
                          "segment.");
    if (uncodedSegments().isEmpty())
        return translated("Every segment already has a code or a pending suggestion.");
    return translated("Ask the local AI to suggest a code for every uncoded segment \u2014 you still accept or "
                      "reject each one.");
}

void SuggestionState::runBatchSuggestions()
{
    if (m_batch.running)
        return;
    const QList<Segment> uncoded = uncodedSegments();
    if (uncoded.isEmpty())
        return;
    // The list is fixed here: lines added during the run are not asked about, and the total stays
    // constant.
    m_batchList = uncoded;
    m_batchCancelled = false;
    m_batch = { true, 0, int(uncoded.size()) };
    emit batchChanged();
    askNextBatchLine();
}

void SuggestionState::cancelBatch()
{
    if (m_batch.running)
        m_batchCancelled = true;
}

void SuggestionState::askNextBatchLine()
{
    // The number of answered lines doubles as the index of the next one: with 3 completed,
    // position 3 is the fourth line.
    const qsizetype position = m_batch.completed;
    if (m_batchCancelled || position >= m_batchList.size()) {
        // Lines the run did not reach lose a card that is still loading, while finished cards stay
        // for a decision.
        for (qsizetype rest = position; rest < m_batchList.size(); ++rest) {
            const QUuid id = m_batchList.at(rest).id;
            const auto entry = m_entries.constFind(id);
            if (entry != m_entries.constEnd() && entry->state.kind == SuggestionUIState::Kind::loading)
                removeEntry(id);
        }
        endBatch();
        return;
    }
    // A copy with the text from the start of the run; the handlers need it even after endBatch()
    // has cleared the list.
    const Segment line = m_batchList.at(position);
    setEntry(line.id, SuggestionUIState::loading(), line.text);
    // Kept so that the destructor can abort the request.
    m_batchRequest = ask(line.text);
    m_batchRequest
        .then(this,
              [this, line](const std::optional<CodeSuggestion> &suggestion) {
                  // This answer concerns the single line, so an older passage ending here must not
                  // widen a later decision.
                  m_passages.remove(line.id);
                  setEntry(line.id,
                           suggestion ? SuggestionUIState::suggested(*suggestion, std::nullopt)
                                      : SuggestionUIState::noSuggestion(),
                           line.text);
                  // After the last answer the control goes straight back to "Suggest All".
                  if (++m_batch.completed < m_batch.total)
                      emit batchChanged();
                  // The count has already moved on, so this asks the next line or ends the run.
                  // With two lines, the second answer makes it 2 of 2, and endBatch() emits the
                  // only batchChanged for that step.
                  askNextBatchLine();
              })
        .onCanceled(this,
                    [this, line] {
                        // A cancelled request ends the whole run, not just this line.
                        removeEntry(line.id);
                        endBatch();
                    })
        .onFailed(this, [this, line](const std::exception &error) {
            removeEntry(line.id);
            // One failure stops the batch, so the remaining lines are not asked. The run is ended
            // before the alert, so the batch is already idle when it is raised.
            endBatch();
            fail(QString::fromUtf8(error.what()));
        });
}

void SuggestionState::endBatch()
{
    m_batchList.clear();
    m_batchRequest = {};
    m_batchCancelled = false;
    // Leftovers are cleared in any case, but batchChanged is emitted only if a run was in
    // progress, so a second call stays silent.
    if (!m_batch.running)
        return;
    m_batch = {};
    emit batchChanged();
}
