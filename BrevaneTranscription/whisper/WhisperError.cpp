#include "WhisperError.h"

WhisperError::WhisperError(const std::string &message)
    : std::runtime_error(message)
{
}
