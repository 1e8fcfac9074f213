#include "ModelDownloadFailure.h"

#include "ModelDownloadError.h"

#include <QNetworkReply>
#include <QString>

#include <array>

namespace {

// Transport failures that mean "no usable network here", as opposed to a server that answered badly.
constexpr std::array<QNetworkReply::NetworkError, 9> unreachableNetworkErrors {
    QNetworkReply::TemporaryNetworkFailureError, // not connected
    QNetworkReply::NetworkSessionFailedError, // not connected
    QNetworkReply::RemoteHostClosedError, // connection lost
    QNetworkReply::HostNotFoundError, // cannot find host, name lookup failed
    QNetworkReply::ConnectionRefusedError, // cannot connect to host
    QNetworkReply::TimeoutError, // timed out
    QNetworkReply::UnknownNetworkError, // network unreachable at the socket layer
    QNetworkReply::BackgroundRequestNotAllowedError, // data not allowed
    QNetworkReply::SslHandshakeFailedError, // secure connection failed
};

// Phrases of system messages that say the same when an error arrives without a usable code.
constexpr std::array<const char *, 6> messageMarkers {
    "not connected to the internet",   "internet connection appears to be offline",
    "could not connect to the server", "hostname could not be found",
    "network connection was lost",     "the request timed out",
};

bool hasUnreachableCode(const ModelDownloadError &error)
{
    if (error.domain() != ModelDownloadError::Domain::Network)
        return false;
    for (const QNetworkReply::NetworkError code : unreachableNetworkErrors) {
        if (error.code() == code)
            return true;
    }
    return false;
}

bool textHasMarker(const QString &text)
{
    const QString lowered = text.toLower();
    for (const char *marker : messageMarkers) {
        if (lowered.contains(QLatin1String(marker)))
            return true;
    }
    return false;
}

} // namespace

bool ModelDownloadFailure::isNetworkUnreachable(const std::exception &error)
{
    QString text = QString::fromUtf8(error.what());
    if (const auto *download = dynamic_cast<const ModelDownloadError *>(&error)) {
        if (hasUnreachableCode(*download))
            return true;
        if (download->underlying() && isNetworkUnreachable(download->underlying()))
            return true;
        text += QLatin1Char(' ') + download->nativeDescription();
    }
    return textHasMarker(text);
}

bool ModelDownloadFailure::isNetworkUnreachable(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &exception) {
        return isNetworkUnreachable(exception);
    } catch (...) {
        return false;
    }
}
