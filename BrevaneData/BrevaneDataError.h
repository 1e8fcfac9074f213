#pragma once

#include <QString>

#include <stdexcept>

// The base of every error the store throws. what() is the sentence a screen shows in its alert; errors that
// have no sentence of their own show genericMessage().
class BrevaneDataError : public std::runtime_error
{
public:
    explicit BrevaneDataError(const QString &message);

    QString message() const;

    // The one wording for an error that carries no text of its own.
    static QString genericMessage();
};
