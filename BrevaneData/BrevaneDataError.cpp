/*
 * Passes the message to std::runtime_error as UTF-8, which message() decodes back to a QString.
 */
#include "BrevaneDataError.h"

BrevaneDataError::BrevaneDataError(const QString &message)
    : std::runtime_error(message.toStdString())
{ }

QString BrevaneDataError::message() const
{
    return QString::fromUtf8(what());
}

QString BrevaneDataError::genericMessage()
{
    return QStringLiteral("The operation couldn't be completed.");
}
