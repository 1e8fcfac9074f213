/*
 * Keeps the direction of a failed conversion beside its message; decoding() and encoding() only
 * build the error and leave throwing it to the caller.
 */
#include "DataConversionError.h"

DataConversionError::DataConversionError(Direction direction, const QString &message)
    : BrevaneDataError(message)
    , m_direction(direction)
{ }

DataConversionError DataConversionError::decoding(const QString &message)
{
    return DataConversionError(Direction::Decoding, message);
}

DataConversionError DataConversionError::encoding(const QString &message)
{
    return DataConversionError(Direction::Encoding, message);
}
