/*
 * Builds the CSV text in one growing string. The constructor or withHeaderFields() supplies the
 * header, and each addRecord() then adds a line; both record forms pass their values through
 * appendField(), which applies the same quoting rule as field().
 */
#include "CsvDocument.h"

namespace {

bool needsQuoting(QStringView value)
{
    for (const QChar character : value) {
        const char16_t unit = character.unicode();
        if (unit == u',' || unit == u'"' || unit == u'\n' || unit == u'\r') {
            return true;
        }
    }
    return false;
}

} // namespace

CsvDocument::CsvDocument(const QString &headerLine)
    : m_text(headerLine)
{ }

CsvDocument CsvDocument::withHeaderFields(const QStringList &fields)
{
    // Starts from an empty header and appends the fields without a line break, so they become the
    // first line.
    CsvDocument document { QString() };
    document.appendFields(fields);
    return document;
}

// For example, the value a "b", c becomes "a ""b"", c" with the outer quotes included.
QString CsvDocument::field(QStringView value)
{
    if (!needsQuoting(value)) {
        return value.toString();
    }
    QString quoted;
    quoted.reserve(value.size() + 8);
    quoted.append(u'"');
    for (const QChar character : value) {
        if (character == u'"') {
            quoted.append(u'"');
        }
        quoted.append(character);
    }
    quoted.append(u'"');
    return quoted;
}

// Writes straight into the document text, which spares the temporary string that field() would
// build.
void CsvDocument::appendField(QStringView value)
{
    if (!needsQuoting(value)) {
        m_text.append(value);
        return;
    }
    m_text.append(u'"');
    for (const QChar character : value) {
        if (character == u'"') {
            m_text.append(u'"');
        }
        m_text.append(character);
    }
    m_text.append(u'"');
}

void CsvDocument::addRecord(std::initializer_list<QStringView> fields)
{
    // The break goes before the record rather than after it, which is why the text never ends in
    // one.
    m_text.append(u"\r\n");
    bool first = true;
    for (const QStringView value : fields) {
        if (!first) {
            m_text.append(u',');
        }
        first = false;
        appendField(value);
    }
}

void CsvDocument::addRecord(const QStringList &fields)
{
    m_text.append(u"\r\n");
    appendFields(fields);
}

void CsvDocument::appendFields(const QStringList &fields)
{
    for (qsizetype index = 0; index < fields.size(); ++index) {
        if (index > 0) {
            m_text.append(u',');
        }
        appendField(fields.at(index));
    }
}

const QString &CsvDocument::text() const
{
    return m_text;
}
