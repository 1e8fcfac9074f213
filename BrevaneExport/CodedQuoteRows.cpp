/*
 * Joins each assignment with its code, segment, recording and speaker through identifier indexes,
 * then orders the finished rows by code and recording name. The indexes hold pointers into the
 * caller's lists, which must stay unchanged while the rows are built; the rows copy what they
 * need.
 */
#include "CodedQuoteRows.h"

#include "Timecode.h"

#include <BrevaneModel/TextService.h>

#include <QHash>

#include <algorithm>

namespace {

// The items must outlive the index, since it stores their addresses. The first item with an
// identifier wins.
template<typename T> QHash<QUuid, const T *> firstById(const QList<T> &items)
{
    QHash<QUuid, const T *> index;
    index.reserve(items.size());
    for (const T &item : items) {
        if (!index.contains(item.id)) {
            index.insert(item.id, &item);
        }
    }
    return index;
}

} // namespace

QList<CodedQuoteRow> CodedQuoteRows::allDecisions(const QList<Code> &codes, const QList<CodeAssignment> &assignments,
                                                  const QList<Segment> &segments, const QList<Recording> &recordings,
                                                  const QList<Speaker> &speakers)
{
    const QHash<QUuid, const Code *> codeById = firstById(codes);
    const QHash<QUuid, const Segment *> segmentById = firstById(segments);
    const QHash<QUuid, const Recording *> recordingById = firstById(recordings);
    const QHash<QUuid, const Speaker *> speakerById = firstById(speakers);

    QList<CodedQuoteRow> rows;
    rows.reserve(assignments.size());
    for (const CodeAssignment &assignment : assignments) {
        // A lookup that finds nothing yields a null pointer. Code and segment are required for a
        // row, while recording and speaker have substitutes below.
        const Code *code = codeById.value(assignment.codeId);
        const Segment *segment = segmentById.value(assignment.segmentId);
        if (!code || !segment) {
            continue;
        }
        const Recording *recording = recordingById.value(segment->recordingId);
        const Speaker *speaker = segment->speakerId ? speakerById.value(*segment->speakerId) : nullptr;
        rows.append(CodedQuoteRow {
            code->name,
            assignment.quotedText(segment->text),
            recording ? recording->displayName : QStringLiteral("Unknown Recording"),
            Timecode::shortTimecode(segment->start),
            speaker ? speaker->displayName : QString(),
            rawValue(assignment.status),
            rawValue(assignment.source),
            assignment.aiRationale,
        });
    }
    sort(rows);
    return rows;
}

void CodedQuoteRows::sort(QList<CodedQuoteRow> &rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const CodedQuoteRow &left, const CodedQuoteRow &right) {
        return TextService::localizedCaseInsensitiveCompare(left.codeName, right.codeName) < 0;
    });
    // Walks the runs of equal names left by the first sort. For Trust/B, Trust/A, trust/A the
    // first two rows form a run and become Trust/A, Trust/B; trust/A is a run of its own and stays
    // last.
    qsizetype runStart = 0;
    while (runStart < rows.size()) {
        // Normalizing to form C makes a precomposed accented letter equal to the same letter with
        // a combining mark, so both spellings share a run.
        const QString name = rows[runStart].codeName.normalized(QString::NormalizationForm_C);
        qsizetype runEnd = runStart + 1;
        while (runEnd < rows.size() && rows[runEnd].codeName.normalized(QString::NormalizationForm_C) == name) {
            ++runEnd;
        }
        std::stable_sort(
            rows.begin() + runStart, rows.begin() + runEnd, [](const CodedQuoteRow &left, const CodedQuoteRow &right) {
                return TextService::localizedCaseInsensitiveCompare(left.recordingName, right.recordingName) < 0;
            });
        runStart = runEnd;
    }
}
