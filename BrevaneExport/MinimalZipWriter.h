#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Builds a single-disk ZIP archive in memory whose members are all stored uncompressed. No time stamps are
// written, so the same members in the same order always give byte-identical archives.
//
// The classic format has 16- and 32-bit fields only and no ZIP64 records are written: a member, a name or an
// offset that would not fit throws ExportError instead of writing a wrapped field.
class MinimalZipWriter
{
public:
    // Appends one member. The path is taken as given ("/" between folders, no leading "/"); repeated paths are
    // written twice. Throws ExportError when the archive would go beyond what the format can describe.
    void addFile(const QString &path, const QByteArray &data);

    // The complete archive. Does not change the writer: members added later appear in a later result.
    QByteArray finalize() const;

private:
    struct Entry
    {
        QByteArray name;
        quint16 flags = 0;
        quint32 crc = 0;
        quint32 size = 0;
        quint32 offset = 0;
    };

    static quint32 crc32(const QByteArray &data);

    QList<Entry> m_entries;
    QByteArray m_buffer;
};
