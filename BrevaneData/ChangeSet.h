#pragma once

#include <QFlags>
#include <QHash>
#include <QSet>
#include <QUuid>

// The tables of a project's store, as a change names them.
enum class StoreTable : unsigned {
    project = 1u << 0,
    recording = 1u << 1,
    speaker = 1u << 2,
    segment = 1u << 3,
    diarizationSegment = 1u << 4,
    code = 1u << 5,
    codeAssignment = 1u << 6,
    finding = 1u << 7,
    findingEvidence = 1u << 8,
    interviewProfile = 1u << 9,
    researchMemo = 1u << 10,
    researchQuestion = 1u << 11,
    synthesisCandidate = 1u << 12,
};
Q_DECLARE_FLAGS(StoreTables, StoreTable)
Q_DECLARE_OPERATORS_FOR_FLAGS(StoreTables)

// What one committed write changed: every row it inserted, updated or deleted, those its triggers removed
// included, named by table and identifier, and the owners those rows hang on (the recording of a line, the
// finding of an evidence link …), so that a screen can tell whether what it shows was touched without reading
// anything again. Empty for a write that changed no row.
class ChangeSet
{
public:
    bool isEmpty() const { return !m_tables; }
    StoreTables tables() const { return m_tables; }
    bool touches(StoreTables tables) const { return m_tables & tables; }

    // The identifiers of the changed rows of one table (an interview profile is named by its recording).
    QSet<QUuid> ids(StoreTable table) const { return m_ids.value(table); }
    // Recordings whose own row, lines, speakers, diarization, coding or profile changed.
    const QSet<QUuid> &recordingIds() const { return m_recordingIds; }
    // Codes whose own row or coding changed.
    const QSet<QUuid> &codeIds() const { return m_codeIds; }
    // Findings whose own row or evidence changed.
    const QSet<QUuid> &findingIds() const { return m_findingIds; }
    // Research questions whose own row or drafts changed, or that gained or lost a finding or a memo.
    const QSet<QUuid> &questionIds() const { return m_questionIds; }

    void addTable(StoreTable table) { m_tables |= table; }
    void addRow(StoreTable table, const QUuid &id);
    void addRecording(const QUuid &id);
    void addCode(const QUuid &id);
    void addFinding(const QUuid &id);
    void addQuestion(const QUuid &id);
    void merge(const ChangeSet &other);

    bool operator==(const ChangeSet &other) const = default;

private:
    StoreTables m_tables;
    QHash<StoreTable, QSet<QUuid>> m_ids;
    QSet<QUuid> m_recordingIds;
    QSet<QUuid> m_codeIds;
    QSet<QUuid> m_findingIds;
    QSet<QUuid> m_questionIds;
};
