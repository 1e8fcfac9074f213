#pragma once

#include "BrevaneDataError.h"

// An update named a row that is not stored.
class RecordNotFoundError : public BrevaneDataError
{
public:
    RecordNotFoundError(const QString &table, const QString &key);

    QString table() const { return m_table; }
    QString key() const { return m_key; }

private:
    QString m_table;
    QString m_key;
};
