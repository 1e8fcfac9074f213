#include "TranscriptFormatter.h"

#include "AppKitDocxEncoder.h"
#include "StyledDocument.h"
#include "Timecode.h"

#include <QHash>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace {

QList<const Segment *> inOrder(const QList<Segment> &segments)
{
    QList<const Segment *> ordered;
    ordered.reserve(segments.size());
    for (const Segment &segment : segments) {
        ordered.append(&segment);
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Segment *left, const Segment *right) { return left->orderIndex < right->orderIndex; });
    return ordered;
}

QHash<QUuid, QString> speakerNames(const QList<Speaker> &speakers)
{
    QHash<QUuid, QString> names;
    names.reserve(speakers.size());
    for (const Speaker &speaker : speakers) {
        if (!names.contains(speaker.id)) { // a repeated identifier keeps its first name
            names.insert(speaker.id, speaker.displayName);
        }
    }
    return names;
}

const QString *speakerName(const Segment &segment, const QHash<QUuid, QString> &names)
{
    if (!segment.speakerId) {
        return nullptr;
    }
    const auto found = names.constFind(*segment.speakerId);
    return found == names.constEnd() ? nullptr : &found.value();
}

QString labelledText(const Segment &segment, const QHash<QUuid, QString> &names)
{
    if (const QString *name = speakerName(segment, names)) {
        return *name + QStringLiteral(": ") + segment.text;
    }
    return segment.text;
}

bool isLineBreak(QChar character)
{
    const char16_t unit = character.unicode();
    return unit == u'\n' || unit == u'\r' || unit == 0x2028 || unit == 0x2029;
}

// A blank line inside a cue would end it early and turn the rest of the segment into garbage cues.
QString foldedLineBreaks(const QString &text)
{
    QString folded;
    folded.reserve(text.size());
    bool pendingBreak = false;
    for (const QChar character : text) {
        if (isLineBreak(character)) {
            pendingBreak = !folded.isEmpty();
            continue;
        }
        if (pendingBreak) {
            folded.append(u'\n');
            pendingBreak = false;
        }
        folded.append(character);
    }
    return folded;
}

// Cue text is markup in WebVTT: "&" and "<" start entities and tags, and a line holding "-->" reads as timing.
QString escapedForWebVtt(const QString &text)
{
    QString escaped = text;
    escaped.replace(u'&', QStringLiteral("&amp;"));
    escaped.replace(u'<', QStringLiteral("&lt;"));
    escaped.replace(QStringLiteral("-->"), QStringLiteral("--&gt;"));
    return escaped;
}

// U+FDD0..U+FDEF and the last two code points of every plane are noncharacters: not for interchange, dropped by
// strict parsers with the whole file (the XML parts drop U+FFFE and U+FFFF for the same reason).
bool isNoncharacter(char32_t codePoint)
{
    return (codePoint >= 0xFDD0 && codePoint <= 0xFDEF) || (codePoint & 0xFFFE) == 0xFFFE;
}

QString withoutNoncharacters(const QString &text)
{
    QList<uint> codePoints = text.toUcs4();
    const qsizetype before = codePoints.size();
    codePoints.removeIf([](uint codePoint) { return isNoncharacter(codePoint); });
    return codePoints.size() == before
        ? text
        : QString::fromUcs4(reinterpret_cast<const char32_t *>(codePoints.constData()), codePoints.size());
}

// SubRip has no escapes: a text line holding "-->" after a line holding a number reads as the start of a new cue
// in ffmpeg and most players. Shortening every arrow keeps the words and leaves no timing line to find (repeated,
// because "--->" shortened once is "-->" again).
QString withoutTimingArrows(QString text)
{
    while (text.contains(QStringLiteral("-->"))) {
        text.replace(QStringLiteral("-->"), QStringLiteral("->"));
    }
    return text;
}

struct CueTimes
{
    qint64 start = 0;
    qint64 end = 0;
};

// Where each segment lies in time, in milliseconds, in the order the segments are written. A cue must end after it
// starts, or strict readers refuse the whole file: a line of no length, one whose end comes before its start, an end
// that is no finite number (NaN or either infinity) and times clamped at the largest printable one all give a cue
// of one millisecond at its start. A start that is no finite number says nothing of where the line was said, and
// read as zero it would run from the recording's start to its end, over every line before it: its cue is the one
// millisecond where the cue before it ends (at zero for the first), so it keeps its place in the order and covers no
// other line. The plain text and DOCX stamp such a line with that same time.
QList<CueTimes> cueTimes(const QList<const Segment *> &ordered)
{
    QList<CueTimes> times;
    times.reserve(ordered.size());
    qint64 previousEnd = 0;
    for (const Segment *segment : ordered) {
        CueTimes cue;
        if (std::isfinite(segment->start)) {
            cue.start = Timecode::milliseconds(segment->start);
            const qint64 end = Timecode::milliseconds(segment->end);
            cue.end = end > cue.start ? end : cue.start + 1;
        } else {
            cue.start = previousEnd;
            cue.end = previousEnd + 1;
        }
        previousEnd = cue.end;
        times.append(cue);
    }
    return times;
}

