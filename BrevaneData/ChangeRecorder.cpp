/*
 * Collects which tables, rows and related entities are touched by writes on one SQLite connection.
 * The constructor learns where the id columns lie in each known table and installs SQLite's
 * pre-update hook, which then reports a row just before it changes. Ids from the old and new
 * values gather in a change set until take() hands it over and starts afresh, or discard() drops
 * it. A coded line's recording is resolved only in take(), since an assignment row does not name
 * it.
 */
#include "ChangeRecorder.h"

#include "ColumnText.h"
#include "SqliteConnection.h"

// The header declares the pre-update hook only for builds that have it; Debian's library is built with it.
#define SQLITE_ENABLE_PREUPDATE_HOOK
#include <sqlite3.h>

#include <array>

namespace {

struct TableName
{
    const char *name;
    StoreTable table;
};

// Changes to a table that is not listed here are ignored, so a new table in the schema needs an
// entry to be reported.
constexpr std::array tableNames {
    TableName { "project", StoreTable::project },
    TableName { "recording", StoreTable::recording },
    TableName { "speaker", StoreTable::speaker },
    TableName { "segment", StoreTable::segment },
    TableName { "diarization_segment", StoreTable::diarizationSegment },
    TableName { "code", StoreTable::code },
    TableName { "code_assignment", StoreTable::codeAssignment },
    TableName { "finding", StoreTable::finding },
    TableName { "finding_evidence", StoreTable::findingEvidence },
    TableName { "interview_profile", StoreTable::interviewProfile },
    TableName { "research_memo", StoreTable::researchMemo },
    TableName { "research_question", StoreTable::researchQuestion },
    TableName { "synthesis_candidate", StoreTable::synthesisCandidate },
};

// NULL, non-text values and text that is no UUID all become the null QUuid, so callers must expect
// one.
QUuid uuidOf(sqlite3_value *value)
{
    if (!value || sqlite3_value_type(value) != SQLITE_TEXT)
        return {};
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return ColumnText::uuid(std::string_view(text, sqlite3_value_bytes(value))).value_or(QUuid());
}

} // namespace

// Column positions are read once, here, so the migrations must have run before. The connection is
// kept by reference and must outlive the recorder.
ChangeRecorder::ChangeRecorder(SqliteConnection &connection)
    : m_connection(connection)
{
    for (const TableName &entry : tableNames) {
        TableColumns columns;
        columns.table = entry.table;
        SqliteStatement info = connection.prepare(QByteArray("PRAGMA table_info(\"") + entry.name + "\")");
        while (info.step()) {
            const int index = static_cast<int>(info.integer(0));
            const QString name = info.text(1);
            // An interview profile is the profile of its recording and has no id of its own.
            if (name == u"id" || (entry.table == StoreTable::interviewProfile && name == u"recordingId"))
                columns.id = index;
            // Tested apart from the id above, because an interview profile's recordingId fills
            // both roles.
            if (name == u"recordingId")
                columns.recordingId = index;
            else if (name == u"segmentId")
                columns.segmentId = index;
            else if (name == u"codeId")
                columns.codeId = index;
            else if (name == u"findingId")
                columns.findingId = index;
            else if (name == u"researchQuestionId")
                columns.questionId = index;
        }
        m_tables.insert(entry.name, columns);
    }
    // The hook keeps a raw pointer to this object, so the recorder must stay at its address while
    // installed.
    sqlite3_preupdate_hook(connection.m_handle, &ChangeRecorder::rowChanging, this);
}

ChangeRecorder::~ChangeRecorder()
{
    // Without this, the next write would call into a destroyed recorder.
    sqlite3_preupdate_hook(m_connection.m_handle, nullptr, nullptr);
}

void ChangeRecorder::rowChanging(void *recorder, sqlite3 *db, int operation, const char *database, const char *table,
                                 long long, long long)
{
    auto *self = static_cast<ChangeRecorder *>(recorder);
    // Temporary and attached databases may hold tables of the same names; only the main one
    // counts.
    if (qstrcmp(database, "main") != 0)
        return;
    // The key wraps SQLite's own string without copying it, which is enough for a lookup that ends
    // before the hook returns.
    const auto columns = self->m_tables.constFind(QByteArray::fromRawData(table, qstrlen(table)));
    if (columns == self->m_tables.constEnd())
        return;
    // An insert has only new values, a delete only old ones, and an update has both.
    self->record(db, *columns, operation != SQLITE_INSERT, operation != SQLITE_DELETE);
}

