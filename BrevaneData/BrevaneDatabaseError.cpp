/*
 * Builds the error for a lookup by id that matched no recording, passing the readable message to
 * the base class and keeping the case and id for callers to compare.
 */
#include "BrevaneDatabaseError.h"

#include "ColumnText.h"

BrevaneDatabaseError::BrevaneDatabaseError(Case errorCase, const QString &message, const QUuid &id)
    : BrevaneDataError(message)
    , m_case(errorCase)
    , m_id(id)
{ }

BrevaneDatabaseError BrevaneDatabaseError::recordingNotFound(const QUuid &id)
{
    return BrevaneDatabaseError(Case::recordingNotFound,
                                QStringLiteral("No recording with id ") + QString::fromLatin1(ColumnText::uuid(id))
                                    + QStringLiteral(" was found."),
                                id);
}
