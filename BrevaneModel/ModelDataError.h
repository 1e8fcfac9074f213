#pragma once

#include "BrevaneModelError.h"

// A stored or received JSON form that cannot become a value: a key is missing, a value has the wrong type or an
// enumeration name is unknown. Nothing partly decoded is ever handed out alongside it.
class ModelDataError : public BrevaneModelError
{
public:
    enum class Kind { missingKey = 1, wrongType, invalidValue, notEncodable };

    ModelDataError(Kind kind, const QString &key, const QString &detail = {});

    Kind kind() const { return m_kind; }
    // The JSON key (or a short path such as "entries[2].path") the failure is about; empty for the whole text.
    QString key() const { return m_key; }
    QString detail() const { return m_detail; }

private:
    Kind m_kind;
    QString m_key;
    QString m_detail;
};
