#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

// What a reader sees in a DOCX written by the export library: the members of the stored archive and the
// paragraphs of word/document.xml with their runs, read with Qt's XML stream reader.
namespace DocxContent {

struct Run
{
    QString text;
    int halfPoints = 0; // 0: the document default
    bool bold = false;
    bool italic = false;
    QString color; // empty: the default colour
};

struct Paragraph
{
    int leftIndentTwips = 0;
    bool rightToLeft = false; // w:bidi
    QList<Run> runs;
    QString text() const;
};

// Members of a stored (uncompressed) ZIP archive by name, read by walking the local headers.
QMap<QString, QByteArray> storedMembers(const QByteArray &archive);

QList<Paragraph> paragraphs(const QByteArray &docx);

// The text of all paragraphs joined by line feeds, for quick comparisons.
QString plainText(const QList<Paragraph> &paragraphs);

} // namespace DocxContent
