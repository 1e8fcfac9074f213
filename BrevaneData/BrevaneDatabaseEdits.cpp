// BrevaneDatabase: splitting, merging and re-texting transcript lines, and undoing those edits.
#include "BrevaneDatabase.h"

#include "CodeAssignmentRecord.h"
#include "FindingEvidenceRecord.h"
#include "RowReader.h"
#include "SegmentRecord.h"

#include <BrevaneModel/GraphemeText.h>
#include <BrevaneModel/StoredForm.h>
#include <BrevaneModel/TextService.h>

namespace {

using Segments = RecordTable<SegmentRecord>;
using CodeAssignments = RecordTable<CodeAssignmentRecord>;

// Turns a missing line into a SegmentEditError, so the edits below can use the result without
// testing it.
Segment requireSegment(SqliteConnection &db, const QUuid &id)
{
    std::optional<Segment> segment = Segments::fetchOne(db, id);
    if (!segment)
        throw SegmentEditError(SegmentEditError::Case::segmentNotFound);
    return *segment;
}

// Reads the coding as stored at the moment of the call. The edits call it before they change any
// assignment and keep that list for the undo snapshot.
QList<CodeAssignment> assignmentsOf(SqliteConnection &db, const QUuid &segmentId)
{
    return CodeAssignments::fetch(db, "WHERE \"segmentId\" = ?", segmentId);
}

// A recording's lines read in ascending orderIndex, and the numbers need not be consecutive: a split takes a
// free number between the line and the next, a merge leaves the second line's number unused. So an edit near the
// start of a long recording rewrites two rows, not every later line. Only when two neighbours leave no number
// between them is the recording renumbered, once, with room between every pair of lines.
constexpr qint64 lineSpacing = 1024;

// Empty when the line is not stored. slotAfter treats that as an error, while restore uses it to
// tell a line that still exists from one it must insert.
std::optional<qint64> orderIndexOf(SqliteConnection &db, const QUuid &segmentId)
{
    CachedStatement query = db.cached(R"(SELECT "orderIndex" FROM "segment" WHERE "id" = ?)");
    query->bind(1, ColumnText::uuid(segmentId));
    if (!query->step())
        return std::nullopt;
    return query->integer(0);
}

// The smallest number strictly above `after`, or empty when no line of the recording follows. It
// returns the number, not the line, which is enough both to find a gap and to check that two lines
// are neighbours.
std::optional<qint64> nextOrderIndex(SqliteConnection &db, const QUuid &recordingId, qint64 after)
{
    CachedStatement query = db.cached(R"(SELECT "orderIndex" FROM "segment" WHERE "recordingId" = ? AND "orderIndex" > ?
                                         ORDER BY "orderIndex" LIMIT 1)");
    query->bind(1, ColumnText::uuid(recordingId)).bind(2, after);
    if (!query->step())
        return std::nullopt;
    return query->integer(0);
}

// Positions count from 1, so the lines become 1024, 2048, 3072 and so on in their present order,
// with the id deciding between equal numbers. Any orderIndex read before this call is out of date
// afterwards.
void spaceLines(SqliteConnection &db, const QUuid &recordingId)
{
    CachedStatement respace = db.cached(R"(UPDATE "segment" SET "orderIndex" = ranked."position" * ?
        FROM (SELECT "id", row_number() OVER (ORDER BY "orderIndex", "id") AS "position" FROM "segment"
              WHERE "recordingId" = ?) AS ranked
        WHERE "segment"."id" = ranked."id")");
    respace->bind(1, lineSpacing).bind(2, ColumnText::uuid(recordingId));
    respace->execute();
}

struct Slot
{
    qint64 anchor = 0; // the orderIndex of the line the slot follows, after any renumbering
    qint64 free = 0; // a number strictly between that line and the next
    bool renumbered = false;
};

// A free orderIndex right after the stored line `anchorId` of `recordingId`: `preferred` when it lies there.
Slot slotAfter(SqliteConnection &db, const QUuid &recordingId, const QUuid &anchorId,
               std::optional<qint64> preferred = std::nullopt)
{
    // The first pass tries the numbers as they stand. If there is no room it renumbers the
    // recording, and the second pass reads the anchor and its neighbour again, since both have
    // changed.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::optional<qint64> anchor = orderIndexOf(db, anchorId);
        if (!anchor)
            throw SegmentEditError(SegmentEditError::Case::segmentNotFound);
        const bool renumbered = attempt > 0;
        const std::optional<qint64> next = nextOrderIndex(db, recordingId, *anchor);
        // The preferred number must lie strictly inside the gap. Between 4 and 9, a preferred 6 is
        // used, while 9 is refused because the next line holds it.
        if (preferred && *preferred > *anchor && (!next || *preferred < *next))
            return { *anchor, *preferred, renumbered };
        // After the last line there is no upper limit, so the new line gets the full spacing.
        if (!next)
            return { *anchor, *anchor + lineSpacing, renumbered };
        // Takes the middle of the gap, which leaves room on both sides for later splits: 1024 and
        // 2048 give 1536, 4 and 6 give 5. Neighbours such as 4 and 5 have nothing between them and
        // fall through to the renumbering.
        if (*next - *anchor >= 2)
            return { *anchor, *anchor + (*next - *anchor) / 2, renumbered };
        spaceLines(db, recordingId);
    }
    throw SegmentEditError(SegmentEditError::Case::segmentNotFound);
}

