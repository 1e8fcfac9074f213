/*
 * Keeps the message as UTF-8, so the pointer from what() stays valid as long as the exception
 * object.
 */
#include "BrevaneModelError.h"

BrevaneModelError::BrevaneModelError(const QString &message)
    : m_message(message.toStdString())
{ }

const char *BrevaneModelError::what() const noexcept
{
    return m_message.c_str();
}

QString BrevaneModelError::message() const
{
    return QString::fromStdString(m_message);
}
