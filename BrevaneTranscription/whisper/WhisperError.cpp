/*
 * Passes the message, decoded as UTF-8, to TranscriptionError as a QString.
 */
#include "WhisperError.h"

#include <QString>

WhisperError::WhisperError(const std::string &message)
    : TranscriptionError(QString::fromStdString(message))
{ }
