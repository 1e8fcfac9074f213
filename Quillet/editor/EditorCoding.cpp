/*
 * Turns coding commands into stored assignments, cache updates and undo steps. Toggles first work
 * out the target lines and whether the code already covers each whole line, then add or remove
 * assignments through one insert and one remove routine, which the undo steps call as well. The
 * editor state supplies the selection, codebook, ids and clock, and holds the undo manager.
 * Commands catch store errors and raise an alert, while the undo closures let them through to the
 * undo manager. The palette functions describe the same target lines and close the palette after a
 * choice.
 */
#include "EditorCoding.h"

#include "TranscriptEditorState.h"

#include "app/ProjectSession.h"

#include <BrevaneExport/Timecode.h>
#include <BrevaneModel/FindingEvidence.h>
#include <BrevaneModel/GraphemeText.h>
#include <BrevaneModel/QuickCode.h>

#include <QCoreApplication>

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

// Assignment ranges are counted in GraphemeText units, so a whole line runs from 0 to this value;
// the size of the QString could differ from it.
qint64 lengthOf(const Segment &line)
{
    return GraphemeText::count(line.text);
}

} // namespace

EditorCoding::EditorCoding(TranscriptEditorState &state)
    : m_state(state)
{ }

CodeAssignment EditorCoding::newAssignment(const QUuid &codeId, const QUuid &lineId, qint64 start, qint64 end,
                                           const QDateTime &at) const
{
    CodeAssignment assignment;
    assignment.id = m_state.newId();
    assignment.segmentId = lineId;
    assignment.codeId = codeId;
    assignment.source = CodeAssignmentSource::manual;
    assignment.status = CodeAssignmentStatus::accepted;
    assignment.rangeStart = start;
    assignment.rangeEnd = end;
    assignment.createdAt = at;
    assignment.updatedAt = at;
    return assignment;
}

// The two primitives every coding step and its undo are made of: one transaction, then the cache.
void EditorCoding::insert(const QList<CodeAssignment> &assignments, const QList<FindingEvidence> &evidence)
{
    {
        // The store goes first: if it throws, the loop below is never reached and the cache gains
        // no assignment that was not stored.
        TranscriptEditorState::OwnWrite write(m_state);
        m_state.session().insertCodeAssignments(assignments, evidence);
    }
    for (const CodeAssignment &assignment : assignments)
        m_state.appendAssignment(assignment);
}

QList<FindingEvidence> EditorCoding::remove(const QList<CodeAssignment> &assignments)
{
    QList<QUuid> ids;
    for (const CodeAssignment &assignment : assignments)
        ids.append(assignment.id);
    // Declared outside the block so that the links captured by the delete outlive the write scope
    // and can be handed to the undo step.
    QList<FindingEvidence> evidence;
    {
        TranscriptEditorState::OwnWrite write(m_state);
        evidence = m_state.session().deleteCodeAssignmentsCapturingEvidence(ids);
    }
    for (const CodeAssignment &assignment : assignments)
        m_state.removeAssignment(assignment);
    return evidence;
}

void EditorCoding::assignCode(const Code &code, const QUuid &lineId, qint64 rangeStart, qint64 rangeEnd)
{
    if (!m_state.canCodeLine(lineId))
        return;
    // Built once and captured by value in both closures, so redo puts back the same id and
    // timestamps and a later undo still finds the assignment it has to remove.
    const CodeAssignment assignment = newAssignment(code.id, lineId, rangeStart, rangeEnd, m_state.now());
    try {
        insert({ assignment }, {});
    } catch (const std::exception &error) {
        m_state.raise(TranscriptEditorState::Alert::read, messageOf(error));
        return;
    }
    m_state.undoManager().registerAction({ translated("Add Code"), [this, assignment] { remove({ assignment }); },
                                           [this, assignment] { insert({ assignment }, {}); } });
}

