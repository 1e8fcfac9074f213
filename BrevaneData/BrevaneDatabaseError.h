/*
 * Pairs an error case with the id it concerns, so callers can test what failed without parsing the
 * message. The constructor is private, so new errors are made through the static function.
 */
#pragma once

#include "BrevaneDataError.h"

#include <QUuid>

// The store's error for a recording that is not stored.
class BrevaneDatabaseError : public BrevaneDataError
{
public:
    enum class Case { recordingNotFound = 1 };

    static BrevaneDatabaseError recordingNotFound(const QUuid &id);

    Case errorCase() const { return m_case; }
    QUuid id() const { return m_id; }

    friend bool operator==(const BrevaneDatabaseError &left, const BrevaneDatabaseError &right)
    {
        return left.m_case == right.m_case && left.m_id == right.m_id;
    }

private:
    BrevaneDatabaseError(Case errorCase, const QString &message, const QUuid &id);

    Case m_case;
    QUuid m_id;
};
