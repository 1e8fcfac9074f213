#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// A text seen as user-perceived characters (extended grapheme clusters), the unit in which coded ranges and
// split offsets are counted. Boundaries are found once; positions and lengths are character counts.
class GraphemeText
{
public:
    explicit GraphemeText(const QString &text);

    const QString &text() const { return m_text; }
    qsizetype length() const { return m_boundaries.size() - 1; }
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

private:
    QString m_text;
    QList<qsizetype> m_boundaries;
};
