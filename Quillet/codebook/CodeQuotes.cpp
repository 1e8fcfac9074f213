/*
 * Turns coded transcript lines from the store into quotations for the screen, and into flat rows
 * for export. read() fetches and hands over to build(), which filters, orders and groups the
 * excerpts without touching the store; withContexts() later adds the neighbouring lines to the
 * finished list. The audit trail takes a separate path that keeps one row per coding and joins
 * nothing. Lookups go through tables of pointers into the fetched lists, so those lists must
 * outlive the tables.
 */
#include "CodeQuotes.h"

#include <BrevaneData/BrevaneDatabase.h>
#include <BrevaneExport/Timecode.h>
#include <BrevaneModel/PassageGrouping.h>
#include <BrevaneModel/TextService.h>

#include <QCoreApplication>

#include <algorithm>
#include <limits>

namespace {

QString unknownRecording()
{
    // The context is spelled out because a free function has no tr() of its own; under another
    // name the existing translation would not be found.
    return QCoreApplication::translate("CodeBrowserState", "Unknown Recording");
}

// Maps each id to its row without copying it: the pointers are valid only while `rows` lives
// unchanged. When an id occurs twice, the first row wins.
template<typename T> QHash<QUuid, const T *> byId(const QList<T> &rows)
{
    QHash<QUuid, const T *> table;
    table.reserve(rows.size());
    for (const T &row : rows) {
        if (!table.contains(row.id))
            table.insert(row.id, &row);
    }
    return table;
}

// Gives an empty name both for a line without a speaker and for a speaker id that is not in the
// table.
QString speakerNameOf(const std::optional<QUuid> &speakerId, const QHash<QUuid, const Speaker *> &speakers)
{
    if (!speakerId)
        return {};
    const Speaker *speaker = speakers.value(*speakerId);
    return speaker ? speaker->displayName : QString();
}

// Localized and case-insensitive first; names that differ only in letter case are then told apart by their exact
// text, so the order stays consistent however the rows arrive.
int compareNames(const QString &left, const QString &right)
{
    if (const int order = TextService::localizedCaseInsensitiveCompare(left, right))
        return order;
    return TextService::codePointCompare(left, right);
}

std::optional<CodeQuote::Context> contextOf(const std::optional<Segment> &line,
                                            const QHash<QUuid, const Speaker *> &speakers)
{
    if (!line)
        return std::nullopt;
    return CodeQuote::Context { line->text, speakerNameOf(line->speakerId, speakers) };
}

} // namespace

QList<CodeQuote> CodeQuotes::read(const BrevaneDatabase &store, const QSet<QUuid> &codeIds)
{
    ExcerptQuery query;
    query.codeIds = codeIds;
    const QList<Excerpt> excerpts = store.fetchExcerpts(query);
    QList<QUuid> lineIds;
    lineIds.reserve(excerpts.size());
    for (const Excerpt &excerpt : excerpts)
        lineIds.append(excerpt.line.id);
    return build(excerpts, store.fetchLineNumbers(lineIds), store.fetchAllCodes(), store.fetchAllRecordings(),
                 store.fetchAllSpeakers());
}

QList<CodeQuote> CodeQuotes::withContexts(const BrevaneDatabase &store, QList<CodeQuote> quotes)
{
    if (quotes.isEmpty())
        return quotes;
    QList<QUuid> ends;
    ends.reserve(quotes.size() * 2);
    for (const CodeQuote &quote : std::as_const(quotes)) {
        ends.append(quote.segmentId);
        if (quote.lastSegmentId != quote.segmentId)
            ends.append(quote.lastSegmentId);
    }
    QHash<QUuid, SegmentContext> around;
    QList<Speaker> speakers;
    // Both reads finish before any quotation is touched, so a failure in either returns the whole
    // list as it came in, never half filled.
    try {
        around = store.fetchLineContexts(ends);
        speakers = store.fetchAllSpeakers();
    } catch (const std::exception &) {
        // The lines around are a reading aid: without them the quotations still show, their context empty.
        return quotes;
    }
    const QHash<QUuid, const Speaker *> speakerTable = byId(speakers);
    for (CodeQuote &quote : quotes) {
        // The line before comes from the passage's first line and the line after from its last;
        // for a single line both ids are the same.
        quote.previousContext = contextOf(around.value(quote.segmentId).previous, speakerTable);
        quote.nextContext = contextOf(around.value(quote.lastSegmentId).next, speakerTable);
    }
    return quotes;
}