struct WordPartition
{
    QList<Word> left;
    QList<Word> right;
    double splitTime = 0.0;
};

// Measures text in its normal form, the form in which partitionWords also compares the words with
// the line, so the growing word list and the left part are counted on one scale.
qsizetype normalLength(const QString &text)
{
    return GraphemeText(GraphemeText(text).normalForm()).length();
}

// Divides the timed words between the two parts of a split, when they spell the line's text; otherwise neither
// part keeps word timings and the time span is cut in proportion to the offset.
WordPartition partitionWords(const Segment &original, const QString &leftText, double offsetFraction)
{
    // The time for a cut with no usable word timings. A line from 10.0 to 20.0 cut at character 3
    // of 12 is divided at 12.5.
    const double fallback = original.start + (original.end - original.start) * offsetFraction;
    if (original.words.isEmpty())
        return { {}, {}, fallback };
    QStringList spoken;
    for (const Word &word : original.words)
        spoken.append(word.text);
    // The words, joined by single spaces, must still spell the line. Once the text has been
    // changed by hand, counting through the words would no longer find the place of the cut.
    if (!TextService::canonicallyEqual(GraphemeText(spoken.join(QLatin1Char(' '))).normalForm(),
                                       GraphemeText(original.text).normalForm()))
        return { {}, {}, fallback };

    // Words are added until they are at least as long as the left text. For "good morning all" cut
    // after "good mor" the target is 8: "good" gives 4, "good morning" gives 12, so two words go
    // left. A word the cut runs through therefore stays whole in the left part.
    const qsizetype target = normalLength(leftText);
    // If the target is not reached, every word stays on the left.
    qsizetype leftCount = original.words.size();
    QString accumulated;
    for (qsizetype index = 0; index < original.words.size(); ++index) {
        if (!accumulated.isEmpty())
            accumulated += QLatin1Char(' ');
        accumulated += original.words[index].text;
        if (normalLength(accumulated) >= target) {
            leftCount = index + 1;
            break;
        }
    }
    WordPartition partition { original.words.mid(0, leftCount), original.words.mid(leftCount), fallback };
    // The cut falls midway through the pause between the two words: an end at 2.0 and a start at
    // 2.4 give 2.2. When one side has no words there is no such pause, and the proportional time
    // stays.
    if (!partition.left.isEmpty() && !partition.right.isEmpty())
        partition.splitTime = (partition.left.last().end + partition.right.first().start) * 0.5;
    return partition;
}

