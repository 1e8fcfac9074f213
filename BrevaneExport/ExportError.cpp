/*
 * Stores the message as UTF-8 and decodes it the same way, so non-ASCII text survives.
 */
#include "ExportError.h"

ExportError::ExportError(const QString &message)
    : std::runtime_error(message.toStdString())
{ }

QString ExportError::message() const
{
    return QString::fromUtf8(what());
}
