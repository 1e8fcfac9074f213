/*
 * Asks a web address for a small JSON manifest and turns the answer into one of three results: up
 * to date, update available or failed. check() sends the request and returns at once; when the
 * reply finishes, the body goes through resultOfManifest(), which validates it, compares versions
 * with isVersion() and settles the download address. The result starts as a failure and is
 * replaced only after an error-free answer with status 200. The site's page addresses are built on
 * productSite(), and the functions share no state that changes.
 */
#include "UpdateChecker.h"

#include "QuilletVersion.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>

#include <limits>

UpdateCheckResult UpdateCheckResult::upToDate(const QString &current)
{
    UpdateCheckResult result;
    result.kind = Kind::upToDate;
    result.current = current;
    return result;
}

UpdateCheckResult UpdateCheckResult::updateAvailable(const QString &current, const QString &latest,
                                                     const QUrl &downloadURL, const QString &notes)
{
    UpdateCheckResult result;
    result.kind = Kind::updateAvailable;
    result.current = current;
    result.latest = latest;
    result.downloadURL = downloadURL;
    result.notes = notes;
    return result;
}

UpdateCheckResult UpdateCheckResult::failed(const QString &message)
{
    UpdateCheckResult result;
    // No version is filled in, so `current` stays empty in a failed result.
    result.kind = Kind::failed;
    result.message = message;
    return result;
}

namespace {

// A piece of a dotted version: an optionally signed decimal number within 64 bits, else 0.
qint64 versionNumber(const QString &piece)
{
    // The whole piece has to match, so a suffix costs the number: "1.3-beta" reads as 1, 0 and
    // ranks below "1.1".
    static const QRegularExpression signedDecimal(QStringLiteral("^[+-]?[0-9]+$"));
    if (!signedDecimal.match(piece).hasMatch())
        return 0;
    bool isNumber = false;
    const qint64 value = piece.toLongLong(&isNumber);
    return isNumber ? value : 0;
}

QList<qint64> versionNumbers(const QString &version)
{
    QList<qint64> numbers;
    // Empty pieces vanish instead of counting as 0: "1..2" gives 1, 2, and an empty string gives
    // an empty list.
    for (const QString &piece : version.split(QLatin1Char('.'), Qt::SkipEmptyParts))
        numbers.append(versionNumber(piece));
    return numbers;
}

// Only an absolute https address with a host is opened in the browser: a manifest could otherwise hand the
// desktop a file path, a script scheme or a local program's handler.
bool isSafeDownloadAddress(const QUrl &url)
{
    return url.isValid() && !url.isRelative() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

QUrl onProductSite(const QString &pathAndFragment)
{
    // Plain text joining keeps a path that the site address may have; the argument has to bring
    // its own leading slash.
    return QUrl(UpdateChecker::productSite().toString() + pathAndFragment);
}

} // namespace

QString UpdateChecker::currentVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("0.0.0") : version;
}

bool UpdateChecker::isVersion(const QString &candidate, const QString &reference)
{
    const QList<qint64> left = versionNumbers(candidate);
    const QList<qint64> right = versionNumbers(reference);
    // Runs to the longer list, the shorter one padded with zeros. "1.10" against "1.9" is decided
    // at the second position, 10 over 9, where a text comparison would say the opposite; "2" and
    // "2.0" tie, and a tie is not newer.
    for (qsizetype position = 0; position < std::max(left.size(), right.size()); ++position) {
        const qint64 a = position < left.size() ? left[position] : 0;
        const qint64 b = position < right.size() ? right[position] : 0;
        if (a != b)
            return a > b;
    }
    return false;
}

QString UpdateChecker::latestReleaseNotes(const QString &notes)
{
    // White space as the heading's opener: space, tab, line feed, carriage return, form feed and the rest.
    static const QRegularExpression heading(QStringLiteral("\\sv\\d+\\.\\d+(\\.\\d+)?:"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    // Trimmed before the search, so a heading that opens the notes has no white space before it
    // and is not taken for the next version's. "v1.4: Faster. v1.3: Fixes" gives "v1.4: Faster."
    const QString trimmed = notes.trimmed();
    const QRegularExpressionMatch match = heading.match(trimmed);
    if (match.hasMatch() && match.capturedStart() > 0)
        return trimmed.left(match.capturedStart()).trimmed();
    return trimmed;
}

QUrl UpdateChecker::productSite()
{
    QString site = QStringLiteral(QUILLET_PRODUCT_SITE);
    // Drops every trailing slash, since callers append paths that begin with one.
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    return QUrl(site);
}

QUrl UpdateChecker::versionURL()
{
    return onProductSite(QStringLiteral("/version.json"));
}

QUrl UpdateChecker::fallbackDownloadURL()
{
    return onProductSite(QStringLiteral("/beta"));
}

QUrl UpdateChecker::changelogURL()
{
    return onProductSite(QStringLiteral("/changelog"));
}

QString UpdateChecker::failureMessage()
{
    return QCoreApplication::translate("UpdateChecker",
                                       "Couldn't reach the update server. Check your connection and "
                                       "try again, or visit %1 directly.")
        .arg(productSite().host());
}

UpdateCheckResult UpdateChecker::resultOfManifest(const QByteArray &body, const QString &current)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return UpdateCheckResult::failed(failureMessage());
    const QJsonObject manifest = document.object();
    const QJsonValue version = manifest.value(QStringLiteral("version"));
    const QJsonValue download = manifest.value(QStringLiteral("download"));
    const QJsonValue notes = manifest.value(QStringLiteral("notes"));
    // Everything is checked before the versions are compared, so a manifest without a download
    // address fails even when it offers nothing new. A version written as a JSON number fails too;
    // only the notes may be absent or null.
    if (!version.isString() || !download.isString() || !(notes.isUndefined() || notes.isNull() || notes.isString()))
        return UpdateCheckResult::failed(failureMessage());
    if (!isVersion(version.toString(), current))
        return UpdateCheckResult::upToDate(current);
    // Strict parsing leaves a malformed address invalid instead of repairing it, which sends it to
    // the fallback page below.
    QUrl address(download.toString(), QUrl::StrictMode);
    if (!isSafeDownloadAddress(address))
        address = fallbackDownloadURL();
    return UpdateCheckResult::updateAvailable(current, version.toString(), address, notes.toString());
}

void UpdateChecker::check(QObject *context, std::function<void(const UpdateCheckResult &)> onDone,
                          const QUrl &manifestURL, int timeoutMilliseconds)
{
    // One client per check: a check is rare, and the client goes with its reply.
    auto *client = new QNetworkAccessManager();
    QNetworkRequest request(manifestURL);
    // A cached manifest could hide a version published since.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // A transfer that times out is aborted and still emits finished, so it ends in the same
    // handler as a failure.
    request.setTransferTimeout(timeoutMilliseconds);
    QNetworkReply *reply = client->get(request);
    QPointer<QObject> guard(context);
    // The client, not `context`, is the receiver: the handler then runs even after `context` is
    // gone, and the reply and the client are still released.
    QObject::connect(reply, &QNetworkReply::finished, client, [client, reply, guard, onDone = std::move(onDone)] {
        UpdateCheckResult result = UpdateCheckResult::failed(failureMessage());
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // The status is absent when no HTTP answer came. Other success codes, such as 204, count
        // as failures.
        if (reply->error() == QNetworkReply::NoError && status.isValid() && status.toInt() == 200)
            result = resultOfManifest(reply->readAll(), currentVersion());
        // Deletion waits for the event loop because this code runs inside the reply's own signal.
        reply->deleteLater();
        client->deleteLater();
        if (guard)
            onDone(result);
    });
}
