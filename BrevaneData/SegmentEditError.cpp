/*
 * Stores the failed edit's case beside the shared generic message.
 */
#include "SegmentEditError.h"

SegmentEditError::SegmentEditError(Case errorCase)
    : BrevaneDataError(genericMessage())
    , m_case(errorCase)
{ }
