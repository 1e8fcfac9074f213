#pragma once

#include <QString>

#include <stdexcept>

// The one base of every failure raised by the export writers; what() is the sentence shown in the alert.
class ExportError : public std::runtime_error
{
public:
    explicit ExportError(const QString &message);

    QString message() const;
};
