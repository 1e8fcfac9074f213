#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <utility>

// The one place that knows where user-perceived characters (extended grapheme clusters) begin and end. Coded
// ranges, split offsets and prompt limits count these characters; text cursors, layouts and QString count UTF-16
// units. Every conversion between the two goes through here: a letter with its combining marks, a flag, an
// emoji sequence joined by zero-width joiners and a carriage return followed by a line feed are one character.
//
// A GraphemeText finds the boundaries once, so mapping many positions of the same text is cheap. The static
// functions answer one question about a text without keeping anything.
class GraphemeText
{
public:
    explicit GraphemeText(const QString &text);

    const QString &text() const { return m_text; }
    // Characters in the text.
    qsizetype length() const { return m_isSimple ? m_text.size() : m_boundaries.size() - 1; }

    // The UTF-16 position at which character `index` starts; `length()` gives the end of the text. The index is
    // clamped to [0, length()].
    qsizetype utf16Position(qsizetype index) const;
    // The character that holds the UTF-16 position: a position inside a character (between a letter and its
    // accent, between the halves of a surrogate pair) belongs to that character. Positions at or past the end
    // give length(), negative ones 0.
    qsizetype characterAt(qsizetype utf16Position) const;
    // The character boundary at or after the position: where a cursor inside a character may rest when it moves
    // forward (characterAt is the one before).
    qsizetype characterBoundaryAfter(qsizetype utf16Position) const;
    // The UTF-16 range [first, second) of characters [start, end), both clamped to the text.
    std::pair<qsizetype, qsizetype> utf16Range(qsizetype start, qsizetype end) const;
    // Character `index` (empty outside the text).
    QStringView character(qsizetype index) const;

    // Characters [start, end), positions clamped to the text.
    QString slice(qsizetype start, qsizetype end) const;
    // Whether the character's first code point is Unicode white space (line breaks included).
    bool isWhitespace(qsizetype index) const;
    // Characters of white space at the start of [start, end).
    qsizetype leadingWhitespace(qsizetype start, qsizetype end) const;
    // [start, end) without the white space at either end.
    QString trimmedSlice(qsizetype start, qsizetype end) const;
    // The runs of non-white-space characters joined by single spaces.
    QString normalForm() const;

    // The non-overlapping occurrence of `quote` whose start is nearest `near` (the earlier one on a tie), as a
    // character range; canonically equivalent characters match, letter case and accents count.
    static std::optional<std::pair<qsizetype, qsizetype>> closestRange(const QString &quote, const QString &text,
                                                                       qint64 near);

    // One-pass answers that stop as soon as they know, for texts measured once.
    static qsizetype count(QStringView text);
    // Characters [start, end) after clamping: start to [0, n], end to [start, n]. Never fails.
    static QString slice(QStringView text, qint64 start, qint64 end);
    // The UTF-16 position after the first `count` characters, or -1 when the text has no more than `count`.
    static qsizetype positionAfter(QStringView text, qsizetype count);
    // Whether a character boundary falls at the UTF-16 position.
    static bool isBoundary(QStringView text, qsizetype utf16Position);

private:
    QString m_text;
    // The UTF-16 position of every boundary, 0 and the text's size included; unused when the text is simple.
    QList<qsizetype> m_boundaries;
    // ASCII without carriage returns: one character per UTF-16 unit, the common case for transcripts.
    bool m_isSimple = true;
};
