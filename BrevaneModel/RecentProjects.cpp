/*
 * Maintains a short list of project paths plus a separate path to reopen, and converts both to
 * JSON and back. An opened URL goes through key() first, so opening the same package again
 * replaces its earlier entry; later comparisons use the stored text. The reopen path is held apart
 * from the list, so whatever drops a path has to handle both.
 */
#include "RecentProjects.h"

#include "JsonReader.h"
#include "JsonWriter.h"
#include "StoredForm.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// Resolves the links of the longest existing leading part of the path and keeps the rest as written, so a
// package that was moved away still gets a stable key.
QString resolvedPath(const QString &cleanPath)
{
    QString existing = cleanPath;
    QString rest;
    while (!existing.isEmpty()) {
        const QFileInfo info(existing);
        // exists() is false for a link whose target is gone, hence the extra test. Such a link has
        // no canonical path, so the walk goes on to its parent.
        if (info.exists() || info.isSymLink()) {
            const QString canonical = info.canonicalFilePath();
            if (!canonical.isEmpty())
                return rest.isEmpty() ? canonical : QDir::cleanPath(canonical + u'/' + rest);
        }
        const qsizetype slash = existing.lastIndexOf(u'/');
        // Reaching the root or a path without a slash means no leading part could be resolved, and
        // the clean path is returned as it came.
        if (slash <= 0)
            break;
        // The rest grows from the back. If only /a exists and links to /x, then /a/b/c gives "c",
        // then "b/c", and the result is /x/b/c.
        rest = rest.isEmpty() ? existing.mid(slash + 1) : existing.mid(slash + 1) + u'/' + rest;
        existing = existing.left(slash);
    }
    return cleanPath;
}

} // namespace

QString RecentProjects::key(const QUrl &url)
{
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.path(QUrl::FullyDecoded);
    return resolvedPath(QDir::cleanPath(path));
}

void RecentProjects::recordOpened(const QUrl &url, const QDateTime &at)
{
    const QString path = key(url);
    // Removing before prepending keeps one entry per path. When ten are stored, a new path makes
    // eleven and the last, least recently opened one is cut off.
    entries.removeIf([&](const Entry &entry) { return entry.path == path; });
    entries.prepend(Entry { path, at });
    if (entries.size() > storedLimit)
        entries.resize(storedLimit);
    reopenPath = path;
}

void RecentProjects::recordClosed()
{
    // The entry stays in the list; only the automatic reopening is withdrawn.
    reopenPath.reset();
}

void RecentProjects::remove(const QString &path)
{
    entries.removeIf([&](const Entry &entry) { return entry.path == path; });
    if (reopenPath == path)
        reopenPath.reset();
}

void RecentProjects::removeAll()
{
    entries.clear();
    reopenPath.reset();
}

void RecentProjects::prune(const ExistsTest &exists)
{
    QList<Entry> kept;
    for (const Entry &entry : std::as_const(entries)) {
        if (exists(entry.path))
            kept.append(entry);
    }
    entries = kept;
    // Tested on its own because the reopen path need not occur among the entries.
    if (reopenPath && !exists(*reopenPath))
        reopenPath.reset();
}

QList<RecentProjects::Entry> RecentProjects::visible(const ExistsTest &exists) const
{
    QList<Entry> shown;
    for (const Entry &entry : entries) {
        // exists() stands first so that it still runs for the entries after the display limit is
        // reached.
        if (exists(entry.path) && shown.size() < displayLimit)
            shown.append(entry);
    }
    return shown;
}

QByteArray RecentProjects::toJson() const
{
    JsonWriter writer;
    writer.beginObject();
    writer.key(QStringLiteral("entries"));
    writer.beginArray();
    for (const Entry &entry : entries) {
        writer.beginObject();
        writer.key(QStringLiteral("path"));
        writer.value(entry.path);
        writer.key(QStringLiteral("openedAt"));
        writer.value(StoredForm::referenceDateSeconds(entry.openedAt));
        writer.endObject();
    }
    writer.endArray();
    if (reopenPath) {
        writer.key(QStringLiteral("reopenPath"));
        writer.value(*reopenPath);
    }
    writer.endObject();
    return writer.toUtf8();
}

RecentProjects RecentProjects::fromJson(const QByteArray &utf8)
{
    const JsonReader reader(JsonReader::parse(utf8));
    RecentProjects recent;
    const QJsonArray array = reader.array(QStringLiteral("entries"));
    for (qsizetype index = 0; index < array.size(); ++index) {
        const JsonReader entry(array.at(index), QStringLiteral("entries[%1]").arg(index));
        // Entries are taken in stored order without merging or cutting; a list longer than
        // storedLimit shrinks at the next recordOpened().
        recent.entries.append(Entry { entry.string(QStringLiteral("path")),
                                      StoredForm::fromReferenceDateSeconds(entry.number(QStringLiteral("openedAt"))) });
    }
    recent.reopenPath = reader.optionalString(QStringLiteral("reopenPath"));
    return recent;
}
