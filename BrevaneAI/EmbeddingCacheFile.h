#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class QIODevice;

// The project's store of segment vectors made by one embedding model, each tagged with a digest of the text it
// was made from, so that a later search asks the server only for new or changed segments. A disposable cache:
// losing or damaging it only costs time.
class EmbeddingCacheFile
{
public:
    struct Entry
    {
        // SHA-256 of the segment text's UTF-8 bytes, 64 lower-case hexadecimal digits.
        QString textHash;
        QList<double> vector;

        bool operator==(const Entry &other) const = default;
    };

    static QString fileName() { return QStringLiteral("embeddings-cache.json"); }

    EmbeddingCacheFile(const QString &model, const QHash<QString, Entry> &entries);

    QString model() const { return m_model; }
    // Keyed by the segment id in upper-case 8-4-4-4-12 form.
    QHash<QString, Entry> entries() const { return m_entries; }

    // Nothing when the document is not JSON, lacks a required member or holds a value of the wrong kind.
    static std::optional<EmbeddingCacheFile> decode(QIODevice &device);
    static std::optional<EmbeddingCacheFile> read(const QString &filePath);
    // The entries a search for `model` may reuse: empty when the file is missing, unreadable, damaged or
    // was made by another model (a change of model discards every vector).
    static QHash<QString, Entry> loadEntries(const QString &filePath, const QString &model);

    // Compact JSON, entries in key order. False when a vector holds a number JSON cannot write (not-a-number,
    // infinity) or the device fails.
    bool encode(QIODevice &device) const;
    // Replaces the file atomically, so a reader sees the whole old file or the whole new one; false on failure,
    // which leaves the old file as it was.
    bool write(const QString &filePath) const;

    bool operator==(const EmbeddingCacheFile &other) const = default;

private:
    QString m_model;
    QHash<QString, Entry> m_entries;
};