void ChangeRecorder::record(sqlite3 *db, const TableColumns &columns, bool hasOld, bool hasNew)
{
    // Calls use once for each side that exists. Moving a speaker from recording A to B thus
    // reports both A and B. A negative column means the table lacks it.
    const auto valuesOf = [&](int column, auto &&use) {
        if (column < 0)
            return;
        sqlite3_value *value = nullptr;
        if (hasOld && sqlite3_preupdate_old(db, column, &value) == SQLITE_OK)
            use(uuidOf(value));
        if (hasNew && sqlite3_preupdate_new(db, column, &value) == SQLITE_OK)
            use(uuidOf(value));
    };

    // The table is noted first, so a change still counts when the table has no id column.
    m_changes.addTable(columns.table);
    valuesOf(columns.id, [&](const QUuid &id) {
        m_changes.addRow(columns.table, id);
        switch (columns.table) {
        case StoreTable::recording:
            m_changes.addRecording(id);
            break;
        case StoreTable::code:
            m_changes.addCode(id);
            break;
        case StoreTable::finding:
            m_changes.addFinding(id);
            break;
        case StoreTable::researchQuestion:
            m_changes.addQuestion(id);
            break;
        default:
            break;
        }
    });
    valuesOf(columns.recordingId, [&](const QUuid &id) { m_changes.addRecording(id); });
    valuesOf(columns.codeId, [&](const QUuid &id) { m_changes.addCode(id); });
    valuesOf(columns.findingId, [&](const QUuid &id) { m_changes.addFinding(id); });
    valuesOf(columns.questionId, [&](const QUuid &id) { m_changes.addQuestion(id); });
    // Among the listed tables only code_assignment has a segmentId. The id is set aside for take()
    // to resolve.
    valuesOf(columns.segmentId, [&](const QUuid &id) {
        if (!id.isNull())
            m_codedSegmentIds.insert(id);
    });
    if (columns.table == StoreTable::segment && columns.recordingId >= 0) {
        // A line deleted in this transaction can no longer be looked up when the change set is taken.
        sqlite3_value *id = nullptr;
        sqlite3_value *recording = nullptr;
        // An update uses the old recording here; the new one has already been added through the
        // recordingId column above.
        const auto read = hasOld ? sqlite3_preupdate_old : sqlite3_preupdate_new;
        if (read(db, columns.id, &id) == SQLITE_OK && read(db, columns.recordingId, &recording) == SQLITE_OK)
            m_recordingOfChangedSegment.insert(uuidOf(id), uuidOf(recording));
    }
}

// Resolves the pending lines to their recordings, then returns the set and leaves the recorder
// empty.
ChangeSet ChangeRecorder::take()
{
    if (!m_codedSegmentIds.isEmpty()) {
        CachedStatement lookup = m_connection.cached(R"(SELECT "recordingId" FROM "segment" WHERE "id" = ?)");
        for (const QUuid &segmentId : std::as_const(m_codedSegmentIds)) {
            // Lines changed in the same batch are answered from memory, which is what covers
            // deleted ones. For others the table is asked, and a line not found there adds no
            // recording.
            if (const auto known = m_recordingOfChangedSegment.constFind(segmentId);
                known != m_recordingOfChangedSegment.constEnd()) {
                m_changes.addRecording(*known);
                continue;
            }
            lookup->reset();
            lookup->bind(1, ColumnText::uuid(segmentId));
            if (lookup->step())
                m_changes.addRecording(ColumnText::uuid(lookup->utf8(0)).value_or(QUuid()));
        }
    }
    ChangeSet taken = std::move(m_changes);
    // A moved-from change set has no guaranteed content, so it is replaced with a fresh one along
    // with clearing the two helper collections.
    discard();
    return taken;
}

void ChangeRecorder::discard()
{
    m_changes = ChangeSet();
    m_codedSegmentIds.clear();
    m_recordingOfChangedSegment.clear();
}
