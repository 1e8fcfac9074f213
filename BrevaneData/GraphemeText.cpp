/*
 * Splits a text once, on construction, into grapheme clusters and remembers their boundaries in
 * UTF-16 units. The other methods take character positions and turn them into unit positions
 * through that table, a character running from its boundary to the next. Quote search splits both
 * texts the same way and compares them character by character, so its result is a character range
 * too.
 */
#include "GraphemeText.h"

#include <QTextBoundaryFinder>

#include <cstdlib>

GraphemeText::GraphemeText(const QString &text)
    : m_text(text)
{
    // The leading 0 makes the list one longer than the character count: "e" with a combining
    // accent, then "a", gives 0, 2, 3 and length 2. Empty text keeps the 0 alone, length 0.
    m_boundaries.append(0);
    if (text.isEmpty())
        return;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, m_text);
    qsizetype boundary = 0;
    while ((boundary = finder.toNextBoundary()) != -1)
        m_boundaries.append(boundary);
}

QString GraphemeText::slice(qsizetype start, qsizetype end) const
{
    start = std::clamp<qsizetype>(start, 0, length());
    // Clamped against the start already clamped, so a reversed range is empty: (5, 2) in ten
    // characters becomes (5, 5).
    end = std::clamp<qsizetype>(end, start, length());
    return m_text.mid(m_boundaries[start], m_boundaries[end] - m_boundaries[start]);
}

bool GraphemeText::isWhitespace(qsizetype index) const
{
    // The index is not clamped as in slice: it must be at least 0 and below length().
    const qsizetype position = m_boundaries[index];
    char32_t codePoint = m_text.at(position).unicode();
    if (QChar::isHighSurrogate(codePoint) && position + 1 < m_text.size())
        codePoint = QChar::surrogateToUcs4(m_text.at(position), m_text.at(position + 1));
    return QChar::isSpace(codePoint);
}

qsizetype GraphemeText::leadingWhitespace(qsizetype start, qsizetype end) const
{
    qsizetype count = 0;
    while (start + count < end && isWhitespace(start + count))
        ++count;
    return count;
}

QString GraphemeText::trimmedSlice(qsizetype start, qsizetype end) const
{
    start += leadingWhitespace(start, end);
    // Stops at the new start, so a range of nothing but white space ends up empty.
    while (end > start && isWhitespace(end - 1))
        --end;
    return slice(start, end);
}

QString GraphemeText::normalForm() const
{
    QString normal;
    bool inRun = false;
    for (qsizetype index = 0; index < length(); ++index) {
        if (isWhitespace(index)) {
            inRun = false;
            continue;
        }
        // The space is added only when a later run begins, so none leads or trails: " a  b " gives
        // "a b".
        if (!inRun && !normal.isEmpty())
            normal += QLatin1Char(' ');
        inRun = true;
        normal += m_text.mid(m_boundaries[index], m_boundaries[index + 1] - m_boundaries[index]);
    }
    return normal;
}

std::optional<std::pair<qsizetype, qsizetype>> GraphemeText::closestRange(const QString &quote, const QString &text,
                                                                           qint64 near)
{
    // Compared character by character in composed form, so a decomposed accent matches a precomposed one.
    const auto composedCharacters = [](const QString &value) {
        const GraphemeText graphemes(value);
        QStringList characters;
        for (qsizetype index = 0; index < graphemes.length(); ++index)
            characters.append(graphemes.slice(index, index + 1).normalized(QString::NormalizationForm_C));
        return characters;
    };
    const QStringList needle = composedCharacters(quote);
    // One entry for each character, so an index here is a character position in `text` even where
    // composing shortens a character.
    const QStringList haystack = composedCharacters(text);
    // An empty quote would match everywhere with length 0, and the search below would never
    // advance.
    if (needle.isEmpty())
        return std::nullopt;

    std::optional<std::pair<qsizetype, qsizetype>> best;
    qint64 bestDistance = 0;
    qsizetype from = 0;
    while (from + needle.size() <= haystack.size()) {
        qsizetype found = -1;
        for (qsizetype start = from; start + needle.size() <= haystack.size() && found < 0; ++start) {
            if (std::equal(needle.cbegin(), needle.cend(), haystack.cbegin() + start))
                found = start;
        }
        if (found < 0)
            break;
        const qint64 distance = std::llabs(qint64(found) - near);
        if (!best || distance < bestDistance) {
            best = std::pair{found, found + needle.size()};
            bestDistance = distance;
        }
        // Goes on after the whole match: "aa" in "aaaa" is found at 0 and 2, not at 1. With `near`
        // 1 both are 1 away, and the first stays.
        from = found + needle.size();
    }
    return best;
}
