/*
 * Turns the held rows and the two scope options into the lists, counts and preview texts of an
 * export. derive() first sums the accepted usage of each code to choose the codes, then walks the
 * tallies again to count and place the coding of those codes, and from that chooses the recordings
 * and speakers. The previews come last because they need all of these. It works only on its
 * arguments and shares no state with the screen.
 */
#include "ExportScope.h"

#include <BrevaneExport/CodebookFormatter.h>
#include <BrevaneExport/ThemeMatrixFormatter.h>
#include <BrevaneExport/Timecode.h>

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace {

// Keeps the order of the items, which a walk over the set would lose.
template<typename T> QList<T> keptOf(const QList<T> &items, const QSet<QUuid> &kept)
{
    QList<T> keptItems;
    for (const T &item : items) {
        if (kept.contains(item.id))
            keptItems.append(item);
    }
    return keptItems;
}

// The first of each identifier, as the export's own lookups keep it.
template<typename T> QHash<QUuid, const T *> firstById(const QList<T> &items)
{
    // The pointers lead into the caller's list, so the index must not outlive that list or a
    // change to it.
    QHash<QUuid, const T *> index;
    index.reserve(items.size());
    for (const T &item : items) {
        if (!index.contains(item.id))
            index.insert(item.id, &item);
    }
    return index;
}

QString quoteLine(const Excerpt &quote, const QHash<QUuid, QString> &codeNames,
                  const QHash<QUuid, const Recording *> &recordingById,
                  const QHash<QUuid, const Speaker *> &speakerById)
{
    const Segment &line = quote.line;
    QStringList citation;
    if (line.speakerId) {
        if (const Speaker *speaker = speakerById.value(*line.speakerId); speaker && !speaker->displayName.isEmpty())
            citation << speaker->displayName;
    }
    const Recording *recording = recordingById.value(line.recordingId);
    const QString recordingName = recording ? recording->displayName : QStringLiteral("Unknown Recording");
    if (!recordingName.isEmpty())
        citation << recordingName;
    citation << Timecode::shortTimecode(line.start);
    return codeNames.value(quote.assignment.codeId, QStringLiteral("Unknown Code")) + QStringLiteral(" — “")
        + quote.assignment.quotedText(line.text) + QStringLiteral("” (") + citation.join(QStringLiteral(" · ")) + u')';
}

} // namespace

ExportScope ExportScope::derive(const ExportsData &data, bool includeUnusedCodes, bool includeUncodedSources)
{
    ExportScope scope;
    // Usage is summed over the whole project, as one code can have several tallies, split by
    // status, recording and speaker.
    QHash<QUuid, qint64> acceptedUsage;
    for (const CodingTally &tally : data.tallies) {
        if (tally.status == CodeAssignmentStatus::accepted) {
            acceptedUsage[tally.codeId] += tally.count;
            scope.projectAcceptedQuoteCount += tally.count;
        }
    }
    if (includeUnusedCodes) {
        scope.codes = data.codes;
    } else {
        for (const Code &code : data.codes) {
            // Only accepted coding makes an entry, so a code with nothing but other statuses
            // counts as unused.
            if (acceptedUsage.contains(code.id))
                scope.codes.append(code);
        }
    }

    // Besides giving the names, its keys are the test for a code being in scope in the loop below.
    QHash<QUuid, QString> codeNames;
    for (const Code &code : std::as_const(scope.codes)) {
        if (!codeNames.contains(code.id))
            codeNames.insert(code.id, code.name);
    }
    QSet<QUuid> codedRecordings;
    QSet<QUuid> codedSpeakers;
    QList<ThemeMatrixFormatter::PlacedCount> placed;
    qint64 quoteLineCount = 0;
    for (const CodingTally &tally : data.tallies) {
        if (!codeNames.contains(tally.codeId))
            continue;
        scope.assignmentCount += tally.count;
        if (tally.status != CodeAssignmentStatus::accepted)
            continue;
        scope.acceptedQuoteCount += tally.count;
        // Coding whose line is gone is in no recording, no speaker and no matrix.
        if (!tally.recordingId)
            continue;
        // Kept apart from acceptedQuoteCount, which also counts coding whose line is gone: with 3
        // accepted on stored lines and 2 on lost ones, acceptedQuoteCount is 5 and quoteLineCount
        // 3.
        quoteLineCount += tally.count;
        codedRecordings.insert(*tally.recordingId);
        if (tally.speakerId)
            codedSpeakers.insert(*tally.speakerId);
        placed.append({ tally.codeId, *tally.recordingId, tally.speakerId, tally.count });
    }
    // Leaving out uncoded sources also drops those whose coding belongs only to codes outside the
    // scope, since the loop above skipped that coding.
    scope.recordings = includeUncodedSources ? data.recordings : keptOf(data.recordings, codedRecordings);
    scope.speakers = includeUncodedSources ? data.speakers : keptOf(data.speakers, codedSpeakers);

    scope.codebookPreview = previewCSV(CodebookFormatter::csv(scope.codes, acceptedUsage), 5);
    scope.matrixByRecordingPreview = previewCSV(
        ThemeMatrixFormatter::csv(ThemeMatrixFormatter::codeByRecordingGrid(scope.codes, placed, scope.recordings)), 5);
    scope.matrixBySpeakerPreview = previewCSV(
        ThemeMatrixFormatter::csv(ThemeMatrixFormatter::codeBySpeakerGrid(scope.codes, placed, scope.speakers)), 5);

    if (scope.acceptedQuoteCount == 0) {
        scope.quoteTablePreview = QStringLiteral("No accepted coded quotes in the current scope.");
    } else {
        // Names are looked up in all the held rows, not in the scoped lists, so a quote finds its
        // source whatever the options say.
        const QHash<QUuid, const Recording *> recordingById = firstById(data.recordings);
        const QHash<QUuid, const Speaker *> speakerById = firstById(data.speakers);
        QStringList lines;
        for (const Excerpt &quote : data.firstQuotes.mid(0, quotePreviewLines))
            lines << quoteLine(quote, codeNames, recordingById, speakerById);
        scope.quoteTablePreview = lines.join(u'\n');
        // With 10 quotes on stored lines, four are shown and the text ends in “… +6 more quotes”.
        if (quoteLineCount > quotePreviewLines) {
            scope.quoteTablePreview += QStringLiteral("\n… +") + QString::number(quoteLineCount - quotePreviewLines)
                + QStringLiteral(" more quotes");
        }
    }
    return scope;
}

QString ExportScope::previewCSV(const QString &text, int maxLines)
{
    static const QRegularExpression newline(QStringLiteral("[\\n\\v\\f\\r\\x{85}\\x{2028}\\x{2029}]"));
    const QStringList lines = text.split(newline, Qt::SkipEmptyParts);
    QString preview = lines.mid(0, maxLines).join(u'\n');
    // With 12 lines and a maxLines of 5, the first 5 are kept and “… +7 more rows” follows.
    if (lines.size() > maxLines) {
        preview += QStringLiteral("\n… +") + QString::number(lines.size() - maxLines) + QStringLiteral(" more rows");
    }
    return preview;
}
