#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The base of every error this library throws. what() is the sentence a researcher may be shown; details for
// the log (native codes, library texts) live in the subclasses' fields.
class TranscriptionError : public std::exception
{
public:
    explicit TranscriptionError(const QString &message);

    const char *what() const noexcept override;
    QString message() const;

private:
    QString m_message;
    QByteArray m_utf8;
};
