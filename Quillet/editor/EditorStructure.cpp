/*
 * Runs splits and merges along one path: check that no text editor is open, make a single store
 * call inside an OwnWrite scope, patch the cached lines from the returned EditedLines and register
 * an undo step. Undo restores the captured snapshots and redo replays the store call, with both
 * sharing one box of snapshots. Merges of a selection and of speaker turns meet in mergeRuns().
 * saveEditedText() stores a draft in a similar way but patches the cache itself, and it closes the
 * editor that blocks the other edits.
 */
#include "EditorStructure.h"

#include "TranscriptEditorState.h"

#include "app/ProjectSession.h"

#include <BrevaneData/SegmentEditError.h>

#include <BrevaneModel/SpeakerTurns.h>
#include <BrevaneModel/TextService.h>

#include <QCoreApplication>

#include <algorithm>
#include <memory>

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("TranscriptEditor", text);
}

QString messageOf(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

EditorStructure::EditorStructure(TranscriptEditorState &state)
    : m_state(state)
{ }

bool EditorStructure::available() const
{
    return !m_state.editingSegmentId().has_value();
}

// Rewrites only the speaker ids of the snapshot's segments; the kind, assignments and inserted ids
// pass through unchanged. Without this, undoing an edit made before a speaker merge would put back
// the id of a speaker that has been folded away.
StructuralEditSnapshot EditorStructure::withSurvivingSpeakers(const StructuralEditSnapshot &snapshot) const
{
    if (m_speakerAliases.isEmpty())
        return snapshot;
    QList<Segment> segments = snapshot.segments();
    // With aliases A to B and B to C, a segment of A takes two hops and ends at C, which has no
    // alias. The limit of 64 hops ends the loop even if the aliases form a ring, such as A to B
    // and B to A.
    for (Segment &segment : segments) {
        // Follow the chain: a speaker merged into one that was itself merged later.
        for (int hops = 0; segment.speakerId && m_speakerAliases.contains(*segment.speakerId) && hops < 64; ++hops)
            segment.speakerId = m_speakerAliases.value(*segment.speakerId);
    }
    return StructuralEditSnapshot(snapshot.kind(), snapshot.recordingId(), segments, snapshot.assignments(),
                                  snapshot.insertedSegmentIds());
}

void EditorStructure::speakerMerged(const QUuid &sourceId, const QUuid &targetId)
{
    // A second entry for the same source replaces the first, so each id has a single successor.
    m_speakerAliases.insert(sourceId, targetId);
}

void EditorStructure::refresh(const EditedLines &edited)
{
    // The store read the touched lines back in the edit's own transaction: nothing is read again here.
    m_state.applyEditedLines(edited);
}

void EditorStructure::registerStep(const QString &name, QList<StructuralEditSnapshot> snapshots,
                                   std::function<Made()> replay)
{
    // Undo and redo share the box: a redo's fresh snapshots are what the next undo restores.
    auto box = std::make_shared<QList<StructuralEditSnapshot>>(std::move(snapshots));
    auto undo = [this, box] {
        // Snapshots captured as 1, 2, 3 are restored as 3, 2, 1, so a later edit is taken back
        // before the one it was built on. The speaker ids are mapped now and not at capture, so
        // speaker merges made since then count too.
        QList<StructuralEditSnapshot> newestFirst;
        for (auto snapshot = box->crbegin(); snapshot != box->crend(); ++snapshot)
            newestFirst.append(withSurvivingSpeakers(*snapshot));
        StructuralRestoreResult restored;
        {
            TranscriptEditorState::OwnWrite write(m_state);
            // Nothing is caught in this lambda: an exception from the store leaves through it
            // before refresh() has touched the caches.
            restored = m_state.session().restoreStructuralSnapshots(newestFirst);
        }
        refresh(restored.edited);
    };
    auto redo = [this, box, replay] {
        Made made;
        {
            TranscriptEditorState::OwnWrite write(m_state);
            // If the replay throws, neither the box nor the caches have changed yet, so the
            // earlier snapshots are kept.
            made = replay();
        }
        *box = made.snapshots;
        refresh(made.edited);
    };
    m_state.undoManager().registerAction({ name, undo, redo });
}

void EditorStructure::performSplit(QUuid lineId, qint64 offset)
{
    // Cleared before any check, so the request is gone even when the split is refused or fails.
    m_state.setSplittingSegment(std::nullopt);
    if (!available())
        return;
    SegmentSplitResult result {
        {}, {}, StructuralEditSnapshot(StructuralEditSnapshot::Kind::split, {}, {}, {}, {}), false, {}
    };
    try {
        TranscriptEditorState::OwnWrite write(m_state);
        result = m_state.session().splitSegmentCapturingUndo(lineId, offset, m_state.newId());
    } catch (const std::exception &error) {
        m_state.raise(TranscriptEditorState::Alert::structuralEdit, messageOf(error));
        return;
    }
    refresh(result.edited);
    const QUuid rightId = result.right.id;
    // The replay holds the session by reference, so the session must outlive the undo step. The
    // ids and the offset are copied, because the cached segments may be rewritten before a redo.
    ProjectSession &session = m_state.session();
    registerStep(translated("Split Segment"), { result.snapshot }, [&session, lineId, offset, rightId] {
        const SegmentSplitResult again = session.splitSegmentCapturingUndo(lineId, offset, rightId);
        return Made { { again.snapshot }, again.edited };
    });
}

std::optional<Segment> EditorStructure::previousSegment(const QUuid &lineId) const
{
    const qsizetype index = m_state.indexOf(lineId);
    // Index 0 is the first line and has nothing before it; a negative index is refused by the same
    // test.
    if (index <= 0)
        return std::nullopt;
    // Taken from segments() and not from the visible ones, so the predecessor can be a line that
    // the speaker filter hides.
    return m_state.segments().at(index - 1);
}

void EditorStructure::performMerge(QUuid firstId, QUuid secondId)
{
    if (!available())
        return;
    SegmentMergeResult result { {}, StructuralEditSnapshot(StructuralEditSnapshot::Kind::merge, {}, {}, {}, {}), {} };
    try {
        TranscriptEditorState::OwnWrite write(m_state);
        result = m_state.session().mergeSegmentsCapturingUndo(firstId, secondId);
    } catch (const std::exception &error) {
        m_state.raise(TranscriptEditorState::Alert::structuralEdit, messageOf(error));
        return;
    }
    // The cache is patched only after the store call has returned, so a failed merge leaves the
    // lines on screen unchanged.
    refresh(result.edited);
    ProjectSession &session = m_state.session();
    registerStep(translated("Merge Segments"), { result.snapshot }, [&session, firstId, secondId] {
        SegmentMergeResult again = session.mergeSegmentsCapturingUndo(firstId, secondId);
        return Made { { again.snapshot }, again.edited };
    });
}

bool EditorStructure::selectedLinesAreMergeable() const
{
    QList<qsizetype> positions;
    const QList<Segment> &lines = m_state.segments();
    for (qsizetype index = 0; index < lines.size(); ++index) {
        if (m_state.selection().ids.contains(lines[index].id))
            positions.append(index);
    }
    // Positions ascend, so the span equals the count only when there are no gaps: 4, 5, 6 gives 6
    // - 4 + 1 = 3 and passes, while 4, 6 gives 3 against a count of 2 and fails. The size is
    // tested first, which keeps first() and last() from running on an empty list.
    if (positions.size() < 2 || positions.last() - positions.first() + 1 != positions.size())
        return false;
    const std::optional<QUuid> speaker = lines[positions.first()].speakerId;
    // Lines without a speaker match one another too, because two empty optionals compare equal.
    return std::all_of(positions.begin(), positions.end(),
                       [&](qsizetype position) { return lines[position].speakerId == speaker; });
}

void EditorStructure::mergeSelectedLines()
{
    if (!available() || !selectedLinesAreMergeable())
        return;
    // Collected by walking the transcript, so the run is in transcript order whatever order the
    // lines were selected in, and ids.first() is the earliest line.
    QList<QUuid> ids;
    for (const Segment &line : std::as_const(m_state.segments())) {
        if (m_state.selection().ids.contains(line.id))
            ids.append(line.id);
    }
    mergeRuns({ ids }, translated("Merge %1 Lines").arg(ids.size()));
    TranscriptSelection single = m_state.selection();
    single.select(ids.first());
    m_state.setSelection(single);
}

QList<QList<QUuid>> EditorStructure::speakerTurnRuns() const
{
    // The runs are worked out over the whole transcript, including lines the speaker filter hides,
    // from each line's id and speaker alone.
    QList<SpeakerTurns::Line> lines;
    lines.reserve(m_state.segments().size());
    for (const Segment &line : std::as_const(m_state.segments()))
        lines.append({ line.id, line.speakerId });
    return SpeakerTurns::runs(lines);
}

bool EditorStructure::canCombineIntoSpeakerTurns() const
{
    return available() && !speakerTurnRuns().isEmpty();
}

void EditorStructure::combineIntoSpeakerTurns()
{
    if (!available())
        return;
    const QList<QList<QUuid>> runs = speakerTurnRuns();
    // With no runs there is no store call, and no empty step lands in the undo history.
    if (!runs.isEmpty())
        mergeRuns(runs, translated("Combine into Speaker Turns"));
}

// All the merges of a passage or of the speaker turns are one transaction: a failure leaves the transcript as it
// was, and the step's undo and redo are all-or-nothing as well.
void EditorStructure::mergeRuns(const QList<QList<QUuid>> &runs, const QString &undoName)
{
    SegmentRunsMergeResult result;
    try {
        TranscriptEditorState::OwnWrite write(m_state);
        result = m_state.session().mergeSegmentRunsCapturingUndo(runs);
    } catch (const std::exception &error) {
        m_state.raise(TranscriptEditorState::Alert::structuralEdit, messageOf(error));
        return;
    }
    refresh(result.edited);
    // A call that succeeds without snapshots leaves nothing to restore, so no undo step is
    // registered.
    if (result.snapshots.isEmpty())
        return;
    ProjectSession &session = m_state.session();
    registerStep(undoName, result.snapshots, [&session, runs] {
        SegmentRunsMergeResult again = session.mergeSegmentRunsCapturingUndo(runs);
        return Made { again.snapshots, again.edited };
    });
}

bool EditorStructure::saveEditedText()
{
    if (!m_state.editingSegmentId())
        return true;
    // Copied, because the id is still needed after finishTextEdit() has ended the edit it was read
    // from.
    const QUuid lineId = *m_state.editingSegmentId();
    const Segment *line = m_state.segment(lineId);
    const QString text = m_state.editDraftText().trimmed();
    // A missing line, a draft of only blanks and a text equal to the stored one all end the edit
    // without a store call or an undo step, so emptying the field does not erase the line's words.
    if (!line || text.isEmpty() || TextService::canonicallyEqual(text, line->text)) {
        m_state.cancelTextEdit();
        return true;
    }
    SegmentTextEditResult result { {},
                                   StructuralEditSnapshot(StructuralEditSnapshot::Kind::textEdit, {}, {}, {}, {}),
                                   {} };
    try {
        TranscriptEditorState::OwnWrite write(m_state);
        // SegmentEditError is also a std::exception, so its handler has to stand first; the
        // general one would otherwise hold the editor open for a line that no longer exists.
        result = m_state.session().updateSegmentTextCapturingUndo(lineId, text);
    } catch (const SegmentEditError &error) {
        // The line is no longer stored: its recording was deleted while the line's text was open, and the editor
        // saves as it goes. No save can ever take the text, and the researcher who just deleted the recording
        // needs no alert about it. Any other refusal keeps the editor open like a failed write.
        if (error.errorCase() != SegmentEditError::Case::segmentNotFound) {
            m_state.raise(TranscriptEditorState::Alert::read, messageOf(error));
            return false;
        }
        // True tells a caller such as EditorSpeakers::mergeSpeaker() that the editor has closed
        // and it may go on.
        m_state.cancelTextEdit();
        return true;
    } catch (const std::exception &error) {
        // The editor stays open with what was typed, so nothing the researcher wrote is lost.
        m_state.raise(TranscriptEditorState::Alert::read, messageOf(error));
        return false;
    }
    // Reached only once the store has taken the text. The line and its coding are patched directly
    // here, whereas undo and redo of this step go through refresh().
    m_state.finishTextEdit(result.updated);
    // The edit moved the line's coding to the new words; the store read it back in the same transaction.
    m_state.replaceLineCoding(lineId, result.edited.assignments);
    ProjectSession &session = m_state.session();
    registerStep(translated("Edit Segment Text"), { result.snapshot }, [&session, lineId, text] {
        SegmentTextEditResult again = session.updateSegmentTextCapturingUndo(lineId, text);
        return Made { { again.snapshot }, again.edited };
    });
    // Sent last, so listeners find the editor closed, the coding replaced and the undo step
    // registered.
    emit m_state.presentationChanged();
    emit m_state.undoStateChanged();
    return true;
}
