/*
 * Passes the message to the base error and keeps the path beside it.
 */
#include "FileSystemError.h"

FileSystemError::FileSystemError(const QString &message, const QString &path)
    : BrevaneDataError(message)
    , m_path(path)
{ }
