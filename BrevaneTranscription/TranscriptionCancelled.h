#pragma once

#include "TranscriptionError.h"

#include <BrevaneModel/CancellationToken.h>

// Thrown when the caller's cancellation token was set: a run that ends with it is reported as cancelled, never
// as a failure.
class TranscriptionCancelled : public TranscriptionError
{
public:
    TranscriptionCancelled();
};

// Throws TranscriptionCancelled when `token` is set: the checkpoint of every stage of a run.
void throwIfCancelled(const CancellationToken &token);
