#pragma once

#include <BrevaneModel/CodeAssignment.h>

#include <QHash>
#include <QList>
#include <QUuid>

// How often each code was applied in accepted coding, counted in one pass; a code's count does not include the
// coding of its sub-codes.
class AcceptedUsage
{
public:
    explicit AcceptedUsage(const QList<CodeAssignment> &assignments);

    qint64 count(const QUuid &codeId) const;
    // By code identifier; a code without accepted coding is not named.
    const QHash<QUuid, qint64> &counts() const { return m_counts; }

private:
    QHash<QUuid, qint64> m_counts;
};
