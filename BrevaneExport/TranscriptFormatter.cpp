#include "TranscriptFormatter.h"

#include "AppKitDocxEncoder.h"
#include "StyledDocument.h"
#include "Timecode.h"

#include <QHash>
#include <QUuid>

#include <algorithm>
#include <utility>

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

// The start and end of a segment's cue in milliseconds. A cue must end after it starts, or strict readers refuse the
// whole file: a line of no length, one whose end comes before its start, times that are no finite number (NaN or
// either infinity, printed as zero) and times clamped at the largest printable one all give a cue of one millisecond
// at its start.
std::pair<qint64, qint64> cueTimes(const Segment &segment)
{
    const qint64 start = Timecode::milliseconds(segment.start);
    const qint64 end = Timecode::milliseconds(segment.end);
    return { start, end > start ? end : start + 1 };
}

QString cueTiming(const Segment &segment, QChar millisecondSeparator)
{
    const auto [start, end] = cueTimes(segment);
    return Timecode::millisecondTimecode(start, millisecondSeparator) + QStringLiteral(" --> ")
        + Timecode::millisecondTimecode(end, millisecondSeparator);
}

} // namespace

QString TranscriptFormatter::srt(const QList<Segment> &segments, const QList<Speaker> &speakers)
{
    const QHash<QUuid, QString> names = speakerNames(speakers);
    QString text;
    qint64 cue = 0;
    for (const Segment *segment : inOrder(segments)) {
        if (cue > 0) {
            text += u'\n'; // the empty line between cues; none after the last
        }
        text += QString::number(++cue);
        text += u'\n';
        text += cueTiming(*segment, u',');
        text += u'\n';
        text += withoutTimingArrows(withoutNoncharacters(foldedLineBreaks(labelledText(*segment, names))));
        text += u'\n';
    }
    return text;
}

QString TranscriptFormatter::vtt(const QList<Segment> &segments, const QList<Speaker> &speakers)
{
    const QHash<QUuid, QString> names = speakerNames(speakers);
    QString text = QStringLiteral("WEBVTT\n");
    for (const Segment *segment : inOrder(segments)) {
        text += u'\n';
        text += cueTiming(*segment, u'.');
        text += u'\n';
        text += escapedForWebVtt(withoutNoncharacters(foldedLineBreaks(labelledText(*segment, names))));
        text += u'\n';
    }
    return text;
}

QString TranscriptFormatter::plainText(const QList<Segment> &segments, const QList<Speaker> &speakers)
{
    const QHash<QUuid, QString> names = speakerNames(speakers);
    QStringList lines;
    const QList<const Segment *> ordered = inOrder(segments);
    lines.reserve(ordered.size());
    for (const Segment *segment : ordered) {
        lines += u'[' + Timecode::shortTimecode(segment->start) + QStringLiteral("] ") + labelledText(*segment, names);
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
    for (const Segment *segment : inOrder(segments)) {
        document.append(u'[' + Timecode::shortTimecode(segment->start) + QStringLiteral("] "), timecodeStyle);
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
