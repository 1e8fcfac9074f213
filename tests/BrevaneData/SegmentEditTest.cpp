#include "StoreFixture.h"

#include <BrevaneData/SegmentEditError.h>

using testing::ElementsAre;
using testing::UnorderedElementsAre;

namespace {

QList<Word> wordsOf(const QString &text, double start = 0.0)
{
    QList<Word> words;
    double time = start;
    for (const QString &piece : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        words.append(Word { piece, time, time + 1.0 });
        time += 1.0;
    }
    return words;
}

// A recording of ten lines (orderIndex 0 to 9) and a line of another recording.
class SegmentEditTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        for (int index = 0; index < 10; ++index)
            m_database.insertSegment(segment(id(100 + index), id(1), index, QStringLiteral("Line %1").arg(index)));
        m_database.insertSegment(segment(id(200), id(2), 5, QStringLiteral("Elsewhere")));
    }

    Segment put(int index, const QString &text, bool withWords = false)
    {
        Segment line = *m_database.fetchSegment(id(100 + index));
        line.text = text;
        line.words = withWords ? wordsOf(text, line.start) : QList<Word>();
        m_database.updateSegment(line);
        return line;
    }

    // The first recording's lines in reading order, each named by its fixture number (100 + i) or, for a line
    // an edit made, by -1.
    QList<int> readingOrder()
    {
        QList<int> order;
        for (const Segment &line : m_database.fetchRecordingSegments(id(1))) {
            int number = -1;
            for (int candidate = 100; candidate < 110; ++candidate)
                number = line.id == id(candidate) ? candidate : number;
            order.append(number);
        }
        return order;
    }

    QList<qint64> orderIndexes()
    {
        QList<qint64> indexes;
        for (const Segment &line : m_database.fetchRecordingSegments(id(1)))
            indexes.append(line.orderIndex);
        return indexes;
    }

    template<typename Call> void expectRefused(Call call, SegmentEditError::Case expected)
    {
        const QString before = dumpAllTables();
        try {
            call();
            ADD_FAILURE() << "the edit was not refused";
        } catch (const SegmentEditError &error) {
            EXPECT_EQ(error.errorCase(), expected);
        }
        EXPECT_EQ(dumpAllTables(), before);
    }
};

TEST_F(SegmentEditTest, splittingCutsTheTextTrimsThePartsAndReanchorsTheCoding)
{
    put(4, QStringLiteral("Hello world"));
    m_database.insertCodeAssignment(assignment(id(10), id(104), id(50), 6, 11));
    m_database.insertCodeAssignment(assignment(id(11), id(104), id(50), 0, 5));
    m_database.insertCodeAssignment(assignment(id(12), id(104), id(51), 0, 11));
    m_database.insertCodeAssignment(assignment(id(13), id(104), id(51), 3, 8));

    const SegmentSplitResult result = m_database.splitSegmentCapturingUndo(id(104), 5);

    EXPECT_EQ(result.left.text, QStringLiteral("Hello"));
    EXPECT_EQ(result.right.text, QStringLiteral("world"));
    EXPECT_TRUE(result.left.edited && result.right.edited);
    EXPECT_EQ(result.left.end, result.right.start);
    EXPECT_EQ(m_database.fetchSegment(id(104)), result.left);
    EXPECT_EQ(m_database.fetchSegment(result.right.id), result.right);
    const auto rangeOf = [&](int number) {
        const CodeAssignment stored = *m_database.fetchCodeAssignment(id(number));
        return std::tuple(stored.segmentId, stored.rangeStart, stored.rangeEnd);
    };
    EXPECT_EQ(rangeOf(10), std::tuple(result.right.id, qint64(0), qint64(5)));
    EXPECT_EQ(rangeOf(11), std::tuple(id(104), qint64(0), qint64(5)));
    EXPECT_EQ(rangeOf(12), std::tuple(id(104), qint64(0), qint64(5)));
    EXPECT_EQ(rangeOf(13), std::tuple(id(104), qint64(3), qint64(5)));
    EXPECT_EQ(count("code_assignment"), 4);

    EXPECT_EQ(result.snapshot.kind(), StructuralEditSnapshot::Kind::split);
    EXPECT_THAT(result.snapshot.insertedSegmentIds(), ElementsAre(result.right.id));
    EXPECT_EQ(result.snapshot.segments().size(), 1);
    EXPECT_EQ(result.snapshot.assignments().size(), 4);
}

