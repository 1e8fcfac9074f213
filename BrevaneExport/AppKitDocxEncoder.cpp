#include "AppKitDocxEncoder.h"

#include "MinimalZipWriter.h"
#include "XmlText.h"

#include <algorithm>
#include <cmath>

namespace {

const char contentTypesXml[]
    = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
      "  <Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n"
      "  <Default Extension=\"xml\" ContentType=\"application/xml\"/>\n"
      "  <Override PartName=\"/word/document.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>\n"
      "  <Override PartName=\"/word/styles.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>\n"
      "</Types>";

const char packageRelationshipsXml[]
    = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
      "  <Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
      "Target=\"word/document.xml\"/>\n"
      "</Relationships>";

const char documentRelationshipsXml[]
    = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
      "  <Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>\n"
      "</Relationships>";

// Unstyled runs take this default: a sans-serif 12-point face, paragraphs without extra spacing so that a
// line feed reads as a line break and blank lines come from empty paragraphs.
const char stylesXml[]
    = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">\n"
      "  <w:docDefaults>\n"
      "    <w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:eastAsia=\"Arial\" w:cs=\"Arial\"/>"
      "<w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/></w:rPr></w:rPrDefault>\n"
      "    <w:pPrDefault><w:pPr><w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/></w:pPr></w:pPrDefault>\n"
      "  </w:docDefaults>\n"
      "  <w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>\n"
      "</w:styles>";

const char documentOpening[]
    = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
const char documentClosing[] = "</w:body></w:document>";

QByteArray runPropertiesXml(const TextAttributes &attributes)
{
    QByteArray properties;
    if (attributes.bold) {
        properties += "<w:b/><w:bCs/>";
    }
    if (attributes.italic) {
        properties += "<w:i/><w:iCs/>";
    }
    if (attributes.greyLevel && std::isfinite(*attributes.greyLevel)) {
        const double level = std::clamp(*attributes.greyLevel, 0.0, 1.0);
        const QByteArray hex = QByteArray::number(int(std::lround(level * 255.0)), 16).rightJustified(2, '0').toUpper();
        properties += "<w:color w:val=\"" + hex + hex + hex + "\"/>";
    }
    if (attributes.pointSize && std::isfinite(*attributes.pointSize)) {
        // Sizes are in half points; a nonsensical size falls back to the smallest and largest Word accepts.
        const double halfPoints = std::clamp(*attributes.pointSize * 2.0, 2.0, 3276.0);
        const QByteArray value = QByteArray::number(std::lround(halfPoints));
        properties += "<w:sz w:val=\"" + value + "\"/><w:szCs w:val=\"" + value + "\"/>";
    }
    if (properties.isEmpty()) {
        return {};
    }
    return "<w:rPr>" + properties + "</w:rPr>";
}

QByteArray paragraphPropertiesXml(const TextAttributes &attributes, bool rightToLeft)
{
    QByteArray properties;
    // The schema orders w:bidi before w:ind.
    if (rightToLeft) {
        properties += "<w:bidi/>";
    }
    if (attributes.indentPoints && std::isfinite(*attributes.indentPoints)) {
        // Head indent and first-line head indent are equal, so the whole paragraph moves in: a left indent with
        // no first-line offset. Twentieths of a point.
        const double twips = std::clamp(*attributes.indentPoints * 20.0, 0.0, 31680.0);
        properties += "<w:ind w:left=\"" + QByteArray::number(std::lround(twips)) + "\"/>";
    }
    if (properties.isEmpty()) {
        return {};
    }
    return "<w:pPr>" + properties + "</w:pPr>";
}

// The paragraph direction of the Unicode bidirectional algorithm: that of the first strong character (letters
// of Arabic and Hebrew are right to left, Latin ones left to right); nothing while only neutral characters
// (digits, punctuation, spaces) have been seen.
std::optional<bool> firstStrongIsRightToLeft(QStringView text)
{
    for (const char32_t codePoint : text.toUcs4()) {
        switch (QChar::direction(codePoint)) {
        case QChar::DirL:
            return false;
        case QChar::DirR:
        case QChar::DirAL:
            return true;
        default:
            break;
        }
    }
    return std::nullopt;
}

// Writes word/document.xml as UTF-8, collecting the paragraphs while the runs are walked character by character.
class DocumentBody
{
public:
    explicit DocumentBody(qsizetype expectedCharacters)
    {
        m_body.reserve(expectedCharacters * 2 + 4096);
        m_body += documentOpening;
    }

