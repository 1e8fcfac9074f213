#pragma once

#include <QString>

#include <stdexcept>

// A save to a file the researcher picked did not happen; what() names the file and the reason.
class FileExportError : public std::runtime_error
{
public:
    FileExportError(const QString &filePath, const QString &reason);

    QString filePath() const;
    QString reason() const;

private:
    QString m_filePath;
    QString m_reason;
};
