/*
 * Builds each error through a named factory that pairs a case with its fixed message; the case
 * tells whether the stored id is a finding's or an assignment's.
 */
#include "FindingError.h"

FindingError::FindingError(Case errorCase, const QString &message, const QUuid &id)
    : BrevaneDataError(message)
    , m_case(errorCase)
    , m_id(id)
{ }

FindingError FindingError::findingNotFound(const QUuid &id)
{
    return FindingError(Case::findingNotFound, QStringLiteral("This finding no longer exists."), id);
}

FindingError FindingError::assignmentNotFound(const QUuid &id)
{
    return FindingError(Case::assignmentNotFound, QStringLiteral("This coded excerpt no longer exists."), id);
}
