#pragma once

#include <BrevaneTranscription/TranscriptionError.h>

#include <string>

// The speech engine's failures: a model folder that cannot be read, a checkpoint that does not fit the
// Whisper layout. what() is the sentence the user sees.
class WhisperError : public TranscriptionError
{
public:
    explicit WhisperError(const std::string &message);
};
