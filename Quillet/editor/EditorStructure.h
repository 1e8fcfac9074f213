#pragma once

#include <BrevaneData/BrevaneDatabase.h>
#include <BrevaneData/StructuralEditSnapshot.h>

#include <QHash>
#include <QList>
#include <QUuid>

#include <functional>
#include <optional>

class TranscriptEditorState;
struct Segment;

// Splitting, merging and correcting lines. Each edit is one store call that moves the coding with the words and
// hands back a snapshot; the editor reads back only the lines the edit touched and registers one undo step that
// restores the snapshot, and a redo makes the same edit again (a split with the same new line, so later steps
// still find it). None is available while a line's text editor is open.
class EditorStructure
{
public:
    explicit EditorStructure(TranscriptEditorState &state);

    // The identifiers are taken by value: callers pass them from the line caches these edits rewrite.
    void performSplit(QUuid lineId, qint64 offset);
    std::optional<Segment> previousSegment(const QUuid &lineId) const;
    void performMerge(QUuid firstId, QUuid secondId);
    bool selectedLinesAreMergeable() const;
    void mergeSelectedLines();
    QList<QList<QUuid>> speakerTurnRuns() const;
    bool canCombineIntoSpeakerTurns() const;
    void combineIntoSpeakerTurns();
    // Saves the text editor's draft; a failed save keeps the editor open with the typed text and returns false.
    // True when the editor closed: the text was stored, or there was nothing to store.
    bool saveEditedText();

    // A merged-away speaker's lines belong to the target from now on, also in snapshots taken before.
    void speakerMerged(const QUuid &sourceId, const QUuid &targetId);

private:
    // What a made or re-made edit left: its snapshots, and the touched lines as the store left them.
    struct Made
    {
        QList<StructuralEditSnapshot> snapshots;
        EditedLines edited;
    };

    bool available() const;
    void registerStep(const QString &name, QList<StructuralEditSnapshot> snapshots, std::function<Made()> replay);
    // Brings the caches up to date after an edit of the given snapshots' lines.
    void refresh(const EditedLines &edited);
    StructuralEditSnapshot withSurvivingSpeakers(const StructuralEditSnapshot &snapshot) const;
    void mergeRuns(const QList<QList<QUuid>> &runs, const QString &undoName);

    TranscriptEditorState &m_state;
    QHash<QUuid, QUuid> m_speakerAliases;
};
