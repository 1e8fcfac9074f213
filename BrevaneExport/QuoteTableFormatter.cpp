/*
 * Joins accepted assignments with their segments, recordings and speakers, groups the resulting
 * quotations by code, and lays them out as a styled document that is then encoded as DOCX. The
 * lookups are built first, so resolving an assignment needs no search through the lists. Codes are
 * then walked in tree order, and each takes its own group. No state outlives a call.
 */
#include "QuoteTableFormatter.h"

#include "AppKitDocxEncoder.h"
#include "CodeTree.h"
#include "CodedSegments.h"
#include "StyledDocument.h"
#include "Timecode.h"

#include <BrevaneModel/TextService.h>

#include <QHash>
#include <QUuid>

#include <algorithm>

namespace {

// One quotation with its ids already replaced by printable text, so sorting and layout need no
// further lookups. An empty speakerName means there is no speaker to print.
struct ResolvedQuote
{
    QString text;
    QString speakerName;
    QString recordingName;
    QString timecode;
};

// Maps each id to one field of its item. When an id occurs twice the first item wins, because a
// later one is not inserted. Value can't be deduced from the arguments, so callers name it.
template<typename Value, typename Item, typename Field>
QHash<QUuid, Value> indexFirst(const QList<Item> &items, Field field)
{
    QHash<QUuid, Value> index;
    index.reserve(items.size());
    for (const Item &item : items) {
        if (!index.contains(item.id)) {
            index.insert(item.id, field(item));
        }
    }
    return index;
}

QString sourceLine(const ResolvedQuote &quote)
{
    QStringList parts;
    // An empty speaker is left out before joining; otherwise the line would begin with a stray
    // separator.
    if (!quote.speakerName.isEmpty()) {
        parts << quote.speakerName;
    }
    parts << quote.recordingName << quote.timecode;
    return parts.join(QStringLiteral(" · "));
}

} // namespace

QByteArray QuoteTableFormatter::docx(const QString &projectTitle, const QList<Code> &codes,
                                     const QList<CodeAssignment> &assignments, const QList<Segment> &segments,
                                     const QList<Recording> &recordings, const QList<Speaker> &speakers)
{
    const QHash<QUuid, const Segment *> segmentById = CodedSegments::index(segments, assignments);
    const auto recordingName = indexFirst<QString>(recordings, [](const Recording &item) { return item.displayName; });
    const auto speakerName = indexFirst<QString>(speakers, [](const Speaker &item) { return item.displayName; });

    QHash<QUuid, QList<ResolvedQuote>> quotesByCode;
    for (const CodeAssignment &assignment : assignments) {
        // Pending and rejected decisions stop here, so they also don't count when a code is tested
        // for having no quotations.
        if (assignment.status != CodeAssignmentStatus::accepted) {
            continue;
        }
        const Segment *segment = segmentById.value(assignment.segmentId, nullptr);
        if (!segment) {
            continue;
        }
        quotesByCode[assignment.codeId].append(ResolvedQuote {
            assignment.quotedText(segment->text),
            segment->speakerId ? speakerName.value(*segment->speakerId) : QString(),
            recordingName.value(segment->recordingId, QStringLiteral("Unknown Recording")),
            Timecode::shortTimecode(segment->start),
        });
    }

    StyledDocument document;
    document.append(projectTitle + QStringLiteral(" — Coded Quotations\n\n"), TextAttributes::boldSystemFont(22));
    for (const CodeTreeRow &row : CodeTree::flattened(codes)) {
        const int depth = row.depth;
        document.append(row.code.name + u'\n', TextAttributes::boldSystemFont(16).indentedForDepth(depth));
        // A definition of nothing but white space counts as missing and gets no paragraph.
        const QString definition = TextService::trimmed(row.code.definition);
        if (!definition.isEmpty()) {
            document.append(definition + u'\n',
                            TextAttributes::italicSystemFont(11).withGrey(0.35).indentedForDepth(depth));
        }
        document.append(QStringLiteral("\n"));

        // A code without accepted quotations has no entry, and value() then gives an empty list,
        // which leads to the placeholder line below.
        QList<ResolvedQuote> quotes = quotesByCode.value(row.code.id);
        // By recording only: quotations of one recording keep the order of the given assignments.
        std::stable_sort(quotes.begin(), quotes.end(), [](const ResolvedQuote &left, const ResolvedQuote &right) {
            return TextService::localizedCaseInsensitiveCompare(left.recordingName, right.recordingName) < 0;
        });
        const TextAttributes captionStyle = TextAttributes::systemFont(10).withGrey(0.45).indentedForDepth(depth);
        if (quotes.isEmpty()) {
            document.append(QStringLiteral("No quotations yet.\n\n"), captionStyle);
        }
        for (const ResolvedQuote &quote : quotes) {
            document.append(u'\u201C' + quote.text + QStringLiteral("\u201D\n"),
                            TextAttributes::systemFont(13).indentedForDepth(depth));
            document.append(sourceLine(quote) + QStringLiteral("\n\n"), captionStyle);
        }
    }
    return AppKitDocxEncoder::encode(document);
}
