/*
 * Keeps a UTF-8 copy so what()'s pointer lasts with the object.
 */
#include "BrevaneAIError.h"

BrevaneAIError::BrevaneAIError(const QString &message)
    : m_message(message)
    , m_utf8Message(message.toUtf8())
{ }

const char *BrevaneAIError::what() const noexcept
{
    return m_utf8Message.constData();
}
