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
    if (!line || !line->speakerId || !m_state.m_speakerLookup.contains(*line->speakerId))
        return;
    m_renameText = m_state.m_speakerLookup.value(*line->speakerId).displayName;
    m_mergeTargetId.reset();
    m_state.m_renamingSegmentId = lineId;
    emit m_state.presentationChanged();
    emit m_state.undoStateChanged();
}

void EditorSpeakers::closePopover()
{
    m_mergeTargetId.reset();
    if (!m_state.m_renamingSegmentId)
        return;
    m_state.m_renamingSegmentId.reset();
    emit m_state.presentationChanged();
    emit m_state.undoStateChanged();
}

std::optional<Speaker> EditorSpeakers::popoverSpeaker() const
{
    if (!m_state.m_renamingSegmentId)
        return std::nullopt;
    const Segment *line = m_state.segment(*m_state.m_renamingSegmentId);
    if (!line || !line->speakerId)
        return std::nullopt;
    const auto found = m_state.m_speakerLookup.constFind(*line->speakerId);
    return found == m_state.m_speakerLookup.constEnd() ? std::nullopt : std::optional<Speaker>(*found);
}

QList<Speaker> EditorSpeakers::mergeCandidates(const QUuid &speakerId) const
{
    const Speaker speaker = m_state.m_speakerLookup.value(speakerId);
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
    if (!speaker || name.isEmpty()) {
        closePopover();
        return;
    }
    Speaker updated = *speaker;
    updated.displayName = name;
    try {
        TranscriptEditorState::OwnWrite write(m_state);
        m_state.m_session.updateSpeaker(updated);
        m_state.m_speakerLookup.insert(updated.id, updated);
        emit m_state.speakersChanged();
        emit m_state.linesReset();
    } catch (const std::exception &error) {
        m_state.raise(TranscriptEditorState::Alert::read, messageOf(error));
    }
    closePopover();
}

void EditorSpeakers::mergeSpeaker(const QUuid &sourceId, const QUuid &targetId)
{
    try {
        TranscriptEditorState::OwnWrite write(m_state);
        m_state.m_session.mergeSpeaker(sourceId, targetId);
    } catch (const std::exception &error) {
        m_state.raise(TranscriptEditorState::Alert::read, messageOf(error));
        closePopover();
        return;
    }
    for (Segment &line : m_state.m_segments) {
        if (line.speakerId == sourceId)
            line.speakerId = targetId;
    }
    m_state.m_speakerLookup.remove(sourceId);
    // Older undo steps must not bring back lines of a speaker that no longer exists.
    m_state.m_structure->speakerMerged(sourceId, targetId);
    m_state.rebuildVisible();
    closePopover();
    emit m_state.speakersChanged();
    emit m_state.linesReset();
}
