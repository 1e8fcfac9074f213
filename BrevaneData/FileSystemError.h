#pragma once

#include "BrevaneDataError.h"

// A folder or file of a project package could not be made, written, copied or removed.
class FileSystemError : public BrevaneDataError
{
public:
    FileSystemError(const QString &message, const QString &path);

    QString path() const { return m_path; }

private:
    QString m_path;
};