void EditorCoding::removeCodeAssignment(const CodeAssignment &assignment)
{
    // Both closures share this one list. Each redo deletes again and stores the links captured at
    // that moment, and the next undo restores those instead of the ones from the first removal. If
    // the delete throws, the assignment never happens and the earlier links stay.
    auto evidence = std::make_shared<QList<FindingEvidence>>();
    try {
        *evidence = remove({ assignment });
    } catch (const std::exception &error) {
        m_state.raise(TranscriptEditorState::Alert::read, messageOf(error));
        return;
    }
    m_state.undoManager().registerAction({ translated("Remove Code"),
                                           [this, assignment, evidence] { insert({ assignment }, *evidence); },
                                           [this, assignment, evidence] { *evidence = remove({ assignment }); } });
}

void EditorCoding::toggleCodeAt(qsizetype position)
{
    if (position < 0 || position >= m_state.codebook().size())
        return;
    toggleCode(m_state.codebook().at(position));
}

// The result points into the accepted list, so the caller must keep that list alive and unchanged
// while using it. An excerpt that carries the same code but covers only part of the line is no
// match.
const CodeAssignment *EditorCoding::wholeLineMatch(const QList<CodeAssignment> &accepted, const QUuid &codeId,
                                                   qint64 lineLength)
{
    for (const CodeAssignment &assignment : accepted) {
        if (assignment.codeId == codeId && assignment.isWholeSegment(lineLength))
            return &assignment;
    }
    return nullptr;
}

void EditorCoding::toggleCode(const Code &code)
{
    // From two selected lines on, the selection decides; with one or none, only the focus line
    // counts, and without a focus nothing happens.
    if (m_state.selection().ids.size() >= 2) {
        toggleCodeOnSelection(code);
        return;
    }
    if (!m_state.selection().focus)
        return;
    const Segment *line = m_state.segment(*m_state.selection().focus);
    if (!line || !m_state.canCodeLine(line->id))
        return;
    // Held in a local because the match below points into it and is still read while the
    // assignment is being removed.
    const QList<CodeAssignment> accepted = m_state.acceptedAssignments(line->id);
    if (const CodeAssignment *match = wholeLineMatch(accepted, code.id, lengthOf(*line)))
        removeCodeAssignment(*match);
    else
        assignCode(code, line->id, 0, lengthOf(*line));
}

void EditorCoding::toggleCodeOnSelection(const Code &code)
{
    QList<Segment> rows = m_state.selectedRowsInOrder();
    // Lines that cannot be coded are dropped before the comparison below, so they cannot keep the
    // toggle from counting as fully applied.
    rows.removeIf([this](const Segment &row) { return !m_state.canCodeLine(row.id); });
    if (rows.isEmpty())
        return;
    QList<CodeAssignment> matches;
    // Points into rows, which must not be changed or detached from here on; the const loop reads
    // the list without making a copy of its elements.
    QList<const Segment *> unmatched;
    for (const Segment &row : std::as_const(rows)) {
        const QList<CodeAssignment> accepted = m_state.acceptedAssignments(row.id);
        if (const CodeAssignment *match = wholeLineMatch(accepted, code.id, lengthOf(row)))
            matches.append(*match);
        else
            unmatched.append(&row);
    }
    // One timestamp for the whole batch, so lines coded together carry equal creation times.
    const QDateTime at = m_state.now();
    try {
        // Removes only when every remaining line has the code; otherwise it fills the gaps. With 5
        // lines of which 3 have it, the first toggle adds 2 assignments, and the next finds 5
        // matches and removes all 5. Undoing the first toggle removes just the 2 that were added.
        if (matches.size() == rows.size()) {
            auto evidence = std::make_shared<QList<FindingEvidence>>(remove(matches));
            const QString name = translated("Remove Code from %1 Lines").arg(matches.size());
            m_state.undoManager().registerAction({ name, [this, matches, evidence] { insert(matches, *evidence); },
                                                   [this, matches, evidence] { *evidence = remove(matches); } });
            return;
        }
        QList<CodeAssignment> added;
        for (const Segment *row : std::as_const(unmatched))
            added.append(newAssignment(code.id, row->id, 0, lengthOf(*row), at));
        insert(added, {});
        const QString name = translated("Add Code to %1 Lines").arg(rows.size());
        m_state.undoManager().registerAction(
            { name, [this, added] { remove(added); }, [this, added] { insert(added, {}); } });
    } catch (const std::exception &error) {
        m_state.raise(TranscriptEditorState::Alert::read, messageOf(error));
    }
}