// Lines are numbered with room between them, so a split rewrites no other line; only a line with no free
// number after it makes the recording renumber once, in the same order and without touching other recordings.
TEST_F(SegmentEditTest, splittingPutsTheNewLineNextAndMovesNoOtherLineWhenThereIsRoom)
{
    const SegmentSplitResult crowded = m_database.splitSegmentCapturingUndo(id(104), 3);
    EXPECT_TRUE(crowded.renumbered);
    EXPECT_THAT(readingOrder(), ElementsAre(100, 101, 102, 103, 104, -1, 105, 106, 107, 108, 109));
    EXPECT_EQ(m_database.fetchSegment(id(200))->orderIndex, 5);

    QList<qint64> before = orderIndexes();
    const SegmentSplitResult roomy = m_database.splitSegmentCapturingUndo(id(101), 3);
    EXPECT_FALSE(roomy.renumbered);
    EXPECT_THAT(readingOrder(), ElementsAre(100, 101, -1, 102, 103, 104, -1, 105, 106, 107, 108, 109));
    before.insert(2, roomy.right.orderIndex);
    EXPECT_EQ(orderIndexes(), before);

    // Splits at one place use up the room there and renumber again; the order holds throughout.
    put(8, QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
    QStringList rights;
    int renumberings = 0;
    for (int split = 0; split < 12; ++split) {
        const qint64 length = m_database.fetchSegment(id(108))->text.size();
        const SegmentSplitResult result = m_database.splitSegmentCapturingUndo(id(108), length - 1);
        renumberings += result.renumbered;
        rights.prepend(result.right.text);
    }
    EXPECT_EQ(renumberings, 1);
    QStringList texts;
    for (const Segment &line : m_database.fetchRecordingSegments(id(1)))
        texts.append(line.text);
    EXPECT_EQ(texts.mid(texts.indexOf(QStringLiteral("abcdefghijklmn")) + 1, 12), rights);
    EXPECT_EQ(readingOrder().last(), 109);
}

// Undo steps hold no line's number: one taken before a renumbering still puts its line back in place.
TEST_F(SegmentEditTest, undoingAMergeAfterTheRecordingWasRenumberedRestoresTheOrder)
{
    const QString before = dumpAllTables();
    const StructuralEditSnapshot merge = m_database.mergeSegmentsCapturingUndo(id(106), id(107)).snapshot;
    // Line 100 has no free number after it: this split renumbers every line.
    const SegmentSplitResult split = m_database.splitSegmentCapturingUndo(id(100), 3);
    ASSERT_TRUE(split.renumbered);
    m_database.restoreStructuralSnapshot(split.snapshot);
    m_database.restoreStructuralSnapshot(merge);
    EXPECT_THAT(readingOrder(), ElementsAre(100, 101, 102, 103, 104, 105, 106, 107, 108, 109));
    EXPECT_NE(dumpAllTables(), before); // the numbers differ; the order and the lines do not
    EXPECT_EQ(m_database.fetchSegment(id(107))->text, QStringLiteral("Line 7"));
}

TEST_F(SegmentEditTest, splittingDividesTheWordTimingsWhenTheWordsSpellTheText)
{
    const Segment line = put(0, QStringLiteral("Hello big world"), true); // words 0-1, 1-2, 2-3 s
    const auto [left, right] = m_database.splitSegment(line.id, 9);
    EXPECT_THAT(left.words, ElementsAre(line.words[0], line.words[1]));
    EXPECT_THAT(right.words, ElementsAre(line.words[2]));
    EXPECT_EQ(left.end, 2.0);
    EXPECT_EQ(right.start, 2.0);
    EXPECT_EQ(right.end, line.end);
}

TEST_F(SegmentEditTest, splittingWithoutMatchingWordsCutsTheTimeByTheOffset)
{
    Segment line = put(0, QStringLiteral("abcdefghijkl"));
    line.words = wordsOf(QStringLiteral("something else"));
    line.start = 10.0;
    line.end = 22.0;
    m_database.updateSegment(line);
    const auto [left, right] = m_database.splitSegment(line.id, 3);
    EXPECT_TRUE(left.words.isEmpty() && right.words.isEmpty());
    EXPECT_EQ(left.end, 13.0);
    EXPECT_EQ(right.start, 13.0);
}

TEST_F(SegmentEditTest, aLeftPartOfOnlyWhitespaceStillTakesTheFirstWord)
{
    const Segment line = put(0, QStringLiteral("  Hello world"), true);
    const auto [left, right] = m_database.splitSegment(line.id, 2);
    EXPECT_EQ(left.text, QString());
    EXPECT_EQ(right.text, QStringLiteral("Hello world"));
    EXPECT_THAT(left.words, ElementsAre(line.words[0]));
}

TEST_F(SegmentEditTest, splitOffsetsMustLieStrictlyInsideTheText)
{
    put(0, QStringLiteral("ab"));
    expectRefused([&] { m_database.splitSegment(id(100), 0); }, SegmentEditError::Case::splitOffsetOutOfBounds);
    expectRefused([&] { m_database.splitSegment(id(100), 2); }, SegmentEditError::Case::splitOffsetOutOfBounds);
    expectRefused([&] { m_database.splitSegment(id(999), 1); }, SegmentEditError::Case::segmentNotFound);
    const auto [left, right] = m_database.splitSegment(id(100), 1);
    EXPECT_EQ(left.text + right.text, QStringLiteral("ab"));
}

TEST_F(SegmentEditTest, mergingJoinsTheTextsAndShiftsTheSecondLinesCoding)
{
    put(3, QStringLiteral("Thanks."));
    Segment second = put(4, QStringLiteral("You're welcome."));
    second.speakerId = id(77);
    m_database.updateSegment(second);
    m_database.insertCodeAssignment(assignment(id(10), id(104), id(50), 0, 6));

    const SegmentMergeResult result = m_database.mergeSegmentsCapturingUndo(id(103), id(104));

    EXPECT_EQ(result.merged.text, QStringLiteral("Thanks. You're welcome."));
    EXPECT_FALSE(result.merged.speakerId.has_value());
    EXPECT_EQ(result.merged.start, 3.0);
    EXPECT_EQ(result.merged.end, 5.0);
    const CodeAssignment moved = *m_database.fetchCodeAssignment(id(10));
    EXPECT_EQ(moved.segmentId, id(103));
    EXPECT_EQ(std::pair(moved.rangeStart, moved.rangeEnd), std::pair(qint64(8), qint64(14)));
    EXPECT_FALSE(m_database.fetchSegment(id(104)).has_value());
    EXPECT_THAT(readingOrder(), ElementsAre(100, 101, 102, 103, 105, 106, 107, 108, 109));
    EXPECT_EQ(result.snapshot.segments().size(), 2);
}

TEST_F(SegmentEditTest, mergingAfterAnEmptyFirstTextKeepsTheRangesUnshifted)
{
    put(3, QString());
    put(4, QStringLiteral("Yes"));
    m_database.insertCodeAssignment(assignment(id(10), id(104), id(50), 0, 3));
    EXPECT_EQ(m_database.mergeSegments(id(103), id(104)).text, QStringLiteral("Yes"));
    EXPECT_EQ(m_database.fetchCodeAssignment(id(10))->rangeEnd, 3);
}

TEST_F(SegmentEditTest, onlyALineWithItsDirectSuccessorInTheSameRecordingMerges)
{
    expectRefused([&] { m_database.mergeSegments(id(104), id(103)); }, SegmentEditError::Case::segmentsNotAdjacent);
    expectRefused([&] { m_database.mergeSegments(id(103), id(105)); }, SegmentEditError::Case::segmentsNotAdjacent);
    expectRefused([&] { m_database.mergeSegments(id(104), id(200)); },
                  SegmentEditError::Case::segmentsFromDifferentRecordings);
    expectRefused([&] { m_database.mergeSegments(id(104), id(999)); }, SegmentEditError::Case::segmentNotFound);
}

// The first line already carries code 50 (accepted) on "Night and day".
class SegmentMergeCodingTest : public SegmentEditTest
{
protected:
    void SetUp() override
    {
        SegmentEditTest::SetUp();
        put(3, QStringLiteral("Night and day.")); // 14 characters; the second line starts at 15
        put(4, QStringLiteral("Honestly, it is.")); // 16 characters
        m_database.insertCodeAssignment(assignment(id(10), id(103), id(50), 0, 13));
    }

    std::optional<std::pair<qint64, qint64>> rangeOf(int number)
    {
        const std::optional<CodeAssignment> stored = m_database.fetchCodeAssignment(id(number));
        if (!stored)
            return std::nullopt;
        return std::pair(stored->rangeStart, stored->rangeEnd);
    }
};

TEST_F(SegmentMergeCodingTest, twoLinesCodedWholeWithOneCodeMergeIntoOneLineCodedWhole)
{
    m_database.updateCodeAssignment(assignment(id(10), id(103), id(50), 0, 14));
    m_database.insertCodeAssignment(assignment(id(11), id(104), id(50), 0, 16));
    const QString before = dumpAllTables();

    const SegmentMergeResult result = m_database.mergeSegmentsCapturingUndo(id(103), id(104));

    EXPECT_EQ(rangeOf(10), std::pair(qint64(0), qint64(31)));
    EXPECT_FALSE(rangeOf(11).has_value());
    EXPECT_TRUE(m_database.fetchCodeAssignment(id(10))->isWholeSegment(31));

    m_database.restoreStructuralSnapshot(result.snapshot);
    EXPECT_EQ(dumpAllTables(), before);
}

TEST_F(SegmentMergeCodingTest, sameCodeCodingIsFoldedOnlyWhereItCoversOrTouches)
{
    // The first line's coding stops before the full stop, so the second line's whole-line coding is apart.
    m_database.insertCodeAssignment(assignment(id(11), id(104), id(50), 0, 16)); // apart: kept, shifted
    m_database.insertCodeAssignment(assignment(id(12), id(104), id(50), 10, 16)); // inside 11 now: a duplicate
    m_database.insertCodeAssignment(assignment(id(13), id(104), id(50), 0, 5, CodeAssignmentStatus::rejected));
    m_database.insertCodeAssignment(assignment(id(14), id(104), id(51), 0, 8)); // another code
    m_database.insertFinding(finding(id(30)));
    m_database.insertCodeAssignment(assignment(id(15), id(104), id(50), 0, 3)); // inside too, but evidence
    m_database.addFindingEvidence(link(id(40), id(30), id(15)));

    m_database.mergeSegments(id(103), id(104));

    EXPECT_EQ(rangeOf(10), std::pair(qint64(0), qint64(13)));
    EXPECT_EQ(rangeOf(11), std::pair(qint64(15), qint64(31)));
    EXPECT_FALSE(rangeOf(12).has_value());
    EXPECT_EQ(rangeOf(13), std::pair(qint64(15), qint64(20)));
    EXPECT_EQ(rangeOf(14), std::pair(qint64(15), qint64(23)));
    EXPECT_EQ(rangeOf(15), std::pair(qint64(15), qint64(18)));
    EXPECT_EQ(count("finding_evidence"), 1);
}

TEST_F(SegmentMergeCodingTest, codingThatOverlapsGrowsTheFirstLinesCodingToTheUnion)
{
    m_database.updateCodeAssignment(assignment(id(10), id(103), id(50), 6, 14));
    m_database.insertCodeAssignment(assignment(id(11), id(104), id(50), 0, 9)); // "Honestly,"
    m_database.mergeSegments(id(103), id(104));
    EXPECT_EQ(rangeOf(10), std::pair(qint64(6), qint64(24)));
    EXPECT_FALSE(rangeOf(11).has_value());
}

TEST_F(SegmentEditTest, editingTextMovesCodingToTheNearestOccurrenceOfItsQuote)
{
    put(0, QStringLiteral("the cat saw the cat"));
    m_database.insertCodeAssignment(assignment(id(10), id(100), id(50), 16, 19));
    m_database.insertCodeAssignment(assignment(id(11), id(100), id(50), 4, 7));
    m_database.insertCodeAssignment(assignment(id(12), id(100), id(50), 0, 19));
    m_database.insertCodeAssignment(assignment(id(13), id(100), id(50), 8, 11)); // "saw" disappears
    m_database.insertCodeAssignment(assignment(id(14), id(100), id(50), 5, 5)); // empty quote

    const SegmentTextEditResult result
        = m_database.updateSegmentTextCapturingUndo(id(100), QStringLiteral("a cat and the cat"));

    EXPECT_EQ(result.updated.text, QStringLiteral("a cat and the cat"));
    EXPECT_TRUE(result.updated.edited);
    const auto rangeOf = [&](int number) {
        const CodeAssignment stored = *m_database.fetchCodeAssignment(id(number));
        return std::pair(stored.rangeStart, stored.rangeEnd);
    };
    EXPECT_EQ(rangeOf(10), std::pair(qint64(14), qint64(17)));
    EXPECT_EQ(rangeOf(11), std::pair(qint64(2), qint64(5)));
    EXPECT_EQ(rangeOf(12), std::pair(qint64(0), qint64(17)));
    EXPECT_EQ(rangeOf(13), std::pair(qint64(0), qint64(17)));
    EXPECT_EQ(rangeOf(14), std::pair(qint64(0), qint64(17)));
}

TEST_F(SegmentEditTest, editingIntoAnEquivalentTextMarksTheLineButLeavesTheCoding)
{
    put(0, QStringLiteral("Caf\u00e9"));
    m_database.insertCodeAssignment(assignment(id(10), id(100), id(50), 1, 3));
    const CodeAssignment before = *m_database.fetchCodeAssignment(id(10));
    const Segment updated = m_database.updateSegmentText(id(100), QStringLiteral("Cafe\u0301"));
    EXPECT_TRUE(updated.edited);
    EXPECT_EQ(m_database.fetchCodeAssignment(id(10)), before);
    expectRefused([&] { m_database.updateSegmentText(id(999), QString()); }, SegmentEditError::Case::segmentNotFound);
}

// Undo must give back every row exactly: the editor's history depends on it.
TEST_F(SegmentEditTest, restoringASnapshotLeavesEveryTableExactlyAsBefore)
{
    put(4, QStringLiteral("Hello big world"), true);
    put(5, QStringLiteral("And more."), true);
    m_database.insertCodeAssignment(assignment(id(10), id(104), id(50), 0, 15));
    m_database.insertCodeAssignment(assignment(id(11), id(105), id(50), 0, 9));
    m_database.insertCodeAssignment(assignment(id(12), id(105), id(51), 4, 8));
    m_database.insertFinding(finding(id(30)));
    m_database.addFindingEvidence(
        link(id(40), id(30), id(10), FindingEvidence::Role::complicates, QStringLiteral("n")));
    m_database.addFindingEvidence(link(id(41), id(30), id(12)));
    // The fixture's lines are numbered without room; the first split renumbers them, its undo keeps the numbers.
    m_database.restoreStructuralSnapshot(m_database.splitSegmentCapturingUndo(id(100), 3).snapshot);
    const QString before = dumpAllTables();

    m_database.restoreStructuralSnapshot(m_database.splitSegmentCapturingUndo(id(104), 9).snapshot);
    EXPECT_EQ(dumpAllTables(), before);
    m_database.restoreStructuralSnapshot(m_database.mergeSegmentsCapturingUndo(id(104), id(105)).snapshot);
    EXPECT_EQ(dumpAllTables(), before);
    m_database.restoreStructuralSnapshot(
        m_database.updateSegmentTextCapturingUndo(id(104), QStringLiteral("big")).snapshot);
    EXPECT_EQ(dumpAllTables(), before);
}

TEST_F(SegmentEditTest, severalMergesAreUndoneTogetherOrNotAtAll)
{
    m_database.insertCodeAssignment(assignment(id(10), id(101), id(50), 0, 6));
    const QString before = dumpAllTables();
    QList<StructuralEditSnapshot> snapshots;
    snapshots.prepend(m_database.mergeSegmentsCapturingUndo(id(100), id(101)).snapshot);
    snapshots.prepend(m_database.mergeSegmentsCapturingUndo(id(100), id(102)).snapshot);
    snapshots.prepend(m_database.mergeSegmentsCapturingUndo(id(105), id(106)).snapshot);
    const QString merged = dumpAllTables();

    // A restore that fails part-way (here: a captured line whose id now clashes) undoes nothing.
    QList<StructuralEditSnapshot> failing = snapshots;
    failing.append(StructuralEditSnapshot(StructuralEditSnapshot::Kind::split, id(1), {}, {}, {}));
    failing.append(StructuralEditSnapshot(StructuralEditSnapshot::Kind::textEdit, id(1), {},
                                          { assignment(id(10), id(1), id(50)), assignment(id(10), id(1), id(50)) },
                                          {}));
    EXPECT_ANY_THROW(m_database.restoreStructuralSnapshots(failing));
    EXPECT_EQ(dumpAllTables(), merged);

    m_database.restoreStructuralSnapshots(snapshots);
    EXPECT_EQ(dumpAllTables(), before);
}

TEST_F(SegmentEditTest, aRestoreBringsBackLinesAndCodingDeletedSinceTheEdit)
{
    m_database.insertCodeAssignment(assignment(id(10), id(100), id(50), 0, 6));
    const QString before = dumpAllTables();
    const StructuralEditSnapshot snapshot
        = m_database.updateSegmentTextCapturingUndo(id(100), QStringLiteral("x")).snapshot;
    m_database.deleteSegment(id(100));
    m_database.deleteCodeAssignment(id(10));
    m_database.restoreStructuralSnapshot(snapshot);
    EXPECT_EQ(dumpAllTables(), before);
}

// A screen showing the recording patches itself from what each edit read back in its own transaction, so what it
// is handed must be exactly what is stored: the touched lines, their coding, the lines gone, and after a
// renumbering every line's new number.
TEST_F(SegmentEditTest, everyEditHandsBackTheLinesItTouchedAsStored)
{
    const auto expectStored = [&](const EditedLines &edited, const QList<QUuid> &lines, const QList<QUuid> &removed) {
        QList<QUuid> ids;
        QList<CodeAssignment> coding;
        for (const Segment &line : edited.lines) {
            ids.append(line.id);
            EXPECT_EQ(m_database.fetchSegment(line.id), line);
            coding.append(m_database.fetchCodeAssignments(line.id));
        }
        EXPECT_EQ(ids, lines);
        EXPECT_THAT(edited.assignments, testing::UnorderedElementsAreArray(coding));
        EXPECT_EQ(edited.removedIds, removed);
        for (const QUuid &id : removed)
            EXPECT_FALSE(m_database.fetchSegment(id));
    };
    put(4, QStringLiteral("Hello world"));
    m_database.insertCodeAssignment(assignment(id(10), id(104), id(50), 6, 11));
    m_database.insertCodeAssignment(assignment(id(11), id(105), id(50), 0, 6));

    // The lines are numbered without room: this split renumbers the recording.
    const SegmentSplitResult split = m_database.splitSegmentCapturingUndo(id(104), 5);
    ASSERT_TRUE(split.renumbered);
    expectStored(split.edited, { id(104), split.right.id }, {});
    QHash<QUuid, qint64> numbers;
    for (const Segment &line : m_database.fetchRecordingSegments(id(1)))
        numbers.insert(line.id, line.orderIndex);
    EXPECT_EQ(split.edited.orderIndexes, numbers);

    const SegmentMergeResult merge = m_database.mergeSegmentsCapturingUndo(id(104), split.right.id);
    expectStored(merge.edited, { id(104) }, { split.right.id });
    EXPECT_TRUE(merge.edited.orderIndexes.isEmpty());

    const SegmentTextEditResult text = m_database.updateSegmentTextCapturingUndo(id(104), QStringLiteral("Oh, world"));
    expectStored(text.edited, { id(104) }, {});
    ASSERT_EQ(text.edited.assignments.size(), 1);
    EXPECT_EQ(text.edited.assignments.first().rangeStart, 4); // moved with its word

    const SegmentRunsMergeResult runs = m_database.mergeSegmentRunsCapturingUndo({ { id(104), id(105), id(106) } });
    expectStored(runs.edited, { id(104) }, { id(105), id(106) });

    QList<StructuralEditSnapshot> newestFirst = runs.snapshots;
    std::reverse(newestFirst.begin(), newestFirst.end());
    const StructuralRestoreResult restored = m_database.restoreStructuralSnapshots(newestFirst);
    EXPECT_FALSE(restored.renumbered);
    expectStored(restored.edited, { id(104), id(105), id(106) }, {});
    EXPECT_EQ(restored.edited.assignments.size(), 2);
}

} // namespace
