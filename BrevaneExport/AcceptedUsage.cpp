/*
 * Tallies accepted assignments per code in one pass; a code with none has no entry and counts as
 * zero.
 */
#include "AcceptedUsage.h"

AcceptedUsage::AcceptedUsage(const QList<CodeAssignment> &assignments)
{
    for (const CodeAssignment &assignment : assignments) {
        if (assignment.status == CodeAssignmentStatus::accepted) {
            ++m_counts[assignment.codeId];
        }
    }
}

qint64 AcceptedUsage::count(const QUuid &codeId) const
{
    return m_counts.value(codeId, 0);
}