// The left part keeps the line's id and the right part becomes a new line directly after it. The
// offset, like the assignment ranges, counts in GraphemeText units of the untrimmed text.
SegmentSplitResult split(SqliteConnection &db, const QUuid &id, qint64 offset, const QUuid &rightId)
{
    const Segment original = requireSegment(db, id);
    const GraphemeText text(original.text);
    const qsizetype length = text.length();
    // Both ends are excluded, since a cut at 0 or at the full length would leave one part with no
    // characters.
    if (offset <= 0 || offset >= length)
        throw SegmentEditError(SegmentEditError::Case::splitOffsetOutOfBounds);

    const QDateTime now = StoredForm::now();
    const QString leftText = text.trimmedSlice(0, offset);
    const QString rightText = text.trimmedSlice(offset, length);
    const WordPartition words = partitionWords(original, leftText, double(offset) / double(length));

    // Must come before the lines are written, because finding a slot can renumber the whole
    // recording.
    const Slot slot = slotAfter(db, original.recordingId, original.id);
    Segment left = original;
    // After a renumbering `original` still holds the old number. Writing that back would put the
    // line out of place, so the number read with the slot is used.
    left.orderIndex = slot.anchor;
    left.text = leftText;
    left.end = words.splitTime;
    left.words = words.left;
    left.edited = true;
    left.updatedAt = now;
    // A null rightId asks for a fresh id; any other value is used as given. The new line keeps the
    // recording and speaker, and counts as edited.
    const Segment right { rightId.isNull() ? QUuid::createUuid() : rightId,
                          original.recordingId,
                          original.speakerId,
                          words.splitTime,
                          original.end,
                          rightText,
                          slot.free,
                          words.right,
                          true,
                          now,
                          now };

    Segments::update(db, left);
    // The right line is stored before any assignment is moved onto it below.
    Segments::insert(db, right);

    // Both parts were trimmed, so characters dropped at their start must be taken off the ranges
    // too. Cutting "ab cd" at 2 leaves " cd", stored as "cd" with a lead of 1; coding on 3 to 5
    // becomes 0 to 2 on the right line.
    const qsizetype leftLead = text.leadingWhitespace(0, offset);
    const qsizetype rightLead = text.leadingWhitespace(offset, length);
    const qint64 leftLength = GraphemeText(leftText).length();
    const qint64 rightLength = GraphemeText(rightText).length();
    const QList<CodeAssignment> captured = assignmentsOf(db, id);
    for (CodeAssignment assignment : captured) {
        // A stored range may reach past the text, so it is first cut to the line, with the end
        // never before the start.
        const qint64 lo = std::clamp<qint64>(assignment.rangeStart, 0, length);
        const qint64 hi = std::clamp<qint64>(assignment.rangeEnd, lo, length);
        qint64 start = 0;
        qint64 end = 0;
        qint64 bound = 0;
        // Ranges exclude their end, so one ending exactly at the cut is wholly on the left. An
        // empty range at the cut also matches here first and stays left.
        if (hi <= offset) {
            start = lo - leftLead;
            end = hi - leftLead;
            bound = leftLength;
        } else if (lo >= offset) {
            assignment.segmentId = right.id;
            start = lo - offset - rightLead;
            end = hi - offset - rightLead;
            bound = rightLength;
        } else {
            // Across the cut only the left piece stays coded; no assignment is created for the right part.
            start = lo - leftLead;
            end = leftLength;
            bound = leftLength;
        }
        // A range can begin or end in whitespace that was trimmed away. In "ab cd" cut at 2,
        // coding on 2 to 5 gives a start of -1, which becomes 0.
        assignment.rangeStart = std::clamp<qint64>(start, 0, bound);
        assignment.rangeEnd = std::clamp<qint64>(end, assignment.rangeStart, bound);
        assignment.updatedAt = now;
        CodeAssignments::update(db, assignment);
    }
    // The snapshot holds the line and its coding from before the edit, plus the new line's id,
    // which restore deletes.
    return { left,
             right,
             StructuralEditSnapshot(StructuralEditSnapshot::Kind::split, original.recordingId, { original }, captured,
                                    { right.id }),
             slot.renumbered,
             {} };
}

