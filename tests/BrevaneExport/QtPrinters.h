/*
 * Prints Qt strings, string lists and byte arrays in GoogleTest messages, with text quoted so that
 * spaces and empty strings show.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable failure messages for Qt's text types (found by argument-dependent lookup).
inline void PrintTo(const QString &text, std::ostream *stream)
{
    *stream << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList &list, std::ostream *stream)
{
    *stream << '[';
    for (qsizetype index = 0; index < list.size(); ++index) {
        *stream << (index ? ", \"" : "\"") << list.at(index).toStdString() << '"';
    }
    *stream << ']';
}

// Bytes 0x50 0x4b print as 50 4b, so binary data stays readable.
inline void PrintTo(const QByteArray &bytes, std::ostream *stream)
{
    *stream << bytes.toHex(' ').toStdString();
}
