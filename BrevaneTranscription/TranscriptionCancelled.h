#pragma once

#include "TranscriptionError.h"

// Thrown when the caller's cancellation token was set: a run that ends with it is reported as cancelled, never
// as a failure.
class TranscriptionCancelled : public TranscriptionError
{
public:
    TranscriptionCancelled();
};