// The touched lines as the edit left them, read in the edit's transaction. `renumbered` names the recording whose
// lines all took new numbers, when one did.
EditedLines readBack(SqliteConnection &db, const QList<QUuid> &touched, const std::optional<QUuid> &renumbered)
{
    EditedLines edited;
    // The same id can be named more than once, as when several snapshots of one undo step share a
    // line. It is reported once.
    QSet<QUuid> seen;
    for (const QUuid &id : touched) {
        if (seen.contains(id))
            continue;
        seen.insert(id);
        // The stored rows decide the result: an id still found is returned with its present
        // coding, and one no longer found is reported as removed.
        if (std::optional<Segment> line = Segments::fetchOne(db, id)) {
            edited.lines.append(std::move(*line));
            edited.assignments.append(assignmentsOf(db, id));
        } else {
            edited.removedIds.append(id);
        }
    }
    std::stable_sort(edited.lines.begin(), edited.lines.end(),
                     [](const Segment &left, const Segment &right) { return left.orderIndex < right.orderIndex; });
    // After a renumbering, lines the edit did not touch have new numbers as well. Only their ids
    // and numbers are read, not their text.
    if (renumbered) {
        CachedStatement places = db.cached(R"(SELECT "id", "orderIndex" FROM "segment" WHERE "recordingId" = ?)");
        places->bind(1, ColumnText::uuid(*renumbered));
        while (places->step()) {
            RowReader row(*places, "segment");
            const QUuid id = row.uuid();
            edited.orderIndexes.insert(id, row.integer());
        }
    }
    return edited;
}

// Collects the lines the snapshots bring back and the lines they take out. readBack then reports
// the latter as removed, because restore has deleted them by that time.
QList<QUuid> touchedBy(const QList<StructuralEditSnapshot> &snapshots)
{
    QList<QUuid> touched;
    for (const StructuralEditSnapshot &snapshot : snapshots) {
        for (const Segment &line : snapshot.segments())
            touched.append(line.id);
        touched.append(snapshot.insertedSegmentIds());
    }
    return touched;
}

bool hasEvidence(SqliteConnection &db, const QUuid &assignmentId)
{
    CachedStatement linked = db.cached(R"(SELECT count(*) FROM "finding_evidence" WHERE "assignmentId" = ?)");
    linked->bind(1, ColumnText::uuid(assignmentId));
    // A count without grouping gives one row even when nothing matches, so the result can be read
    // without testing the step.
    linked->step();
    return linked->integer(0) > 0;
}

