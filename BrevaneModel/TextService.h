#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// The text rules many parts of the model share. "Characters" are user-perceived characters (extended grapheme
// clusters): a letter with its combining marks, a flag, an emoji sequence joined by zero-width joiners and a
// carriage return followed by a line feed each count as one. Coded ranges are counted in them, so every count and
// slice of segment text must go through here.
class TextService
{
public:
    TextService() = delete;

    static qsizetype characterCount(QStringView text);

    // The characters [start, end) of the text after clamping: start to [0, n], end to [start, n]. Never fails.
    static QString characterSlice(QStringView text, qint64 start, qint64 end);

    // Equal as Unicode text: canonically equivalent spellings (precomposed or decomposed accents) are equal.
    static bool canonicallyEqual(const QString &left, const QString &right);
    static bool canonicallyEqual(const std::optional<QString> &left, const std::optional<QString> &right);

    // Removes Unicode white space and line breaks (tab to carriage return, NEL, every space separator, line and
    // paragraph separators) from both ends; inner characters stay.
    static QString trimmed(const QString &text);
    static bool isBlank(const QString &text);

    // The user's locale, letter case ignored, accents significant. Negative, zero or positive like strcmp.
    static int localizedCaseInsensitiveCompare(const QString &left, const QString &right);
    // The order a file browser uses for names in the user's locale: case ignored, digit runs compared by value.
    // Texts that differ never compare equal: ties are broken case-sensitively, then by code point.
    static int localizedStandardCompare(const QString &left, const QString &right);

    // Case- and diacritic-insensitive form for matching typed queries, independent of the locale:
    // full case folding ("ß" matches "ss"), then every nonspacing mark is removed ("Café" matches "cafe").
    static QString folded(const QString &text);

    // Code-point order of two texts (UTF-16 unit order differs above the surrogates).
    static int codePointCompare(QStringView left, QStringView right);
};
