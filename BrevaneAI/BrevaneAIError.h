#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// Base of every error this library throws; what() is the sentence shown to the researcher.
class BrevaneAIError : public std::exception
{
public:
    explicit BrevaneAIError(const QString &message);

    const char *what() const noexcept override;
    QString message() const { return m_message; }

private:
    QString m_message;
    QByteArray m_utf8Message;
};
