#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// The project packages opened lately, most recent first, and the one to reopen at the next launch. A plain
// value: it never touches the disk or the user defaults itself (only key() resolves a path); the caller supplies
// the existence test and stores toJson() under `defaultsKey`.
struct RecentProjects
{
    struct Entry
    {
        // The package path in the form key() produces; the entry's identity.
        QString path;
        QDateTime openedAt;

        friend bool operator==(const Entry &left, const Entry &right) = default;
    };

    using ExistsTest = std::function<bool(const QString &path)>;

    static constexpr qsizetype storedLimit = 10;
    static constexpr qsizetype displayLimit = 5;
    static inline const QString defaultsKey = QStringLiteral("recentProjects.v1");

    QList<Entry> entries;
    std::optional<QString> reopenPath;

    // The identity of a package location: the path with "." and ".." removed and every symbolic link resolved,
    // percent escapes decoded, no trailing slash. Two ways of naming one package give one key.
    static QString key(const QUrl &url);

    // Moves the package to the front with the given date, keeps at most storedLimit entries and makes it the
    // project to reopen.
    void recordOpened(const QUrl &url, const QDateTime &at);
    void recordClosed();
    // Compares the text exactly, without computing a key: callers pass a path taken from an entry.
    void remove(const QString &path);
    void removeAll();
    // Calls `exists` once per entry in order, then once for the reopen path when one is set.
    void prune(const ExistsTest &exists);
    // The first displayLimit entries that exist, testing every entry so a missing package never hides an
    // existing one. The list itself is not changed.
    QList<Entry> visible(const ExistsTest &exists) const;

    // {"entries":[{"path":…,"openedAt":…}],"reopenPath":…}: compact, "openedAt" in seconds since
    // 2001-01-01 00:00:00 UTC, "reopenPath" only when set.
    QByteArray toJson() const;
    // Throws ModelDataError when "entries", a "path" or an "openedAt" is missing or ill-typed.
    static RecentProjects fromJson(const QByteArray &utf8);

    friend bool operator==(const RecentProjects &left, const RecentProjects &right) = default;
};
