/*
 * Works out, from one line's text or a list of lines, what the editor needs to draw and edit them:
 * search hits, runs of uniform tint, words and phrases, speaker turns and the line at a given
 * time. The functions are free and keep no state between calls. Ranges handed back are half-open
 * and count characters as GraphemeText does, not UTF-16 units. The hits of searchHits feed runs,
 * and the list from words is what splitOffset and phrase index into.
 */
#include "TranscriptLineText.h"

#include <BrevaneModel/GraphemeText.h>

#include <algorithm>
#include <vector>

namespace TranscriptLineText {

namespace {

// Occurrences of the needle in the haystack, case-insensitive, that begin and end where `isBoundary` allows, as
// UTF-16 ranges of the haystack; each search goes on after the hit, so hits never overlap.
template<typename Boundary>
QList<std::pair<qsizetype, qsizetype>> occurrences(const QString &haystack, const QString &needle, Boundary isBoundary)
{
    QList<std::pair<qsizetype, qsizetype>> found;
    qsizetype from = 0;
    while (true) {
        const qsizetype start = haystack.indexOf(needle, from, Qt::CaseInsensitive);
        if (start < 0)
            break;
        const qsizetype end = start + needle.size();
        // In "x" followed by a combining acute, a search for "x" matches one code unit but ends
        // inside the character, so it is dropped.
        if (!isBoundary(start) || !isBoundary(end)) {
            // Moves on by one unit, not by the needle's length, so that a match starting inside
            // the refused one is still found.
            from = start + 1;
            continue;
        }
        found.append({ start, end });
        from = end;
    }
    return found;
}

} // namespace

QList<std::pair<qint64, qint64>> searchHits(const QString &text, const QString &term)
{
    QList<std::pair<qint64, qint64>> hits;
    // The empty term has to stop here: occurrences would match it without moving forward and never
    // end.
    if (term.isEmpty() || text.isEmpty())
        return hits;
    // A letter typed precomposed and the same letter stored as a base letter with combining marks are one text:
    // both sides are compared in their composed form, and every hit is counted in the stored text's characters.
    const QString needle = term.normalized(QString::NormalizationForm_C);
    const QString composed = text.normalized(QString::NormalizationForm_C);
    // When composing changes nothing, positions found by the search are already positions in the
    // stored text, and no second copy is needed.
    if (composed == text) {
        std::optional<GraphemeText> graphemes;
        const auto found
            = occurrences(text, needle, [&](qsizetype position) { return GraphemeText::isBoundary(text, position); });
        for (const auto &[start, end] : found) {
            // Built at the first hit only, so a line without hits skips this work.
            if (!graphemes)
                graphemes.emplace(text);
            hits.append({ graphemes->characterAt(start), graphemes->characterAt(end) });
        }
        return hits;
    }
    // Composed one character at a time, so each character of the stored text keeps its place in the composed copy.
    // A character of one code unit below the combining marks is composed already and is copied as it is.
    const GraphemeText graphemes(text);
    QString joined;
    joined.reserve(text.size());
    // Entry i is where stored character i begins in the composed copy. For a stored "e", combining
    // acute, "a", the copy has two units and the entries are 0, 1, 2; a hit on "a" at 1 to 2 is
    // then characters 1 to 2, though it lies at units 2 to 3 of the stored text.
    std::vector<qsizetype> starts;
    starts.reserve(std::size_t(graphemes.length()) + 1);
    for (qsizetype index = 0; index < graphemes.length(); ++index) {
        starts.push_back(joined.size());
        const QStringView character = graphemes.character(index);
        if (character.size() == 1 && character.front().unicode() < 0x300)
            joined.append(character.front());
        else
            joined.append(character.toString().normalized(QString::NormalizationForm_C));
    }
    // The closing entry lets a hit that reaches the end of the text pass the boundary test.
    starts.push_back(joined.size());
    const auto characterAt = [&](qsizetype position) {
        // The lookup is exact, because occurrences returns only positions that are in starts.
        return qint64(std::lower_bound(starts.begin(), starts.end(), position) - starts.begin());
    };
    const auto found = occurrences(
        joined, needle, [&](qsizetype position) { return std::binary_search(starts.begin(), starts.end(), position); });
    for (const auto &[start, end] : found)
        hits.append({ characterAt(start), characterAt(end) });
    return hits;
}

QList<Run> runs(const QString &text, const QList<CodeAssignment> &acceptedAssignments, const QHash<QUuid, Code> &codes,
                const std::optional<QString> &searchTerm)
{
    struct Span
    {
        qint64 start;
        qint64 end;
        QString colorHex;
    };
    const qint64 length = GraphemeText::count(text);
    QList<Span> spans;
    for (const CodeAssignment &assignment : acceptedAssignments) {
        // An assignment that covers the whole line gives no tint; only excerpts do.
        if (assignment.rangeStart == 0 && assignment.rangeEnd == length)
            continue;
        const auto code = codes.constFind(assignment.codeId);
        if (code == codes.constEnd())
            continue;
        // Ranges are clamped to the text. With length 10, 8 to 15 becomes 8 to 10, while 12 to 15
        // becomes 10 to 10 and is dropped as empty.
        const qint64 start = std::min(std::max<qint64>(assignment.rangeStart, 0), length);
        const qint64 end = std::min(std::max<qint64>(assignment.rangeEnd, start), length);
        if (start < end)
            spans.append({ start, end, code->colorHex });
    }
    const QList<std::pair<qint64, qint64>> hits
        = searchTerm && !searchTerm->isEmpty() ? searchHits(text, *searchTerm) : QList<std::pair<qint64, qint64>>();
    if (length == 0)
        return {};
    if (spans.isEmpty() && hits.isEmpty())
        return { Run { 0, length, std::nullopt, false } };

    // The text is cut at each edge of a span or hit. With length 10, an excerpt at 2 to 6 and a
    // hit at 4 to 8, the bounds are 0, 2, 4, 6, 8, 10, and the run 4 to 6 carries both looks.
    QList<qint64> bounds { 0, length };
    for (const Span &span : spans)
        bounds << span.start << span.end;
    for (const auto &hit : hits)
        bounds << hit.first << hit.second;
    std::sort(bounds.begin(), bounds.end());
    // A repeated bound would produce a run of zero length.
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());

