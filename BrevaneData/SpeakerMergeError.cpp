/*
 * Stores the failed merge's case beside the shared generic message.
 */
#include "SpeakerMergeError.h"

SpeakerMergeError::SpeakerMergeError(Case errorCase)
    : BrevaneDataError(genericMessage())
    , m_case(errorCase)
{ }
