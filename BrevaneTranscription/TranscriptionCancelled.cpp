#include "TranscriptionCancelled.h"

TranscriptionCancelled::TranscriptionCancelled()
    : TranscriptionError(QStringLiteral("The transcription was cancelled."))
{ }

void throwIfCancelled(const CancellationToken &token)
{
    if (token.isCancelled())
        throw TranscriptionCancelled();
}
