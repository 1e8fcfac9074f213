/*
 * Gathers changed rows and their owners into sets, so a repeated identifier counts once and
 * merging in either order gives the same result.
 */
#include "ChangeSet.h"

namespace {

void addId(QSet<QUuid> &ids, const QUuid &id)
{
    if (!id.isNull())
        ids.insert(id);
}

} // namespace

void ChangeSet::addRow(StoreTable table, const QUuid &id)
{
    // The table is marked even when the identifier is null, so the change set stops being empty
    // although ids() gains nothing for that row.
    m_tables |= table;
    if (!id.isNull())
        m_ids[table].insert(id);
}

void ChangeSet::addRecording(const QUuid &id)
{
    addId(m_recordingIds, id);
}

void ChangeSet::addCode(const QUuid &id)
{
    addId(m_codeIds, id);
}

void ChangeSet::addFinding(const QUuid &id)
{
    addId(m_findingIds, id);
}

void ChangeSet::addQuestion(const QUuid &id)
{
    addId(m_questionIds, id);
}

void ChangeSet::merge(const ChangeSet &other)
{
    m_tables |= other.m_tables;
    for (auto table = other.m_ids.cbegin(); table != other.m_ids.cend(); ++table)
        m_ids[table.key()].unite(table.value());
    m_recordingIds.unite(other.m_recordingIds);
    m_codeIds.unite(other.m_codeIds);
    m_findingIds.unite(other.m_findingIds);
    m_questionIds.unite(other.m_questionIds);
}
