/*
 * Fills the base error with one fixed message for every cancellation.
 */
#include "TranscriptionCancelled.h"

TranscriptionCancelled::TranscriptionCancelled()
    : TranscriptionError(QStringLiteral("The transcription was cancelled."))
{ }
