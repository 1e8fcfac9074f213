#pragma once

#include "BrevaneDataError.h"

// A split, merge or text edit of transcript lines that cannot run. It has no sentence of its own: what() is the
// generic message.
class SegmentEditError : public BrevaneDataError
{
public:
    enum class Case {
        segmentNotFound = 1,
        splitOffsetOutOfBounds,
        segmentsNotAdjacent,
        segmentsFromDifferentRecordings
    };

    explicit SegmentEditError(Case errorCase);

    Case errorCase() const { return m_case; }

    friend bool operator==(const SegmentEditError &left, const SegmentEditError &right)
    {
        return left.m_case == right.m_case;
    }

private:
    Case m_case;
};