    void addText(QStringView text, const TextAttributes &attributes)
    {
        if (text.isEmpty()) {
            return;
        }
        startParagraphIfNeeded(attributes);
        if (!m_rightToLeft) {
            m_rightToLeft = firstStrongIsRightToLeft(text);
        }
        if (!m_lastRunAttributes || !(*m_lastRunAttributes == attributes)) {
            m_lastRunAttributes = attributes;
            m_lastRunProperties = runPropertiesXml(attributes);
        }
        m_paragraph += "<w:r>";
        m_paragraph += m_lastRunProperties;
        qsizetype pieceStart = 0;
        for (qsizetype index = 0; index <= text.size(); ++index) {
            const bool atEnd = index == text.size();
            const char16_t unit = atEnd ? 0 : text[index].unicode();
            if (!atEnd && unit != u'\t' && unit != 0x2028) {
                continue;
            }
            m_scratch.resize(0);
            XmlText::appendEscaped(m_scratch, text.sliced(pieceStart, index - pieceStart));
            if (!m_scratch.isEmpty()) {
                m_paragraph += "<w:t xml:space=\"preserve\">";
                m_paragraph += m_scratch.toUtf8();
                m_paragraph += "</w:t>";
            }
            if (!atEnd) {
                m_paragraph += unit == u'\t' ? "<w:tab/>" : "<w:br/>";
            }
            pieceStart = index + 1;
        }
        m_paragraph += "</w:r>";
    }

    void endParagraph(const TextAttributes &attributes)
    {
        startParagraphIfNeeded(attributes);
        m_body += "<w:p>";
        // Right-to-left text in a left-to-right paragraph is laid out backwards by LibreOffice and Word alike.
        m_body += paragraphPropertiesXml(m_paragraphAttributes, m_rightToLeft.value_or(false));
        m_body += m_paragraph;
        m_body += "</w:p>";
        m_paragraph.resize(0);
        m_paragraphStarted = false;
        m_rightToLeft.reset();
        ++m_paragraphCount;
    }

    QByteArray finish()
    {
        if (m_paragraphStarted) {
            endParagraph({});
        }
        if (m_paragraphCount == 0) {
            m_body += "<w:p/>"; // a body needs at least one paragraph for some readers
        }
        m_body += documentClosing;
        return std::move(m_body);
    }

private:
    void startParagraphIfNeeded(const TextAttributes &attributes)
    {
        if (!m_paragraphStarted) {
            // A paragraph takes its indent from its first character, as a word processor does.
            m_paragraphAttributes = attributes;
            m_paragraphStarted = true;
        }
    }

    QByteArray m_body;
    QByteArray m_paragraph;
    TextAttributes m_paragraphAttributes;
    std::optional<bool> m_rightToLeft;
    std::optional<TextAttributes> m_lastRunAttributes;
    QByteArray m_lastRunProperties;
    QString m_scratch;
    bool m_paragraphStarted = false;
    int m_paragraphCount = 0;
};

bool isParagraphBreak(char16_t unit)
{
    return unit == u'\n' || unit == u'\r' || unit == 0x2029;
}

} // namespace

QByteArray AppKitDocxEncoder::encode(const StyledDocument &document)
{
    qsizetype characters = 0;
    for (const StyledRun &run : document.runs()) {
        characters += run.text.size();
    }
    DocumentBody body(characters);
    bool previousWasCarriageReturn = false;
    for (const StyledRun &run : document.runs()) {
        const QStringView text = run.text;
        qsizetype pieceStart = 0;
        for (qsizetype index = 0; index < text.size(); ++index) {
            const char16_t unit = text[index].unicode();
            if (!isParagraphBreak(unit)) {
                previousWasCarriageReturn = false;
                continue;
            }
            body.addText(text.sliced(pieceStart, index - pieceStart), run.attributes);
            pieceStart = index + 1;
            // CR LF is one break, also when a run ends between the two.
            const bool secondHalfOfPair = unit == u'\n' && previousWasCarriageReturn;
            previousWasCarriageReturn = unit == u'\r';
            if (!secondHalfOfPair) {
                body.endParagraph(run.attributes);
            }
        }
        body.addText(text.sliced(pieceStart), run.attributes);
    }

    QByteArray documentXml = body.finish();

    MinimalZipWriter writer;
    writer.addFile(QStringLiteral("[Content_Types].xml"), QByteArray(contentTypesXml));
    writer.addFile(QStringLiteral("_rels/.rels"), QByteArray(packageRelationshipsXml));
    writer.addFile(QStringLiteral("word/document.xml"), documentXml);
    documentXml.clear(); // the archive holds its own copy
    writer.addFile(QStringLiteral("word/_rels/document.xml.rels"), QByteArray(documentRelationshipsXml));
    writer.addFile(QStringLiteral("word/styles.xml"), QByteArray(stylesXml));
    return writer.finalize();
}
