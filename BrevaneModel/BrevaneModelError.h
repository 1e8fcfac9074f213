#pragma once

#include <QString>

#include <exception>
#include <string>

// Base of every failure this library reports; what() is the sentence shown to the researcher.
class BrevaneModelError : public std::exception
{
public:
    explicit BrevaneModelError(const QString &message);
    const char *what() const noexcept override;
    QString message() const;

private:
    std::string m_message;
};
