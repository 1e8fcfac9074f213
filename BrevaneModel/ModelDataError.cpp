/*
 * Gives each kind of failure a general sentence for the base class and keeps key and detail beside
 * it. The sentence does not name the key, so code that needs the place must ask key() and
 * detail().
 */
#include "ModelDataError.h"

namespace {

QString sentenceFor(ModelDataError::Kind kind)
{
    switch (kind) {
    case ModelDataError::Kind::missingKey:
        return QStringLiteral("The data couldn't be read because it is missing.");
    case ModelDataError::Kind::wrongType:
    case ModelDataError::Kind::invalidValue:
        return QStringLiteral("The data couldn't be read because it isn't in the correct format.");
    case ModelDataError::Kind::notEncodable:
        return QStringLiteral("The data couldn't be written because it isn't in the correct format.");
    }
    // Reached only by a value outside the enumeration.
    return QStringLiteral("The data couldn't be read because it isn't in the correct format.");
}

} // namespace

ModelDataError::ModelDataError(Kind kind, const QString &key, const QString &detail)
    : BrevaneModelError(sentenceFor(kind))
    , m_kind(kind)
    , m_key(key)
    , m_detail(detail)
{ }
