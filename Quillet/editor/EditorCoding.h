#pragma once

#include <BrevaneModel/Code.h>
#include <BrevaneModel/CodeAssignment.h>

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

class TranscriptEditorState;
struct FindingEvidence;

// Coding from the keyboard, the palette, the phrase sheet and the chips: each action that succeeds is stored at
// once, patches one line's cached coding (never a reload) and registers one named undo step. An action over
// several lines is one store transaction, and so are its undo and redo: a failure leaves nothing half done.
class EditorCoding
{
public:
    explicit EditorCoding(TranscriptEditorState &state);

    // A manual, accepted assignment of the code on [start, end) of the line ("Add Code").
    void assignCode(const Code &code, const QUuid &lineId, qint64 rangeStart, qint64 rangeEnd);
    // Removes one assignment; its evidence links go with the undo step and come back on undo ("Remove Code").
    void removeCodeAssignment(const CodeAssignment &assignment);
    // Digit key n is position n − 1 of the codebook; positions outside it do nothing.
    void toggleCodeAt(qsizetype position);
    // On the focus line, or on every selected visible line when two or more lines are selected.
    void toggleCode(const Code &code);
    void toggleCodeOnSelection(const Code &code);
    // Creates a top-level code (not an undo step) and toggles it onto the target lines.
    void createAndApplyCode(const QString &name);

    // The first accepted assignment holding the code on the whole line.
    static const CodeAssignment *wholeLineMatch(const QList<CodeAssignment> &accepted, const QUuid &codeId,
                                                qint64 lineLength);

    // The quick-code palette's view of the lines it acts on.
    QList<QUuid> paletteTargets() const;
    QSet<QUuid> paletteAppliedCodeIds() const;
    QString paletteTargetText() const;
    // The palette's answers; both close it and give the keyboard back to the transcript.
    void applyFromPalette(const Code &code, bool thenNextLine);
    void createFromPalette(const QString &name, bool thenNextLine);

private:
    void insert(const QList<CodeAssignment> &assignments, const QList<FindingEvidence> &evidence);
    QList<FindingEvidence> remove(const QList<CodeAssignment> &assignments);
    CodeAssignment newAssignment(const QUuid &codeId, const QUuid &lineId, qint64 start, qint64 end,
                                 const QDateTime &at) const;
    void closePalette(bool thenNextLine);

    TranscriptEditorState &m_state;
};
