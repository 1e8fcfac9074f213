#pragma once

#include <QString>
#include <QStringView>

// Text that goes into the XML parts of the DOCX and XLSX writers.
class XmlText
{
public:
    XmlText() = delete;

    // Drops what XML 1.0 cannot carry at all (control characters other than tab, line feed and carriage
    // return, unpaired surrogates, U+FFFE and U+FFFF): one pasted vertical tab would otherwise make the whole
    // file unreadable.
    static QString sanitized(QStringView text);

    // sanitized(), then "&", "<" and ">" as entities; quotes, tabs and line breaks stay as they are, which is
    // enough for element content.
    static QString escaped(QStringView text);
    static void appendEscaped(QString &target, QStringView text);
};