QList<CodeQuote> CodeQuotes::build(const QList<Excerpt> &excerpts, const QHash<QUuid, qint64> &lineNumbers,
                                   const QList<Code> &codes, const QList<Recording> &recordings,
                                   const QList<Speaker> &speakers)
{
    const QHash<QUuid, const Recording *> recordingTable = byId(recordings);
    const QHash<QUuid, const Speaker *> speakerTable = byId(speakers);
    const QHash<QUuid, const Code *> codeTable = byId(codes);

    QList<const Recording *> byName;
    byName.reserve(recordings.size());
    for (const Recording &recording : recordings)
        byName.append(&recording);
    std::stable_sort(byName.begin(), byName.end(), [](const Recording *left, const Recording *right) {
        return TextService::localizedCaseInsensitiveCompare(left->displayName, right->displayName) < 0;
    });
    // Sorting by position instead of by name keeps recordings apart whose names compare equal: as
    // ranks 0 and 1 their lines stay in two blocks, where equal names would mix them by
    // orderIndex.
    QHash<QUuid, int> rank;
    for (int position = 0; position < byName.size(); ++position) {
        if (!rank.contains(byName[position]->id))
            rank.insert(byName[position]->id, position);
    }

    // Accepted only, recordings by name (one that is gone after all others), then lines in reading order; two
    // codings of one line keep the order the store gave them.
    QList<const Excerpt *> ordered;
    ordered.reserve(excerpts.size());
    for (const Excerpt &excerpt : excerpts) {
        if (excerpt.assignment.status == CodeAssignmentStatus::accepted)
            ordered.append(&excerpt);
    }
    const auto rankOf = [&](const Excerpt *excerpt) {
        // A recording that is not in the table gets the largest int, which no real position
        // reaches.
        return rank.value(excerpt->line.recordingId, std::numeric_limits<int>::max());
    };
    std::stable_sort(ordered.begin(), ordered.end(), [&](const Excerpt *left, const Excerpt *right) {
        const int leftRank = rankOf(left);
        const int rightRank = rankOf(right);
        if (leftRank != rightRank)
            return leftRank < rightRank;
        return left->line.orderIndex < right->line.orderIndex;
    });

    // Items are appended in the order of `ordered`, one for one, so the positions that group()
    // returns serve as indexes into `ordered` as well. Neighbouring items are already in reading
    // order here, which the first and last line of a passage depend on.
    QList<PassageGrouping::Item> items;
    items.reserve(ordered.size());
    for (const Excerpt *excerpt : std::as_const(ordered)) {
        // The last value tells whether the coding covers its full line, measured against the
        // line's character count.
        items.append(PassageGrouping::Item {
            excerpt->assignment.codeId, excerpt->line.recordingId, lineNumbers.value(excerpt->line.id),
            excerpt->assignment.isWholeSegment(TextService::characterCount(excerpt->line.text)) });
    }

    QList<CodeQuote> quotes;
    for (const QList<qsizetype> &group : PassageGrouping::group(items)) {
        const Excerpt &first = *ordered.at(group.first());
        const Excerpt &last = *ordered.at(group.last());
        CodeQuote quote;
        // The passage takes the id of its first coding. In a group of one, first and last are the
        // same excerpt, so segmentId equals lastSegmentId, which withContexts() checks for.
        quote.id = first.assignment.id;
        quote.segmentId = first.line.id;
        quote.lastSegmentId = last.line.id;
        quote.recordingId = first.line.recordingId;
        // A code that is not in the table leaves the name empty, whereas a recording that is not
        // there gets a placeholder name.
        if (const Code *code = codeTable.value(first.assignment.codeId))
            quote.codeName = code->name;
        const Recording *recording = recordingTable.value(first.line.recordingId);
        quote.recordingName = recording ? recording->displayName : unknownRecording();

        QList<PassageGrouping::Part> parts;
        QSet<QString> speakerNames;
        for (const qsizetype position : group) {
            const Segment &line = ordered.at(position)->line;
            const QString speaker = speakerNameOf(line.speakerId, speakerTable);
            speakerNames.insert(speaker);
            parts.append(PassageGrouping::Part { speaker, line.text });
        }
        // A passage names a speaker only when all its lines agree. The empty name counts as a
        // value too: one line by "Ana" and one without a speaker make two entries, so the passage
        // shows none.
        quote.speakerName = speakerNames.size() == 1 ? *speakerNames.cbegin() : QString();
        // A single coding may cover just part of its line, so its text is cut by the assignment
        // and its timecode is the line's start. A joined passage uses the full lines and runs from
        // the start of the first to the end of the last.
        if (group.size() == 1) {
            quote.text = first.assignment.quotedText(first.line.text);
            quote.timecode = Timecode::shortTimecode(first.line.start);
        } else {
            quote.text = PassageGrouping::joinedText(parts);
            quote.timecode
                = Timecode::shortTimecode(first.line.start) + u'\u2013' + Timecode::shortTimecode(last.line.end);
        }
        quotes.append(quote);
    }
    return quotes;
}

