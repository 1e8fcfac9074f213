/*
 * Counts, locates and cuts text in user-perceived characters, while QString indexes UTF-16 units.
 * An object segments its text once in the constructor, and its methods then translate between
 * character indexes and unit offsets through the stored boundaries. The static functions answer a
 * single question about a view in one pass and store no boundaries. Both kinds take a shortcut for
 * simple ASCII, where the two ways of counting agree.
 */
#include "GraphemeText.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cstdlib>

namespace {

// Text made only of ASCII other than carriage return has one character per UTF-16 unit, which lets every
// question skip the segmentation pass.
bool isSimpleAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar character) {
        const char16_t code = character.unicode();
        // Carriage return is excluded because "\r\n" is one character made of two units: "a\r\nb"
        // has four units but three characters.
        return code < 0x80 && code != u'\r';
    });
}

} // namespace

GraphemeText::GraphemeText(const QString &text)
    : m_text(text)
    , m_isSimple(isSimpleAscii(text))
{
    if (m_isSimple)
        return;
    // Entry i is the offset where character i starts, and the last entry is the end of the text.
    // An "e" with a combining accent followed by "x" gives 0, 2, 3. The finder reports boundaries
    // after its start, so 0 is added by hand. Simple text leaves the list empty, so m_isSimple
    // must be tested before indexing it.
    m_boundaries.append(0);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, m_text);
    qsizetype boundary = 0;
    while ((boundary = finder.toNextBoundary()) != -1)
        m_boundaries.append(boundary);
}

qsizetype GraphemeText::utf16Position(qsizetype index) const
{
    // An index equal to length() is allowed and gives the end of the text, which range ends rely
    // on.
    index = std::clamp<qsizetype>(index, 0, length());
    return m_isSimple ? index : m_boundaries[index];
}

qsizetype GraphemeText::characterAt(qsizetype utf16Position) const
{
    if (utf16Position <= 0)
        return 0;
    if (utf16Position >= m_text.size())
        return length();
    if (m_isSimple)
        return utf16Position;
    // The last boundary at or before the position starts the character that holds it.
    const auto after = std::upper_bound(m_boundaries.cbegin(), m_boundaries.cend(), utf16Position);
    // With boundaries 0, 2, 3 and position 1, the first larger boundary is entry 1, so the result
    // is character 0.
    return qsizetype(after - m_boundaries.cbegin()) - 1;
}

qsizetype GraphemeText::characterBoundaryAfter(qsizetype utf16Position) const
{
    const qsizetype index = characterAt(utf16Position);
    // A position inside a character is rounded up to the next one: with boundaries 0, 2, 3,
    // position 1 gives 1, and position 2 also gives 1 because it is already a boundary. The call
    // is qualified because the parameter hides the method's name.
    return GraphemeText::utf16Position(index) == utf16Position ? index : std::min(index + 1, length());
}

std::pair<qsizetype, qsizetype> GraphemeText::utf16Range(qsizetype start, qsizetype end) const
{
    start = std::clamp<qsizetype>(start, 0, length());
    // The lower limit is the clamped start, so a reversed range becomes empty instead of negative:
    // (4, 2) in five characters becomes (4, 4).
    end = std::clamp<qsizetype>(end, start, length());
    return { utf16Position(start), utf16Position(end) };
}

QStringView GraphemeText::character(qsizetype index) const
{
    if (index < 0 || index >= length())
        return {};
    const auto [from, to] = utf16Range(index, index + 1);
    return QStringView(m_text).mid(from, to - from);
}

QString GraphemeText::slice(qsizetype start, qsizetype end) const
{
    const auto [from, to] = utf16Range(start, end);
    return m_text.mid(from, to - from);
}

