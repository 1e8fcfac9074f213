/*
 * Drives the speaker popover and writes its outcome, a new name or a merge, to the session before
 * the editor's cached copy is patched. beginRename() marks a line, popoverSpeaker() derives the
 * speaker from that line on each call, and saveRename() or mergeSpeaker() closes the popover on
 * success and failure alike. Exceptions from the store are caught here and raised as alerts.
 */
#include "EditorSpeakers.h"

#include "EditorStructure.h"
#include "TranscriptEditorState.h"

#include "app/ProjectSession.h"

#include <QCollator>

#include <algorithm>

namespace {

QString messageOf(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

EditorSpeakers::EditorSpeakers(TranscriptEditorState &state)
    : m_state(state)
{ }

void EditorSpeakers::beginRename(const QUuid &lineId)
{
    const Segment *line = m_state.segment(lineId);
    // The lookup must contain the speaker, because value() below would otherwise return a
    // default-made one and the popover would open without the real name.
    if (!line || !line->speakerId || !m_state.speakerLookup().contains(*line->speakerId))
        return;
    m_renameText = m_state.speakerLookup().value(*line->speakerId).displayName;
    m_mergeTargetId.reset();
    m_state.setRenamingSegmentId(lineId);
}

void EditorSpeakers::closePopover()
{
    // The merge target is dropped even when no popover is open, so it cannot carry over to the
    // next one.
    m_mergeTargetId.reset();
    if (!m_state.renamingSegmentId())
        return;
    m_state.setRenamingSegmentId(std::nullopt);
}

std::optional<Speaker> EditorSpeakers::popoverSpeaker() const
{
    if (!m_state.renamingSegmentId())
        return std::nullopt;
    const Segment *line = m_state.segment(*m_state.renamingSegmentId());
    if (!line || !line->speakerId)
        return std::nullopt;
    const auto found = m_state.speakerLookup().constFind(*line->speakerId);
    return found == m_state.speakerLookup().constEnd() ? std::nullopt : std::optional<Speaker>(*found);
}

QList<Speaker> EditorSpeakers::mergeCandidates(const QUuid &speakerId) const
{
    const Speaker speaker = m_state.speakerLookup().value(speakerId);
    QList<Speaker> candidates;
    for (const Speaker &other : m_state.sortedSpeakers()) {
        if (other.id != speakerId && other.recordingId == speaker.recordingId)
            candidates.append(other);
    }
    return candidates;
}

void EditorSpeakers::saveRename()
{
    const std::optional<Speaker> speaker = popoverSpeaker();
    const QString name = m_renameText.trimmed();
    // A name of blanks counts as a cancel: it trims to an empty string, the popover closes and the
    // old name stays.
    if (!speaker || name.isEmpty()) {
        closePopover();
        return;
    }
    Speaker updated = *speaker;
    updated.displayName = name;
    try {
        TranscriptEditorState::OwnWrite write(m_state);
        // If this throws, replaceSpeaker() is skipped and the cache keeps the old name.
        m_state.session().updateSpeaker(updated);
        m_state.replaceSpeaker(updated);
    } catch (const std::exception &error) {
        m_state.raise(TranscriptEditorState::Alert::read, messageOf(error));
    }
    closePopover();
}

bool EditorSpeakers::mergeHidesEditedLine(const QUuid &sourceId, const QUuid &targetId) const
{
    const std::optional<QUuid> &filter = m_state.speakerFilter();
    const Segment *editing = m_state.editingSegmentId() ? m_state.segment(*m_state.editingSegmentId()) : nullptr;
    // With no filter, no open text, or an edited line already outside the filter, the merge cannot
    // be what hides it.
    if (!filter || !editing || editing->speakerId != filter)
        return false;
    // Compares the speaker the line will have with the filter. With the filter on A and an edited
    // line of A, merging A into B gives B, so the line would vanish; merging C into A leaves A,
    // and the line stays.
    return (editing->speakerId == sourceId ? std::optional<QUuid>(targetId) : editing->speakerId) != filter;
}

void EditorSpeakers::mergeSpeaker(const QUuid &sourceId, const QUuid &targetId)
{
    // Folding away the speaker the filter shows hides the line whose text is open, and an editor nobody can reach
    // would keep the keys and Undo off: what was typed is saved first, as choosing another speaker does, and a
    // failed save leaves the speakers as they were so the text stays in front of the researcher.
    if (mergeHidesEditedLine(sourceId, targetId) && !m_state.structure().saveEditedText()) {
        closePopover();
        return;
    }
    try {
        TranscriptEditorState::OwnWrite write(m_state);
        m_state.session().mergeSpeaker(sourceId, targetId);
    } catch (const std::exception &error) {
        m_state.raise(TranscriptEditorState::Alert::read, messageOf(error));
        closePopover();
        return;
    }
    m_state.reassignSpeaker(sourceId, targetId);
    closePopover();
    // Both signals follow reassignSpeaker(), so listeners that read the state find the new
    // speakers. A full reset is sent because one merge can change many lines at once and move them
    // in or out of the filter.
    emit m_state.speakersChanged();
    emit m_state.linesReset();
}
