#pragma once

#include "BrevaneDataError.h"

#include <QUuid>

// An evidence link names a finding or a coded excerpt that is not stored.
class FindingError : public BrevaneDataError
{
public:
    enum class Case { findingNotFound = 1, assignmentNotFound };

    static FindingError findingNotFound(const QUuid &id);
    static FindingError assignmentNotFound(const QUuid &id);

    Case errorCase() const { return m_case; }
    QUuid id() const { return m_id; }

    friend bool operator==(const FindingError &left, const FindingError &right)
    {
        return left.m_case == right.m_case && left.m_id == right.m_id;
    }

private:
    FindingError(Case errorCase, const QString &message, const QUuid &id);

    Case m_case;
    QUuid m_id;
};