QString cueTiming(const CueTimes &cue, QChar millisecondSeparator)
{
    return Timecode::millisecondTimecode(cue.start, millisecondSeparator) + QStringLiteral(" --> ")
        + Timecode::millisecondTimecode(cue.end, millisecondSeparator);
}

// The start as plain text and DOCX show it: truncated to whole seconds from the stored time, so 61.9996 s stays
// 01:01 where the subtitles round it to 00:01:02,000.
QString startStamp(const Segment &segment, const CueTimes &cue)
{
    return Timecode::shortTimecode(std::isfinite(segment.start) ? segment.start : double(cue.start) / 1000.0);
}

} // namespace

QString TranscriptFormatter::srt(const QList<Segment> &segments, const QList<Speaker> &speakers)
{
    const QHash<QUuid, QString> names = speakerNames(speakers);
    const QList<const Segment *> ordered = inOrder(segments);
    const QList<CueTimes> times = cueTimes(ordered);
    QString text;
    for (qsizetype cue = 0; cue < ordered.size(); ++cue) {
        if (cue > 0) {
            text += u'\n'; // the empty line between cues; none after the last
        }
        text += QString::number(cue + 1);
        text += u'\n';
        text += cueTiming(times.at(cue), u',');
        text += u'\n';
        text += withoutTimingArrows(withoutNoncharacters(foldedLineBreaks(labelledText(*ordered.at(cue), names))));
        text += u'\n';
    }
    return text;
}

QString TranscriptFormatter::vtt(const QList<Segment> &segments, const QList<Speaker> &speakers)
{
    const QHash<QUuid, QString> names = speakerNames(speakers);
    const QList<const Segment *> ordered = inOrder(segments);
    const QList<CueTimes> times = cueTimes(ordered);
    QString text = QStringLiteral("WEBVTT\n");
    for (qsizetype cue = 0; cue < ordered.size(); ++cue) {
        text += u'\n';
        text += cueTiming(times.at(cue), u'.');
        text += u'\n';
        text += escapedForWebVtt(withoutNoncharacters(foldedLineBreaks(labelledText(*ordered.at(cue), names))));
        text += u'\n';
    }
    return text;
}

QString TranscriptFormatter::plainText(const QList<Segment> &segments, const QList<Speaker> &speakers)
{
    const QHash<QUuid, QString> names = speakerNames(speakers);
    QStringList lines;
    const QList<const Segment *> ordered = inOrder(segments);
    const QList<CueTimes> times = cueTimes(ordered);
    lines.reserve(ordered.size());
    for (qsizetype line = 0; line < ordered.size(); ++line) {
        const Segment &segment = *ordered.at(line);
        lines += u'[' + startStamp(segment, times.at(line)) + QStringLiteral("] ") + labelledText(segment, names);
    }
    return lines.join(u'\n');
}

QByteArray TranscriptFormatter::docx(const QString &recordingTitle, const QList<Segment> &segments,
                                     const QList<Speaker> &speakers)
{
    const QHash<QUuid, QString> names = speakerNames(speakers);
    const TextAttributes timecodeStyle = TextAttributes::systemFont(10).withGrey(0.45);
    const TextAttributes speakerStyle = TextAttributes::boldSystemFont(13);
    const TextAttributes textStyle = TextAttributes::systemFont(13);

    StyledDocument document;
    document.append(recordingTitle + u'\n', TextAttributes::boldSystemFont(20));
    const QList<const Segment *> ordered = inOrder(segments);
    const QList<CueTimes> times = cueTimes(ordered);
    for (qsizetype line = 0; line < ordered.size(); ++line) {
        const Segment *segment = ordered.at(line);
        document.append(u'[' + startStamp(*segment, times.at(line)) + QStringLiteral("] "), timecodeStyle);
        if (const QString *name = speakerName(*segment, names)) {
            document.append(*name + QStringLiteral(": "), speakerStyle);
        }
        document.append(segment->text, textStyle);
        if (segment->edited) {
            document.append(QStringLiteral("  (edited)"), timecodeStyle);
        }
        document.append(QStringLiteral("\n\n"));
    }
    return AppKitDocxEncoder::encode(document);
}
