#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <initializer_list>

// Assembles the CSV text every CSV export shares: a fixed header line, then one line per record, lines
// separated by CR LF and no line ending after the last line (so a document without records is the header).
class CsvDocument
{
public:
    // The header line is written as given: the fixed headers of the writers need no quoting.
    explicit CsvDocument(const QString &headerLine);
    // A header whose fields are data (recording or speaker names), so each goes through the field rule.
    static CsvDocument withHeaderFields(const QStringList &fields);

    // Quotes a field only when it holds a comma, a double quote, a line feed or a carriage return; inner double
    // quotes are doubled. Anything else, surrounding spaces included, is written unchanged.
    static QString field(QStringView value);

    void addRecord(std::initializer_list<QStringView> fields);
    void addRecord(const QStringList &fields);

    const QString &text() const;

private:
    void appendField(QStringView value);
    void appendFields(const QStringList &fields);

    QString m_text;
};
