#pragma once

#include <stdexcept>
#include <string>

// The speech engine's failures: a model folder that cannot be read, a checkpoint that does not fit the
// Whisper layout, a download that did not complete. what() is the sentence the user sees.
class WhisperError : public std::runtime_error
{
public:
    explicit WhisperError(const std::string &message);
};