// The first line keeps its id, speaker and place and takes in the second, which is deleted. The
// order of the two ids matters.
SegmentMergeResult merge(SqliteConnection &db, const QUuid &firstId, const QUuid &secondId)
{
    const Segment first = requireSegment(db, firstId);
    const Segment second = requireSegment(db, secondId);
    if (first.recordingId != second.recordingId)
        throw SegmentEditError(SegmentEditError::Case::segmentsFromDifferentRecordings);
    // Neighbours are recognised by the next number in use, not by a difference of 1. Lines at 1024
    // and 2048 can merge, unless another line stands between them, say at 1536.
    if (second.orderIndex <= first.orderIndex
        || nextOrderIndex(db, first.recordingId, first.orderIndex) != second.orderIndex)
        throw SegmentEditError(SegmentEditError::Case::segmentsNotAdjacent);

    const QDateTime now = StoredForm::now();
    Segment merged = first;
    QStringList texts;
    // An empty text is left out, so that the join adds no stray space at either end.
    for (const QString &text : { first.text, second.text }) {
        if (!text.isEmpty())
            texts.append(text);
    }
    merged.text = texts.join(QLatin1Char(' '));
    merged.start = std::min(first.start, second.start);
    merged.end = std::max(first.end, second.end);
    merged.words = first.words + second.words;
    merged.edited = true;
    merged.updatedAt = now;

    const QList<CodeAssignment> firstAssignments = assignmentsOf(db, first.id);
    const QList<CodeAssignment> secondAssignments = assignmentsOf(db, second.id);
    // How far the second line's ranges move: the first text and the joining space. After "hello"
    // the shift is 6, so coding on 0 to 3 lands on 6 to 9. With either text empty no space was
    // added, and the ranges stay where they are.
    const qint64 shift = !first.text.isEmpty() && !second.text.isEmpty() ? GraphemeText(first.text).length() + 1 : 0;
    const qint64 secondLength = GraphemeText(second.text).length();

    // The coding the merged line carries so far: the first line's, then what moves over from the second.
    QList<CodeAssignment> onMergedLine = firstAssignments;
    for (CodeAssignment moving : secondAssignments) {
        const qint64 lo = std::clamp<qint64>(moving.rangeStart, 0, secondLength);
        const qint64 hi = std::clamp<qint64>(moving.rangeEnd, lo, secondLength);
        const qint64 start = lo + shift;
        const qint64 end = hi + shift;

        // The same code with the same status, on the merged line, either already covers this range (a
        // duplicate) or touches it (one coding that the line break had cut in two, such as two lines coded
        // whole): then the merged line's coding takes in the range and this one goes. Coding that is evidence
        // of a finding is never deleted; disjoint coding of the same code stays as it is.
        CodeAssignment *covering = nullptr;
        CodeAssignment *touching = nullptr;
        // Taken by reference, because the pointers set here are used below to widen an entry of
        // this same list. The list grows only at the end of a pass, when they are no longer
        // needed.
        for (CodeAssignment &kept : onMergedLine) {
            if (kept.codeId != moving.codeId || kept.status != moving.status)
                continue;
            if (kept.rangeStart <= start && end <= kept.rangeEnd && !covering)
                covering = &kept;
            const bool overlaps = start < kept.rangeEnd && kept.rangeStart < end;
            // Besides ranges that meet exactly, this accepts a gap of just the joining space. With
            // "hello" first, coding on 0 to 5 and a moved range of 6 to 9 adjoin, since 5 is shift
            // - 1, and they become one coding on 0 to 9.
            const bool adjoins = kept.rangeEnd == start || end == kept.rangeStart
                || (shift > 0 && kept.rangeEnd == shift - 1 && start == shift);
            if ((overlaps || adjoins) && !touching)
                touching = &kept;
        }
        // An assignment with evidence skips the folding and is moved below, even when that leaves
        // two overlapping codings of the same code.
        if ((covering || touching) && !hasEvidence(db, moving.id)) {
            // A covering range needs no change. Only a touching one is widened to take in both.
            if (!covering) {
                touching->rangeStart = std::min(touching->rangeStart, start);
                touching->rangeEnd = std::max(touching->rangeEnd, end);
                touching->updatedAt = now;
                CodeAssignments::update(db, *touching);
            }
            CodeAssignments::deleteOne(db, moving.id);
            continue;
        }
        moving.segmentId = first.id;
        moving.rangeStart = start;
        moving.rangeEnd = end;
        moving.updatedAt = now;
        CodeAssignments::update(db, moving);
        // Later assignments of the second line are compared with this one too, so they can be
        // folded into it.
        onMergedLine.append(moving);
    }

    Segments::update(db, merged);
    // Each assignment of the second line has by now been moved to the first or deleted, so none
    // still names the line being removed.
    Segments::deleteOne(db, second.id);
    return { merged,
             StructuralEditSnapshot(StructuralEditSnapshot::Kind::merge, first.recordingId, { first, second },
                                    firstAssignments + secondAssignments, {}),
             {} };
}

