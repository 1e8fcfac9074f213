#pragma once

#include "TranscriptionError.h"

#include <QString>

#include <exception>

// A speech model could not be fetched. The sentence is for the researcher; domain, code and the native text are
// for the log and for telling a missing network from other failures (ModelDownloadFailure).
class ModelDownloadError : public TranscriptionError
{
public:
    enum class Domain {
        Network = 1, // code: a QNetworkReply::NetworkError
        HttpStatus, // code: the HTTP status the server answered
        File, // reading a local source failed; code unused (0)
        Incomplete, // fewer or other bytes arrived than announced or expected; code unused (0)
    };

    ModelDownloadError(const QString &message, Domain domain, int code, const QString &nativeDescription,
                       std::exception_ptr underlying = {});

    Domain domain() const;
    int code() const;
    QString nativeDescription() const;
    // The error that caused this one, if any.
    std::exception_ptr underlying() const;

private:
    Domain m_domain;
    int m_code;
    QString m_nativeDescription;
    std::exception_ptr m_underlying;
};
