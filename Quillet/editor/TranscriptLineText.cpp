#include "TranscriptLineText.h"

#include <BrevaneModel/GraphemeText.h>

#include <algorithm>

namespace TranscriptLineText {

QList<std::pair<qint64, qint64>> searchHits(const QString &text, const QString &term)
{
    QList<std::pair<qint64, qint64>> hits;
    if (term.isEmpty() || text.isEmpty())
        return hits;
    std::optional<GraphemeText> graphemes;
    qsizetype from = 0;
    while (true) {
        const qsizetype found = text.indexOf(term, from, Qt::CaseInsensitive);
        if (found < 0)
            break;
        const qsizetype foundEnd = found + term.size();
        if (!GraphemeText::isBoundary(text, found) || !GraphemeText::isBoundary(text, foundEnd)) {
            from = found + 1;
            continue;
        }
        if (!graphemes)
            graphemes.emplace(text);
        hits.append({ graphemes->characterAt(found), graphemes->characterAt(foundEnd) });
        from = foundEnd;
    }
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
        if (assignment.rangeStart == 0 && assignment.rangeEnd == length)
            continue;
        const auto code = codes.constFind(assignment.codeId);
        if (code == codes.constEnd())
            continue;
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

    QList<qint64> bounds { 0, length };
    for (const Span &span : spans)
        bounds << span.start << span.end;
    for (const auto &hit : hits)
        bounds << hit.first << hit.second;
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());

    QList<Run> result;
    for (qsizetype index = 0; index + 1 < bounds.size(); ++index) {
        const qint64 a = bounds[index];
        const qint64 b = bounds[index + 1];
        Run run { a, b, std::nullopt, false };
        // The later excerpt wins where excerpts overlap; colours never blend.
        for (qsizetype spanIndex = spans.size() - 1; spanIndex >= 0; --spanIndex) {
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
    if (index <= 0 || index >= words.size())
        return std::nullopt;
    return words[index].start;
}

std::optional<Phrase> phrase(const QList<Word> &words, qsizetype first, qsizetype last)
{
    const qsizetype lo = std::min(first, last);
    const qsizetype hi = std::max(first, last);
    if (lo < 0 || hi >= words.size())
        return std::nullopt;
    QStringList parts;
    for (qsizetype index = lo; index <= hi; ++index)
        parts.append(words[index].text);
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
    return line.start - previous.end > 30.0;
}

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