bool GraphemeText::isWhitespace(qsizetype index) const
{
    const QStringView characterText = character(index);
    if (characterText.isEmpty())
        return false;
    // The first code point decides for the whole character, so "\r\n" counts as whitespace through
    // its carriage return. A surrogate pair is joined first, since half of it says nothing about
    // the character.
    char32_t codePoint = characterText.at(0).unicode();
    if (QChar::isHighSurrogate(codePoint) && characterText.size() > 1)
        codePoint = QChar::surrogateToUcs4(characterText.at(0), characterText.at(1));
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
    // For "  hi " with the range 0 to 5, the start moves to 2 and the end to 4. In an all-blank
    // range the start reaches the end, and the result is empty.
    start += leadingWhitespace(start, end);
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
        // The space is added when a later run begins, not when whitespace is met, so none is left
        // at either end: "  a \n b " becomes "a b".
        if (!inRun && !normal.isEmpty())
            normal += QLatin1Char(' ');
        inRun = true;
        normal += character(index);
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
        // Each character is composed on its own, so a list index is still a character position in
        // the original text.
        for (qsizetype index = 0; index < graphemes.length(); ++index)
            characters.append(graphemes.character(index).toString().normalized(QString::NormalizationForm_C));
        return characters;
    };
    const QStringList needle = composedCharacters(quote);
    const QStringList haystack = composedCharacters(text);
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
        // The strict comparison keeps the earlier of two equally near matches. For "ab" in "ab ab
        // ab" with `near` at 4, the starts 0, 3 and 6 are 4, 1 and 2 away, so the result is 3 to
        // 5.
        if (!best || distance < bestDistance) {
            best = std::pair { found, found + needle.size() };
            bestDistance = distance;
        }
        // The search resumes after the whole match, so overlapping matches are not considered:
        // "aa" in "aaa" is found only at 0.
        from = found + needle.size();
    }
    return best;
}

qsizetype GraphemeText::count(QStringView text)
{
    if (isSimpleAscii(text))
        return text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString GraphemeText::slice(QStringView text, qint64 start, qint64 end)
{
    const qint64 wantedStart = std::max<qint64>(start, 0);
    // A reversed range becomes empty, and a negative start becomes 0. Neither end is limited to
    // the text's length yet, as that is not known before the pass.
    const qint64 wantedEnd = std::max<qint64>(end, wantedStart);
    if (isSimpleAscii(text)) {
        const qint64 count = text.size();
        const qint64 from = std::min(wantedStart, count);
        const qint64 to = std::min(wantedEnd, count);
        return text.mid(from, to - from).toString();
    }
    // One pass that stops at the end of the range: the offsets of the two wanted positions, which fall back to
    // the end of the text when the text is shorter (that is the clamping to n).
    qsizetype fromOffset = wantedStart == 0 ? 0 : text.size();
    // Position 0 needs its offset set here because the loop first counts a boundary at position 1.
    // For a decomposed "é" followed by "xy", the range 1 to 2 gets offsets 2 and 3, which yields
    // "x".
    qsizetype toOffset = wantedEnd == 0 ? 0 : text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qint64 position = 0;
    while (position < wantedEnd) {
        const qsizetype offset = finder.toNextBoundary();
        if (offset == -1)
            break;
        ++position;
        if (position == wantedStart)
            fromOffset = offset;
        if (position == wantedEnd)
            toOffset = offset;
    }
    if (toOffset <= fromOffset)
        return {};
    return text.mid(fromOffset, toOffset - fromOffset).toString();
}

qsizetype GraphemeText::positionAfter(QStringView text, qsizetype count)
{
    // A text never has more characters than units, so with `count` at or above the size nothing
    // can follow the first `count` characters.
    if (count < 0 || count >= text.size())
        return -1;
    if (isSimpleAscii(text))
        return count;
    if (count == 0)
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype seen = 0;
    while (finder.toNextBoundary() != -1) {
        // Reaching the end means that no text is left after the characters counted so far, so this
        // test precedes the count. For a decomposed "é" followed by "x", a count of 1 gives offset
        // 2, while a count of 2 gives -1.
        if (finder.position() >= text.size())
            return -1;
        if (++seen == count)
            return finder.position();
    }
    return -1;
}

bool GraphemeText::isBoundary(QStringView text, qsizetype utf16Position)
{
    // Both ends of the text are boundaries, including position 0 of an empty text; positions
    // outside it are not.
    if (utf16Position <= 0 || utf16Position >= text.size())
        return utf16Position == 0 || utf16Position == text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    finder.setPosition(utf16Position);
    return finder.isAtBoundary();
}
