#pragma once

#include "BrevaneDataError.h"

// A stored value that does not read back into its field (a NULL where a value is required, an identifier or
// date that does not parse, JSON of the wrong shape), or a value that cannot be written (a number that is not
// finite inside a JSON column).
class DataConversionError : public BrevaneDataError
{
public:
    enum class Direction { Decoding = 1, Encoding };

    DataConversionError(Direction direction, const QString &message);

    Direction direction() const { return m_direction; }

    static DataConversionError decoding(const QString &message);
    static DataConversionError encoding(const QString &message);

private:
    Direction m_direction;
};
