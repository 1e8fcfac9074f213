/*
 * Pins down how a transcript selection, made of an anchor, a focus and a set of line ids, reacts
 * to keyboard-like moves, range extension, toggling and pruning. Each test puts a selection into a
 * known state, applies one operation against a list of shown lines, and compares the whole value,
 * so a stray change to anchor or focus fails as well. The list supplies the order; the id set has
 * none. The last test covers the grouping of neighbouring lines by speaker.
 */
#include <BrevaneModel/SpeakerTurns.h>
#include <BrevaneModel/TranscriptSelection.h>

#include "ModelFixtures.h"

#include <gmock/gmock.h>

#include <limits>

using namespace ModelFixtures;

namespace {

const QUuid a = id(1), b = id(2), c = id(3), d = id(4), e = id(5);
const QList<QUuid> lines { a, b, c, d, e };

TranscriptSelection selection(std::optional<QUuid> anchor, std::optional<QUuid> focus, QSet<QUuid> ids)
{
    return TranscriptSelection { anchor, focus, ids };
}

TEST(TranscriptSelectionTest, MoveStopsAtTheEndsAndOnEmptyLists)
{
    TranscriptSelection empty;
    EXPECT_EQ(empty.move(1, {}, false), std::nullopt);
    EXPECT_EQ(empty, TranscriptSelection());

    // A refused move must leave the selection as it was, even when extending: e is the last line,
    // so c stays the anchor and d and e stay selected.
    TranscriptSelection last = selection(c, e, { d, e });
    EXPECT_EQ(last.move(1, lines, true), std::nullopt);
    EXPECT_EQ(last, selection(c, e, { d, e }));
    TranscriptSelection first;
    first.select(a);
    EXPECT_EQ(first.move(-1, lines, false), std::nullopt);
    // A step far past the end is refused like any other, not clamped to e.
    EXPECT_EQ(first.move(std::numeric_limits<qint64>::max(), lines, false), std::nullopt);
}

TEST(TranscriptSelectionTest, MoveWithoutFocusStartsAtAnEnd)
{
    struct Row
    {
        // With no focus, only the positive step enters at the top; -1 and 0 both land on e.
        qint64 step;
        QUuid expected;
    };
    for (const Row &row : { Row { 1, a }, Row { -1, e }, Row { 0, e } }) {
        TranscriptSelection moved;
        // Extending without an anchor has nothing to extend from, so the target becomes anchor,
        // focus and sole selected line.
        EXPECT_EQ(moved.move(row.step, lines, true), row.expected);
        EXPECT_EQ(moved, selection(row.expected, row.expected, { row.expected }));
    }
    // A focus that is no longer shown counts as none.
    TranscriptSelection hidden = selection(id(9), id(9), { id(9) });
    EXPECT_EQ(hidden.move(1, lines, false), a);
}

TEST(TranscriptSelectionTest, MoveExtendsFromTheAnchorOrSelectsOne)
{
    TranscriptSelection extending = selection(b, d, { b, c, d });
    EXPECT_EQ(extending.move(1, lines, true), e);
    EXPECT_EQ(extending, selection(b, e, { b, c, d, e }));

    TranscriptSelection plain = selection(b, d, { b, c, d });
    EXPECT_EQ(plain.move(1, lines, false), e);
    EXPECT_EQ(plain, selection(e, e, { e }));
}

TEST(TranscriptSelectionTest, ExtendReplacesScatteredLinesWithTheRange)
{
    TranscriptSelection scattered;
    scattered.select(b);
    scattered.toggle(e, lines);
    scattered.toggle(a, lines); // anchor and focus now a
    // The range a to c replaces the set, so the toggled e drops out although the user never
    // deselected it.
    scattered.extend(c, lines);
    EXPECT_EQ(scattered, selection(a, c, { a, b, c }));

    // Backwards, too.
    TranscriptSelection backwards = selection(d, d, { d });
    backwards.extend(b, lines);
    EXPECT_EQ(backwards, selection(d, b, { b, c, d }));

    // An anchor that is filtered out of view makes it a plain select.
    TranscriptSelection filtered = selection(a, a, { a });
    filtered.extend(d, { b, c, d });
    EXPECT_EQ(filtered, selection(d, d, { d }));
}

TEST(TranscriptSelectionTest, ToggleKeepsAnchorAndFocusOnSelectedLines)
{
    TranscriptSelection only;
    only.select(c);
    only.toggle(c, lines);
    EXPECT_EQ(only, TranscriptSelection());

    TranscriptSelection focusAndAnchor = selection(c, c, { a, c, e });
    // Both a and e are two lines away from c; the later one, e, takes over. The anchor moves too
    // because it was on the removed line.
    focusAndAnchor.toggle(c, lines);
    EXPECT_EQ(focusAndAnchor, selection(e, e, { a, e }));

    TranscriptSelection anchorElsewhere = selection(a, c, { a, c, e });
    // The anchor a is still selected, so only the focus has to move.
    anchorElsewhere.toggle(c, lines);
    EXPECT_EQ(anchorElsewhere, selection(a, e, { a, e }));

    // With none of the rest shown, the focus still lands on a selected line.
    TranscriptSelection unseen = selection(c, c, { c, id(9) });
    unseen.toggle(c, lines);
    EXPECT_EQ(unseen, selection(id(9), id(9), { id(9) }));
}

TEST(TranscriptSelectionTest, PruneRepairsAnchorAndFocus)
{
    TranscriptSelection gone = selection(a, b, { a, b });
    gone.prune({ c, d });
    EXPECT_EQ(gone, TranscriptSelection());

    // Anchor and focus survive while their lines exist, even unselected.
    TranscriptSelection kept = selection(a, c, { b, c, d });
    kept.prune({ a, b, c });
    EXPECT_EQ(kept, selection(a, c, { b, c }));

    TranscriptSelection lostFocus = selection(b, d, { b, d });
    // The end that lost its line joins the surviving one, so neither points at a removed line.
    lostFocus.prune({ b });
    EXPECT_EQ(lostFocus, selection(b, b, { b }));

    TranscriptSelection lostAnchor = selection(a, d, { a, d });
    lostAnchor.prune({ d });
    EXPECT_EQ(lostAnchor, selection(d, d, { d }));
}

TEST(TranscriptSelectionTest, CollapseOrderAndQueries)
{
    TranscriptSelection noFocus = selection(std::nullopt, std::nullopt, { a, b });
    // Without a focus there is no line to collapse to, and the set is kept, not emptied.
    noFocus.collapseToFocus();
    EXPECT_EQ(noFocus, selection(std::nullopt, std::nullopt, { a, b }));

    TranscriptSelection range = selection(a, c, { a, b, c });
    EXPECT_TRUE(range.isMultiple());
    EXPECT_EQ(range.count(), 3);
    range.collapseToFocus();
    EXPECT_EQ(range, selection(c, c, { c }));

    const TranscriptSelection chosen = selection(e, a, { e, a, id(9) });
    // Order and repeats come from the list passed in: a appears twice there and so twice in the
    // result, b is not selected, and id(9) is left out because the list lacks it.
    EXPECT_EQ(chosen.orderedIds({ a, b, e, a }), (QList<QUuid> { a, e, a }));
    TranscriptSelection cleared = chosen;
    cleared.clear();
    EXPECT_TRUE(cleared.isEmpty());
    EXPECT_EQ(cleared, TranscriptSelection());
}

TEST(SpeakerTurnsTest, FindsRunsOfTwoOrMore)
{
    // The lone c is too short to be a run, yet it separates the two runs of speakerA, which are
    // not joined across it.
    const QUuid speakerA = id(100), speakerB = id(200);
    EXPECT_EQ(
        SpeakerTurns::runs({ { a, speakerA }, { b, speakerA }, { c, speakerB }, { d, speakerA }, { e, speakerA } }),
        (QList<QList<QUuid>> { { a, b }, { d, e } }));
    // A line without a speaker breaks a run, and two such lines do not form one: no speaker is
    // never equal to no speaker.
    EXPECT_TRUE(SpeakerTurns::runs({ { a, speakerA }, { b, std::nullopt }, { c, speakerA } }).isEmpty());
    EXPECT_TRUE(SpeakerTurns::runs({}).isEmpty());
    EXPECT_EQ(SpeakerTurns::runs({ { a, speakerA }, { b, speakerA }, { c, speakerA } }),
              (QList<QList<QUuid>> { { a, b, c } }));
    EXPECT_TRUE(SpeakerTurns::runs({ { a, std::nullopt }, { b, std::nullopt } }).isEmpty());
}

} // namespace
