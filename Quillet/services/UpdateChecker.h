#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

// What one update check found.
struct UpdateCheckResult
{
    enum class Kind { upToDate, updateAvailable, failed };

    Kind kind = Kind::failed;
    // The running version (up to date, update available).
    QString current;
    // The published version, where to get it and its whole release notes (update available).
    QString latest;
    QUrl downloadURL;
    QString notes;
    // What to tell the researcher (failed).
    QString message;

    static UpdateCheckResult upToDate(const QString &current);
    static UpdateCheckResult updateAvailable(const QString &current, const QString &latest, const QUrl &downloadURL,
                                             const QString &notes);
    static UpdateCheckResult failed(const QString &message);

    bool operator==(const UpdateCheckResult &other) const = default;
};

// Tells, only when the researcher asks, whether a newer build is published: one GET of a small static JSON file
// on the product web site, compared here with the running version. Nothing is sent but the request itself, and
// nothing is downloaded or installed.
namespace UpdateChecker {

// The running version as the About window shows it; "0.0.0" when the application names none.
QString currentVersion();
// True when `candidate` is a newer dotted version than `reference`: numbers compared position by position, a
// missing position or a piece that is not a number counting as 0.
bool isVersion(const QString &candidate, const QString &reference);
// The newest version's part of release notes: everything before the first version heading ("v1.3:") that follows
// white space, trimmed.
QString latestReleaseNotes(const QString &notes);

// The product web site (a build setting) and the pages the check uses.
QUrl productSite();
QUrl versionURL();
QUrl fallbackDownloadURL();
QUrl changelogURL();
// The one message of every failed check.
QString failureMessage();

// The outcome of a manifest body received with status 200, against the running version `current`.
UpdateCheckResult resultOfManifest(const QByteArray &body, const QString &current);

// Fetches the manifest (10 s time-out, never from a cache) and calls `onDone` on `context`'s thread with the
// result; every failure arrives as a failed result. Nothing is delivered once `context` is gone.
// A silent server counts as a failure after `timeoutMilliseconds`.
void check(QObject *context, std::function<void(const UpdateCheckResult &)> onDone,
           const QUrl &manifestURL = versionURL(), int timeoutMilliseconds = 10000);

} // namespace UpdateChecker