    QList<Run> result;
    for (qsizetype index = 0; index + 1 < bounds.size(); ++index) {
        const qint64 a = bounds[index];
        const qint64 b = bounds[index + 1];
        Run run { a, b, std::nullopt, false };
        // The later excerpt wins where excerpts overlap; colours never blend.
        for (qsizetype spanIndex = spans.size() - 1; spanIndex >= 0; --spanIndex) {
            // No span edge falls inside a run, so a run is either wholly covered by a span or not
            // touched by it.
            if (spans[spanIndex].start <= a && spans[spanIndex].end >= b) {
                run.tintHex = spans[spanIndex].colorHex;
                break;
            }
        }
        run.searchHit
            = std::any_of(hits.begin(), hits.end(), [&](const auto &hit) { return hit.first <= a && hit.second >= b; });
        result.append(run);
    }
    return result;
}

QList<Word> words(const QString &text)
{
    QList<Word> result;
    const GraphemeText graphemes(text);
    const qsizetype length = graphemes.length();
    qsizetype index = 0;
    while (index < length) {
        while (index < length && graphemes.isWhitespace(index))
            ++index;
        // Whitespace at the end of the text would otherwise add an empty word.
        if (index >= length)
            break;
        const qsizetype start = index;
        while (index < length && !graphemes.isWhitespace(index))
            ++index;
        result.append({ graphemes.slice(start, index), start, index });
    }
    return result;
}

std::optional<qint64> splitOffset(const QList<Word> &words, qsizetype index)
{
    // Index 0 is refused because no word would be left before the split.
    if (index <= 0 || index >= words.size())
        return std::nullopt;
    return words[index].start;
}

std::optional<Phrase> phrase(const QList<Word> &words, qsizetype first, qsizetype last)
{
    // The two ends may come in either order.
    const qsizetype lo = std::min(first, last);
    const qsizetype hi = std::max(first, last);
    if (lo < 0 || hi >= words.size())
        return std::nullopt;
    QStringList parts;
    for (qsizetype index = lo; index <= hi; ++index)
        parts.append(words[index].text);
    // The words are joined by single spaces, so the phrase's text can be shorter than its range:
    // "ab", three spaces, "cd" gives 0 to 7 with the text "ab cd".
    return Phrase { words[lo].start, words[hi].end, parts.join(QLatin1Char(' ')) };
}

bool opensSpeakerTurn(const QList<Segment> &visibleLines, qsizetype index, bool speakerFilterActive)
{
    if (index <= 0 || index >= visibleLines.size())
        return true;
    const Segment &previous = visibleLines[index - 1];
    const Segment &line = visibleLines[index];
    if (previous.speakerId != line.speakerId)
        return true;
    if (!speakerFilterActive)
        return false;
    // Under a filter, the same speaker opens a new turn only after a gap of more than 30 seconds;
    // exactly 30 does not.
    return line.start - previous.end > 30.0;
}

// Binary search for the last line that starts at or before the time, so lines must be sorted by
// start. Ends are not looked at: a time in a pause, or after the last line, gives the line before
// it. With starts 0, 5, 9 and time 7, the middle line is noted, 9 is too late, and the middle one
// is returned.
std::optional<QUuid> lineAtTime(const QList<Segment> &lines, double seconds)
{
    if (lines.isEmpty() || seconds < lines.first().start)
        return std::nullopt;
    qsizetype lo = 0;
    qsizetype hi = lines.size() - 1;
    std::optional<QUuid> found;
    while (lo <= hi) {
        const qsizetype mid = (lo + hi) / 2;
        if (seconds >= lines[mid].start) {
            found = lines[mid].id;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return found;
}

} // namespace TranscriptLineText