QList<CodedQuoteRow> CodeQuotes::exportRows(const QList<CodeQuote> &quotes)
{
    QList<CodedQuoteRow> rows;
    rows.reserve(quotes.size());
    for (const CodeQuote &quote : quotes) {
        // The status can be a fixed word because build() lets only accepted codings through.
        // Source and rationale are left empty here; auditTrailRows() fills them.
        rows.append(CodedQuoteRow { quote.codeName, quote.text, quote.recordingName, quote.timecode, quote.speakerName,
                                    QStringLiteral("accepted"), QString(), std::nullopt });
    }
    return rows;
}

QList<CodedQuoteRow> CodeQuotes::readAuditTrail(const BrevaneDatabase &store)
{
    ExcerptQuery everything;
    everything.acceptedOnly = false;
    return auditTrailRows(store.fetchAllCodes(), store.fetchExcerpts(everything), store.fetchAllRecordings(),
                          store.fetchAllSpeakers());
}

// Writes each coding as its own row with its own quoted text, so two neighbouring lines of one
// code stay two rows here, where build() might join them.
QList<CodedQuoteRow> CodeQuotes::auditTrailRows(const QList<Code> &codes, const QList<Excerpt> &excerpts,
                                                const QList<Recording> &recordings, const QList<Speaker> &speakers)
{
    const QHash<QUuid, const Code *> codeTable = byId(codes);
    const QHash<QUuid, const Recording *> recordingTable = byId(recordings);
    const QHash<QUuid, const Speaker *> speakerTable = byId(speakers);

    QList<CodedQuoteRow> rows;
    rows.reserve(excerpts.size());
    for (const Excerpt &excerpt : excerpts) {
        const Code *code = codeTable.value(excerpt.assignment.codeId);
        if (!code)
            continue;
        const Recording *recording = recordingTable.value(excerpt.line.recordingId);
        const CodeAssignment &assignment = excerpt.assignment;
        rows.append(CodedQuoteRow { code->name, assignment.quotedText(excerpt.line.text),
                                    recording ? recording->displayName : unknownRecording(),
                                    Timecode::shortTimecode(excerpt.line.start),
                                    speakerNameOf(excerpt.line.speakerId, speakerTable), rawValue(assignment.status),
                                    rawValue(assignment.source), assignment.aiRationale });
    }
    // Code names are compared down to their exact text, so the rows of "Trust" and "trust" form
    // two runs; ignoring case alone would mix them by recording. The stable sort leaves rows with
    // equal code and recording names in the order of `excerpts`.
    std::stable_sort(rows.begin(), rows.end(), [](const CodedQuoteRow &left, const CodedQuoteRow &right) {
        if (const int order = compareNames(left.codeName, right.codeName))
            return order < 0;
        return TextService::localizedCaseInsensitiveCompare(left.recordingName, right.recordingName) < 0;
    });
    return rows;
}
