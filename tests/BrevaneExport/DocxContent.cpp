/*
 * Parses a DOCX back into plain values so that tests can compare what was written. The data path
 * runs from the archive bytes through storedMembers to word/document.xml, then through one forward
 * pass of the XML reader into paragraphs and runs, which plainText can flatten.
 */
#include "DocxContent.h"

#include <QXmlStreamReader>

namespace DocxContent {

namespace {

// Folds the bytes from the highest offset down, so 50 4B 03 04 gives 0x04034B50. The caller must
// keep offset + size inside the array.
quint32 readLittleEndian(const QByteArray &bytes, qsizetype offset, int size)
{
    quint32 value = 0;
    for (int index = size - 1; index >= 0; --index) {
        value = value << 8 | quint8(bytes[offset + index]);
    }
    return value;
}

} // namespace

QString Paragraph::text() const
{
    QString joined;
    for (const Run &run : runs) {
        joined += run.text;
    }
    return joined;
}

// The walk ends at the first signature that is not a local header, normally the central directory.
// Data is taken to follow the name directly, so the headers must carry no extra field. With
// duplicate names the later member wins.
QMap<QString, QByteArray> storedMembers(const QByteArray &archive)
{
    QMap<QString, QByteArray> members;
    qsizetype offset = 0;
    while (offset + 30 <= archive.size() && readLittleEndian(archive, offset, 4) == 0x04034B50u) {
        const quint32 size = readLittleEndian(archive, offset + 18, 4);
        const quint32 nameLength = readLittleEndian(archive, offset + 26, 2);
        const QString name = QString::fromUtf8(archive.mid(offset + 30, nameLength));
        members.insert(name, archive.mid(offset + 30 + nameLength, size));
        offset += 30 + nameLength + size;
    }
    return members;
}

QList<Paragraph> paragraphs(const QByteArray &docx)
{
    QList<Paragraph> result;
    QXmlStreamReader reader(storedMembers(docx).value(QStringLiteral("word/document.xml")));
    Run run;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const QStringView name = reader.name();
            const QXmlStreamAttributes attributes = reader.attributes();
            const QString value = attributes.value(QStringLiteral("w:val")).toString();
            if (name == u"p") {
                result.append(Paragraph {});
            } else if (name == u"ind") {
                result.last().leftIndentTwips = attributes.value(QStringLiteral("w:left")).toInt();
            } else if (name == u"bidi") {
                result.last().rightToLeft = true;
            } else if (name == u"r") {
                // Starting afresh here drops formatting read from earlier runs or from paragraph
                // properties; the run is stored only at its end tag.
                run = Run {};
            } else if (name == u"b") {
                run.bold = true;
            } else if (name == u"i") {
                run.italic = true;
            } else if (name == u"sz") {
                run.halfPoints = value.toInt();
            } else if (name == u"color") {
                run.color = value;
            } else if (name == u"t") {
                // readElementText also consumes the closing tag of the text element.
                run.text += reader.readElementText();
            } else if (name == u"tab") {
                run.text += u'\t';
            } else if (name == u"br") {
                run.text += QChar(0x2028);
            }
        } else if (reader.isEndElement() && reader.name() == u"r") {
            result.last().runs.append(run);
        }
    }
    return result;
}

QString plainText(const QList<Paragraph> &paragraphs)
{
    QStringList lines;
    for (const Paragraph &paragraph : paragraphs) {
        lines << paragraph.text();
    }
    return lines.join(u'\n');
}

} // namespace DocxContent