// Replaces the text and then fits the line's coding to it. The line keeps its place, times and
// words; only the text, the edited mark and the date change.
SegmentTextEditResult editText(SqliteConnection &db, const QUuid &id, const QString &newText)
{
    const Segment original = requireSegment(db, id);
    const QList<CodeAssignment> captured = assignmentsOf(db, id);
    const QDateTime now = StoredForm::now();
    Segment updated = original;
    updated.text = newText;
    updated.edited = true;
    updated.updatedAt = now;
    Segments::update(db, updated);

    StructuralEditSnapshot snapshot(StructuralEditSnapshot::Kind::textEdit, original.recordingId, { original },
                                    captured, {});
    // The two texts differ at most in how the same characters are encoded, so the ranges still fit
    // and the coding keeps its dates.
    if (TextService::canonicallyEqual(newText, original.text))
        return { updated, snapshot, {} };

    const qint64 oldLength = GraphemeText(original.text).length();
    const qint64 newLength = GraphemeText(newText).length();
    for (CodeAssignment assignment : captured) {
        // Coding of the whole line stays coding of the whole line, however much the text grows or
        // shrinks.
        if (assignment.isWholeSegment(oldLength)) {
            assignment.rangeEnd = newLength;
        } else {
            const QString quote = assignment.quotedText(original.text);
            const auto found
                = quote.isEmpty() ? std::nullopt : GraphemeText::closestRange(quote, newText, assignment.rangeStart);
            // When the quoted words are gone, or the range was empty, the coding widens to the
            // whole new text instead of being dropped.
            assignment.rangeStart = found ? found->first : 0;
            assignment.rangeEnd = found ? found->second : newLength;
        }
        assignment.updatedAt = now;
        CodeAssignments::update(db, assignment);
    }
    return { updated, snapshot, {} };
}

// True when bringing a line back renumbered the recording's lines.
bool restore(SqliteConnection &db, const StructuralEditSnapshot &snapshot)
{
    bool renumbered = false;
    // Lines the edit added go first, so they no longer stand between the restored lines or hold a
    // number one of them needs.
    for (const QUuid &inserted : snapshot.insertedSegmentIds())
        Segments::deleteOne(db, inserted);
    // A line still stored keeps its place; a line the edit removed goes back right after the line before it, under
    // its old number when that is still free there.
    const QList<Segment> &segments = snapshot.segments();
    // The order of the snapshot's lines matters: each missing line is placed after the one before
    // it in the list, which is stored by the time it is reached.
    for (qsizetype index = 0; index < segments.size(); ++index) {
        Segment restored = segments[index];
        if (const std::optional<qint64> current = orderIndexOf(db, restored.id)) {
            // The snapshot's own number may date from before a renumbering, so the present one is
            // kept while the rest of the line returns to its old content.
            restored.orderIndex = *current;
            Segments::update(db, restored);
        } else {
            // A missing first line has no predecessor to follow and goes in under the number in
            // the snapshot.
            if (index > 0) {
                const Slot slot = slotAfter(db, restored.recordingId, segments[index - 1].id, restored.orderIndex);
                restored.orderIndex = slot.free;
                renumbered = renumbered || slot.renumbered;
            }
            Segments::insert(db, restored);
        }
    }

    QList<QUuid> assignmentIds;
    for (const CodeAssignment &assignment : snapshot.assignments())
        assignmentIds.append(assignment.id);
    // Read before the assignments are deleted: deleting one deletes its evidence links.
    const QList<FindingEvidence> links = FindingEvidenceRecord::links(assignmentIds, db);
    // Deleting and inserting again handles both cases at once: coding the edit removed comes back,
    // and coding it moved or resized returns to its old line and range. An id still stored has to
    // go before it can be inserted again.
    for (const QUuid &assignmentId : assignmentIds)
        CodeAssignments::deleteOne(db, assignmentId);
    for (const CodeAssignment &assignment : snapshot.assignments())
        CodeAssignments::insert(db, assignment);
    // Links go in last because they name the assignments. A merge deletes only coding without
    // evidence, so the coding it removed had no links to bring back.
    for (const FindingEvidence &link : links)
        RecordTable<FindingEvidenceRecord>::insert(db, link);
    return renumbered;
}

} // namespace

SegmentSplitResult BrevaneDatabase::splitSegmentCapturingUndo(const QUuid &id, qint64 atOffset) const
{
    // The null id makes split create one for the right part.
    return splitSegmentCapturingUndo(id, atOffset, QUuid());
}