void EditorCoding::createAndApplyCode(const QString &name)
{
    const QDateTime at = m_state.now();
    Code code;
    code.id = m_state.newId();
    code.projectId = m_state.newId();
    code.name = name;
    code.colorHex = QuickCode::newCodeColorHex(m_state.codebook().size());
    code.createdAt = at;
    code.updatedAt = at;
    try {
        TranscriptEditorState::OwnWrite write(m_state);
        m_state.session().insertCode(code);
    } catch (const std::exception &error) {
        m_state.raise(TranscriptEditorState::Alert::read, messageOf(error));
        return;
    }
    // The codebook is extended only after the store accepted the code. Applying it is a separate
    // write, so if that fails the new code still remains in the codebook.
    QList<Code> codes = m_state.codebook();
    codes.append(code);
    m_state.setCodebook(codes);
    toggleCode(code);
}

QList<QUuid> EditorCoding::paletteTargets() const
{
    QList<QUuid> targets;
    const TranscriptSelection &selection = m_state.selection();
    // Uses the same threshold of two lines as the toggle, so the palette describes the lines that
    // a choice will act on. A focus whose line cannot be found gives an empty list.
    if (selection.ids.size() < 2) {
        if (selection.focus && m_state.segment(*selection.focus))
            targets.append(*selection.focus);
        return targets;
    }
    for (const Segment &row : m_state.selectedRowsInOrder())
        targets.append(row.id);
    return targets;
}

QSet<QUuid> EditorCoding::paletteAppliedCodeIds() const
{
    const QList<QUuid> targets = paletteTargets();
    QSet<QUuid> applied;
    // Marks the first line found, because an empty set cannot do so: it may also mean that the
    // lines so far have no code in common.
    bool first = true;
    for (const QUuid &id : targets) {
        const Segment *line = m_state.segment(id);
        if (!line)
            continue;
        const qint64 length = lengthOf(*line);
        QSet<QUuid> whole;
        for (const CodeAssignment &assignment : m_state.acceptedAssignments(id)) {
            if (assignment.isWholeSegment(length))
                whole.insert(assignment.codeId);
        }
        // Keeps the codes that cover every target line as a whole. If one line has A and B and the
        // next has B and C, only B is left.
        applied = first ? whole : applied.intersect(whole);
        first = false;
    }
    return applied;
}

QString EditorCoding::paletteTargetText() const
{
    const QList<QUuid> targets = paletteTargets();
    if (targets.size() < 2) {
        // With fewer than two targets the text comes from the focus line: its start time, then the
        // speaker's name, or the generic word when no speaker is set or found. No line gives an
        // empty string.
        const std::optional<QUuid> &focus = m_state.selection().focus;
        const Segment *line = focus ? m_state.segment(*focus) : nullptr;
        if (!line)
            return {};
        QString speaker = translated("Segment");
        if (line->speakerId) {
            const auto found = m_state.speakerLookup().constFind(*line->speakerId);
            if (found != m_state.speakerLookup().constEnd())
                speaker = found->displayName;
        }
        return Timecode::shortTimecode(line->start) + QStringLiteral(" \u00B7 ") + speaker;
    }
    // Targets follow the order of the selected rows, so the span runs from the start of the first
    // line to the end of the last.
    const Segment *first = m_state.segment(targets.first());
    const Segment *last = m_state.segment(targets.last());
    return translated("%1 lines").arg(targets.size()) + QStringLiteral(" \u00B7 ")
        + Timecode::shortTimecode(first->start) + QStringLiteral("\u2013") + Timecode::shortTimecode(last->end);
}

void EditorCoding::closePalette(bool thenNextLine)
{
    m_state.setShowingQuickCode(false);
    if (thenNextLine)
        m_state.moveSelection(1, false);
}

void EditorCoding::applyFromPalette(const Code &code, bool thenNextLine)
{
    // The code must be toggled before closing, since closing may move the selection to the next
    // line and the toggle would then hit that one. Store errors are caught inside the toggle, so
    // the palette closes after a failed write too.
    toggleCode(code);
    closePalette(thenNextLine);
}

void EditorCoding::createFromPalette(const QString &name, bool thenNextLine)
{
    createAndApplyCode(name);
    closePalette(thenNextLine);
}
