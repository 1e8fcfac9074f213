/*
 * Checks which errors count as "the network cannot be reached". Each table row builds an error,
 * passes it to ModelDownloadFailure::isNetworkUnreachable and states the expected verdict. The
 * rows cover three sources of a verdict: the error's domain and code, the exception nested inside
 * it, and phrases in its texts. One loop at the end runs the whole table.
 */
#include <BrevaneTranscription/ModelDownloadError.h>
#include <BrevaneTranscription/ModelDownloadFailure.h>
#include <BrevaneTranscription/TranscriptionError.h>

#include <QNetworkReply>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The fixed message and native text do not count as offline phrases: the "content not found" row
// uses the same texts and expects false. The verdict in these rows therefore comes from the code
// or from the underlying error, which is empty unless a row passes one.
ModelDownloadError networkError(QNetworkReply::NetworkError code, std::exception_ptr underlying = {})
{
    return ModelDownloadError(QStringLiteral("The speech model could not be downloaded."),
                              ModelDownloadError::Domain::Network, int(code), QStringLiteral("native"), underlying);
}

struct UnreachableCase
{
    const char *name;
    // A callable rather than a stored error, because the rows pass different argument types:
    // ModelDownloadError, std::runtime_error, TranscriptionError and a null std::exception_ptr.
    std::function<bool()> classify;
    bool expected;
};

TEST(ModelDownloadFailureTest, ClassifiesUnreachableNetworks)
{
    const std::vector<UnreachableCase> cases {
        { "host not found",
          [] { return ModelDownloadFailure::isNetworkUnreachable(networkError(QNetworkReply::HostNotFoundError)); },
          true },
        { "connection refused",
          [] {
              return ModelDownloadFailure::isNetworkUnreachable(networkError(QNetworkReply::ConnectionRefusedError));
          },
          true },
        { "connection lost",
          [] { return ModelDownloadFailure::isNetworkUnreachable(networkError(QNetworkReply::RemoteHostClosedError)); },
          true },
        { "timed out",
          [] { return ModelDownloadFailure::isNetworkUnreachable(networkError(QNetworkReply::TimeoutError)); }, true },
        { "tls failed",
          [] {
              return ModelDownloadFailure::isNetworkUnreachable(networkError(QNetworkReply::SslHandshakeFailedError));
          },
          true },
        // A server that answered, even badly, was reachable.
        { "content not found",
          [] { return ModelDownloadFailure::isNetworkUnreachable(networkError(QNetworkReply::ContentNotFoundError)); },
          false },
        { "http 502",
          [] {
              return ModelDownloadFailure::isNetworkUnreachable(
                  ModelDownloadError(QStringLiteral("The speech model could not be downloaded."),
                                     ModelDownloadError::Domain::HttpStatus, 502, QStringLiteral("bad gateway")));
          },
          false },
        // The same code in another domain is not a network code.
        { "http status equal to a network code",
          [] {
              // The first row shows this number means unreachable in the Network domain, so a true
              // here would mean the domain was ignored.
              return ModelDownloadFailure::isNetworkUnreachable(
                  ModelDownloadError(QStringLiteral("failed"), ModelDownloadError::Domain::HttpStatus,
                                     int(QNetworkReply::HostNotFoundError), {}));
          },
          false },
        { "underlying unreachable",
          [] {
              // The outer ContentNotFoundError alone gives false, as a row above shows, so the
              // true result has to come from looking into the nested exception.
              const auto inner = std::make_exception_ptr(networkError(QNetworkReply::HostNotFoundError));
              return ModelDownloadFailure::isNetworkUnreachable(
                  networkError(QNetworkReply::ContentNotFoundError, inner));
          },
          true },
        { "underlying reachable",
          [] {
              // Having an underlying error is not enough: neither layer here is an unreachable
              // code.
              const auto inner = std::make_exception_ptr(networkError(QNetworkReply::ContentNotFoundError));
              return ModelDownloadFailure::isNetworkUnreachable(networkError(QNetworkReply::ProtocolFailure, inner));
          },
          false },
        // Phrases are matched in any letter case, in the message and in the native text.
        { "phrase in message",
          [] {
              // A plain std::runtime_error has no domain or code, so only its what() text can
              // decide.
              return ModelDownloadFailure::isNetworkUnreachable(
                  std::runtime_error("The Internet Connection Appears To Be Offline."));
          },
          true },
        { "phrase in native text",
          [] {
              // The File domain, code 0 and the message "failed" give no hint, which leaves the
              // native text to decide.
              return ModelDownloadFailure::isNetworkUnreachable(
                  ModelDownloadError(QStringLiteral("failed"), ModelDownloadError::Domain::File, 0,
                                     QStringLiteral("The request timed out.")));
          },
          true },
        { "unrelated error",
          [] { return ModelDownloadFailure::isNetworkUnreachable(TranscriptionError(QStringLiteral("Disk full."))); },
          false },
        { "no error", [] { return ModelDownloadFailure::isNetworkUnreachable(std::exception_ptr()); }, false },
    };
    // EXPECT_EQ lets the remaining rows run after a mismatch, and the name tells which row it was.
    for (const UnreachableCase &row : cases)
        EXPECT_EQ(row.classify(), row.expected) << row.name;
}

} // namespace