SegmentSplitResult BrevaneDatabase::splitSegmentCapturingUndo(const QUuid &id, qint64 atOffset,
                                                              const QUuid &rightId) const
{
    return m_dbQueue->write([&](SqliteConnection &db) {
        SegmentSplitResult result = split(db, id, atOffset, rightId);
        // Read after the split in the same write, so the answer shows the stored rows. The
        // recording is named only when its lines were renumbered.
        result.edited = readBack(db, { result.left.id, result.right.id },
                                 result.renumbered ? std::optional(result.left.recordingId) : std::nullopt);
        return result;
    });
}

std::pair<Segment, Segment> BrevaneDatabase::splitSegment(const QUuid &id, qint64 atOffset) const
{
    const SegmentSplitResult result = splitSegmentCapturingUndo(id, atOffset);
    return { result.left, result.right };
}

SegmentMergeResult BrevaneDatabase::mergeSegmentsCapturingUndo(const QUuid &firstId, const QUuid &secondId) const
{
    return m_dbQueue->write([&](SqliteConnection &db) {
        SegmentMergeResult result = merge(db, firstId, secondId);
        // A merge frees a number and needs no new one, so it never renumbers. The second id comes
        // back as removed.
        result.edited = readBack(db, { firstId, secondId }, std::nullopt);
        return result;
    });
}

Segment BrevaneDatabase::mergeSegments(const QUuid &firstId, const QUuid &secondId) const
{
    return mergeSegmentsCapturingUndo(firstId, secondId).merged;
}

// Folds each run into its first line, all in one write. The ids of a run must be in line order
// with no other line between them, or merge throws.
SegmentRunsMergeResult BrevaneDatabase::mergeSegmentRunsCapturingUndo(const QList<QList<QUuid>> &runs) const
{
    return m_dbQueue->write([&](SqliteConnection &db) {
        SegmentRunsMergeResult result;
        QList<QUuid> touched;
        for (const QList<QUuid> &run : runs) {
            // For a run A, B, C this merges A with B and then A with C, which has become A's
            // neighbour once B is gone. A run of one id or none merges nothing, though a single id
            // is still read back.
            for (qsizetype index = 1; index < run.size(); ++index)
                result.snapshots.append(merge(db, run.first(), run[index]).snapshot);
            touched.append(run);
        }
        result.edited = readBack(db, touched, std::nullopt);
        return result;
    });
}

SegmentTextEditResult BrevaneDatabase::updateSegmentTextCapturingUndo(const QUuid &id, const QString &newText) const
{
    return m_dbQueue->write([&](SqliteConnection &db) {
        SegmentTextEditResult result = editText(db, id, newText);
        result.edited = readBack(db, { id }, std::nullopt);
        return result;
    });
}

Segment BrevaneDatabase::updateSegmentText(const QUuid &id, const QString &newText) const
{
    return updateSegmentTextCapturingUndo(id, newText).updated;
}

// Returns whether putting a line back renumbered its recording, in which case orderIndex values
// held by the caller are out of date.
bool BrevaneDatabase::restoreStructuralSnapshot(const StructuralEditSnapshot &snapshot) const
{
    return m_dbQueue->write([&](SqliteConnection &db) { return restore(db, snapshot); });
}

StructuralRestoreResult
BrevaneDatabase::restoreStructuralSnapshots(const QList<StructuralEditSnapshot> &snapshots) const
{
    return m_dbQueue->write([&](SqliteConnection &db) {
        StructuralRestoreResult result;
        std::optional<QUuid> renumbered;
        // Snapshots are applied in the order given, so successive edits of one line must come
        // newest first. For A merged with B and then C, the later snapshot holds A with B's text
        // already in it, and only the earlier one brings back A alone.
        for (const StructuralEditSnapshot &snapshot : snapshots) {
            if (restore(db, snapshot)) {
                result.renumbered = true;
                renumbered = snapshot.recordingId();
            }
        }
        // One undo step restores the lines of one recording.
        result.edited = readBack(db, touchedBy(snapshots), renumbered);
        return result;
    });
}
