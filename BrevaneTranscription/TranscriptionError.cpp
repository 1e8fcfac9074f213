/*
 * Converts the message to UTF-8 at construction, so what() returns a pointer this object owns.
 */
#include "TranscriptionError.h"

TranscriptionError::TranscriptionError(const QString &message)
    : m_message(message)
    , m_utf8(message.toUtf8())
{ }

const char *TranscriptionError::what() const noexcept
{
    return m_utf8.constData();
}

QString TranscriptionError::message() const
{
    return m_message;
}
