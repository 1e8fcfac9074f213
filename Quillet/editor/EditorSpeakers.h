#pragma once

#include <BrevaneModel/Speaker.h>

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

class TranscriptEditorState;

// Renaming a speaker and folding one speaker into another from the speaker header of a line. Both are stored at
// once and are not undo steps; the editor patches its copy instead of reading the transcript again.
class EditorSpeakers
{
public:
    explicit EditorSpeakers(TranscriptEditorState &state);

    // Opens the popover of the header on this line, with the speaker's current name.
    void beginRename(const QUuid &lineId);
    void closePopover();
    const QString &renameText() const { return m_renameText; }
    void setRenameText(const QString &text) { m_renameText = text; }
    const std::optional<QUuid> &mergeTargetId() const { return m_mergeTargetId; }
    void setMergeTargetId(const std::optional<QUuid> &id) { m_mergeTargetId = id; }

    // The popover's speaker: the speaker of the line whose header is open.
    std::optional<Speaker> popoverSpeaker() const;
    // The recording's other speakers, by name.
    QList<Speaker> mergeCandidates(const QUuid &speakerId) const;

    void saveRename();
    void mergeSpeaker(const QUuid &sourceId, const QUuid &targetId);

private:
    // Whether the merge takes the line being edited out of the speaker filter's view.
    bool mergeHidesEditedLine(const QUuid &sourceId, const QUuid &targetId) const;

    TranscriptEditorState &m_state;
    QString m_renameText;
    std::optional<QUuid> m_mergeTargetId;
};
