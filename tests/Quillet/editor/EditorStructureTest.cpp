/*
 * Splits, merges and rewords transcript lines through the editor, then checks that the lines on
 * screen, the rows in the store and the undo history agree. Edits go through the editor's
 * structure object, which writes to the store, updates the editor's lines and registers one undo
 * step; a refused or failed edit leaves an alert and no step. Coding hangs on lines by character
 * range, so the tests also follow it as text moves between lines. Positions passed to line() count
 * visible lines and shift after each split or merge, so segments and ids needed later are copied
 * out first.
 */
#include "EditorTestSupport.h"

#include <editor/EditorCoding.h>
#include <editor/EditorSpeakers.h>
#include <editor/EditorStructure.h>
#include <editor/TranscriptLineText.h>

#include <BrevaneModel/GraphemeText.h>

using namespace EditorTest;
using testing::ElementsAre;

namespace {

using Alert = TranscriptEditorState::Alert;

class EditorStructureTest : public EditorFixture
{
protected:
    // Reads the editor's own lines, not the store, so it shows what the user would see after an
    // edit.
    QStringList texts() const
    {
        QStringList result;
        for (const Segment &segment : editor().segments())
            result.append(segment.text);
        return result;
    }
    // Comes straight from the store in its order, to be held against the editor's visible ids.
    QList<QUuid> storedIds() const
    {
        QList<QUuid> result;
        for (const Segment &segment : store().fetchRecordingSegments(editor().recording().id))
            result.append(segment.id);
        return result;
    }
    // The plain click sets the anchor and drops any earlier selection; the shift click then takes
    // in everything up to the last line. Both ends are included.
    void selectRange(qsizetype first, qsizetype last)
    {
        editor().clickLine(line(first).id, Qt::NoModifier);
        editor().clickLine(line(last).id, Qt::ShiftModifier);
    }
};

TEST_F(EditorStructureTest, SplitUndoRedoKeepsTheNewLineForLaterSteps)
{
    const Segment original = line(3);
    const QList<TranscriptLineText::Word> words = TranscriptLineText::words(original.text);
    // The second argument is the number of words that stay on the left, here four. The result is a
    // position in whole characters, the same unit that performSplit and the coding ranges use.
    const qint64 offset = *TranscriptLineText::splitOffset(words, 4);
    editor().structure().performSplit(original.id, offset);
    ASSERT_EQ(editor().segments().size(), 21);
    // Kept because the redo below has to bring back this very id; a fresh id would leave the later
    // coding step without its line.
    const QUuid rightId = line(4).id;
    EXPECT_EQ(line(3).id, original.id);
    EXPECT_EQ(line(4).text, GraphemeText(original.text).trimmedSlice(offset, GraphemeText::count(original.text)));
    EXPECT_EQ(editor().undoManager().undoActionName(), QStringLiteral("Split Segment"));

    // A later step on the new line, then everything undone and redone: the redone split brings back the same
    // line, so the coding step finds it.
    editor().clickLine(rightId, Qt::NoModifier);
    editor().coding().toggleCodeAt(0);
    // The first undo takes back the code, the second the split, which is why the count returns to
    // 20.
    editor().performUndo();
    editor().performUndo();
    EXPECT_EQ(editor().segments().size(), 20);
    EXPECT_EQ(line(3).text, original.text);
    editor().performRedo();
    EXPECT_EQ(line(4).id, rightId);
    editor().performRedo();
    EXPECT_FALSE(editor().alert(Alert::read));
    EXPECT_EQ(store().fetchCodeAssignments(rightId).size(), 1);
    EXPECT_EQ(storedIds(), editor().visibleIds());
}

// The editor reads back only the lines an edit touched; at every step of a mixed history, undone and redone, its
// lines must be the stored ones, in the stored order, with the stored coding (including after the first split,
// which renumbers the recording, and undo steps taken before it).
TEST_F(EditorStructureTest, TheLinesStayTheStoredOnesThroughAMixedHistory)
{
    // Compares whole segments, not just ids, so a stale order index, text or speaker on a line the
    // editor did not read back is caught at the step that caused it.
    const auto expectStored = [&](const char *step) {
        const QList<Segment> stored = store().fetchRecordingSegments(editor().recording().id);
        EXPECT_EQ(editor().segments(), stored) << step;
        EXPECT_FALSE(editor().alert(Alert::read)) << step;
        for (const Segment &line : stored)
            EXPECT_EQ(editor().assignments(line.id), store().fetchCodeAssignments(line.id)) << step;
    };
    const auto splitAt = [&](qsizetype index) {
        // A copy, because the split changes the list that line() refers into.
        const Segment target = line(index);
        editor().structure().performSplit(target.id,
                                          *TranscriptLineText::splitOffset(TranscriptLineText::words(target.text), 2));
    };
    // The line count runs 20, 19 after this merge, 20 after the first split, 20 after the coding,
    // 21 after the second split and 20 after the last merge. That makes five steps, the number
    // undone and redone below.
    editor().structure().performMerge(line(10).id, line(11).id);
    expectStored("merge");
    splitAt(2); // no room after a line of a new transcript: renumbers
    expectStored("split that renumbers");
    editor().clickLine(line(3).id, Qt::NoModifier);
    editor().coding().toggleCodeAt(0);
    splitAt(3);
    expectStored("split with room");
    editor().structure().performMerge(line(15).id, line(16).id);
    expectStored("second merge");
    for (int step = 0; step < 5; ++step) {
        // Taken before the undo, which moves the step off the top of the history. The std::string
        // also keeps the characters alive for the c_str() used afterwards.
        const std::string name = editor().undoManager().undoActionName().value_or(QString()).toStdString();
        editor().performUndo();
        expectStored(name.c_str());
    }
    EXPECT_EQ(editor().segments().size(), 20);
    for (int step = 0; step < 5; ++step) {
        const std::string name = editor().undoManager().redoActionName().value_or(QString()).toStdString();
        editor().performRedo();
        expectStored(name.c_str());
    }
}

// A read still to land when the editor makes its own edit was taken before it: the editor reads again rather than
// let the older lines undo the edit on screen.
TEST_F(EditorStructureTest, AnEditMadeWhileAReadIsOnItsWayIsNotLost)
{
    const Segment target = line(2);
    editor().load();
    ASSERT_TRUE(session().jobs().waitForIdle(10000)); // read, and waiting to be delivered
    // The split lands between the read and its delivery, so the waiting result still describes 20
    // lines.
    editor().structure().performSplit(target.id,
                                      *TranscriptLineText::splitOffset(TranscriptLineText::words(target.text), 2));
    ASSERT_EQ(editor().segments().size(), 21);
    // Delivers the old result and runs whatever read follows it; only after that do the
    // comparisons with the store mean anything.
    ASSERT_TRUE(QuilletTest::settle(session()));
    EXPECT_EQ(editor().segments(), store().fetchRecordingSegments(editor().recording().id));
    EXPECT_EQ(editor().segments().size(), 21);
}

TEST_F(EditorStructureTest, RefusedSplitClosesTheSheetAndChangesNothing)
{
    editor().setSplittingSegment(line(0));
    const QStringList before = texts();
    // Offset 0 would leave the left half without text, so the split is refused.
    editor().structure().performSplit(line(0).id, 0);
    EXPECT_FALSE(editor().splittingSegment());
    EXPECT_FALSE(editor().alert(Alert::structuralEdit)->message.isEmpty());
    EXPECT_EQ(texts(), before);
    EXPECT_FALSE(editor().undoManager().canUndo());
}

TEST_F(EditorStructureTest, MergeWithPreviousKeepsEvidenceCodingAndUndoes)
{
    const Segment first = line(5);
    const Segment second = line(6); // the sample's two participant lines in a row
    // Merging is for lines of one speaker, so the sample has to provide such a pair at positions 5
    // and 6 for the rest to hold.
    ASSERT_EQ(first.speakerId, second.speakerId);
    ASSERT_EQ(editor().structure().previousSegment(second.id)->id, first.id);
    EXPECT_FALSE(editor().structure().previousSegment(line(0).id));
    // Taken before the merge, while the ranges still count from the start of the second line; the
    // undo below must restore exactly these values.
    const QList<CodeAssignment> secondCoding = editor().acceptedAssignments(second.id);

    editor().structure().performMerge(first.id, second.id);
    ASSERT_EQ(editor().segments().size(), 19);
    // The texts are joined with a single space, so coding from the second line has to shift by the
    // length of the first plus one.
    EXPECT_EQ(line(5).text, first.text + QLatin1Char(' ') + second.text);
    // The assignments keep their ids and change only the line they belong to, so whatever refers
    // to them by id still finds them.
    for (const CodeAssignment &moved : secondCoding)
        EXPECT_EQ(store().fetchCodeAssignment(moved.id)->segmentId, first.id);
    EXPECT_EQ(editor().undoManager().undoActionName(), QStringLiteral("Merge Segments"));

    editor().performUndo();
    EXPECT_EQ(line(6).id, second.id);
    EXPECT_EQ(line(6).text, second.text);
    EXPECT_EQ(editor().acceptedAssignments(second.id), secondCoding);
    editor().performRedo();
    EXPECT_EQ(editor().segments().size(), 19);
}

TEST_F(EditorStructureTest, PassageMergeIsOneStepAndNeedsAdjacentLinesOfOneSpeaker)
{
    const QUuid recording = addRecording({ { QStringLiteral("one"), 0 },
                                           { QStringLiteral("two"), 0 },
                                           { QStringLiteral("three"), 0 },
                                           { QStringLiteral("four"), 0 },
                                           { QStringLiteral("five"), 1 },
                                           { QStringLiteral("six"), -1 },
                                           { QStringLiteral("seven"), -1 } });
    // Replaces the fixture's editor, so editor(), line() and texts() all refer to the added
    // recording from here on.
    state = openEditor(recording);
    const QList<QUuid> before = editor().visibleIds();
    selectRange(3, 4);
    EXPECT_FALSE(editor().structure().selectedLinesAreMergeable()); // two speakers
    selectRange(5, 6);
    EXPECT_TRUE(editor().structure().selectedLinesAreMergeable()); // both without speaker
    editor().clickLine(line(0).id, Qt::NoModifier);
    editor().clickLine(line(2).id, Qt::ControlModifier);
    EXPECT_FALSE(editor().structure().selectedLinesAreMergeable()); // a gap

    selectRange(0, 3);
    editor().structure().mergeSelectedLines();
    EXPECT_EQ(texts(), QStringList({ "one two three four", "five", "six", "seven" }));
    // The first line survives the merge with its id, and the selection shrinks to it because the
    // other three ids are gone.
    EXPECT_EQ(editor().selection().ids, QSet<QUuid>({ before.first() }));
    EXPECT_EQ(editor().undoManager().undoActionName(), QStringLiteral("Merge 4 Lines"));
    editor().performUndo();
    // One undo brings back all four lines with their original ids, although three joins were
    // needed to make the merged text.
    EXPECT_EQ(editor().visibleIds(), before);
    EXPECT_EQ(texts(), QStringList({ "one", "two", "three", "four", "five", "six", "seven" }));
    editor().performRedo();
    EXPECT_EQ(texts(), QStringList({ "one two three four", "five", "six", "seven" }));
}

TEST_F(EditorStructureTest, SpeakerTurnsCombineAllOrNothing)
{
    const QUuid recording = addRecording({ { QStringLiteral("a1"), 0 },
                                           { QStringLiteral("a2"), 0 },
                                           { QStringLiteral("none"), -1 },
                                           { QStringLiteral("a3"), 0 },
                                           { QStringLiteral("a4"), 0 } });
    state = openEditor(recording);
    ASSERT_TRUE(editor().structure().canCombineIntoSpeakerTurns());
    // The second run's merge fails inside the one transaction: the first run is not merged either.
    failWrites("segment", "DELETE",
               "OLD.id = '" + line(4).id.toString(QUuid::WithoutBraces).toUpper().toLatin1() + "'");
    editor().structure().combineIntoSpeakerTurns();
    EXPECT_FALSE(editor().alert(Alert::structuralEdit)->message.isEmpty());
    EXPECT_EQ(texts(), QStringList({ "a1", "a2", "none", "a3", "a4" }));
    EXPECT_FALSE(editor().undoManager().canUndo());

    stopFailing();
    editor().structure().combineIntoSpeakerTurns();
    EXPECT_EQ(texts(), QStringList({ "a1 a2", "none", "a3 a4" }));
    EXPECT_EQ(editor().undoManager().undoActionName(), QStringLiteral("Combine into Speaker Turns"));
    // "a1 a2" and "a3 a4" have the same speaker, but the line without a speaker stands between
    // them, so no neighbours are left to combine.
    EXPECT_FALSE(editor().structure().canCombineIntoSpeakerTurns());
    editor().performUndo();
    EXPECT_EQ(texts(), QStringList({ "a1", "a2", "none", "a3", "a4" }));

    // Alternating speakers never give two neighbours in a row, so there is nothing to offer.
    const QUuid alternating = addRecording({ { "A", 0 }, { "B", 1 }, { "A", 0 }, { "B", 1 } });
    EXPECT_FALSE(openEditor(alternating)->structure().canCombineIntoSpeakerTurns());
}

TEST_F(EditorStructureTest, TextEditsSaveUndoAndSurviveAFailedSave)
{
    const Segment target = line(6);
    EditorStructure &structure = editor().structure();
    std::optional<CodeAssignment> phrase;
    // Looks the assignment up by the text it covers and keeps a full copy, whose id and range are
    // compared after the edit and after the undo.
    for (const CodeAssignment &assignment : editor().acceptedAssignments(target.id)) {
        if (assignment.quotedText(target.text) == QStringLiteral("a dedicated export icon"))
            phrase = assignment;
    }
    ASSERT_TRUE(phrase);
    editor().beginTextEdit(target.id);
    EXPECT_FALSE(structure.canCombineIntoSpeakerTurns()); // no structural edit while a line is being edited
    // Called directly despite the refusal above: the merge itself must also do nothing while a
    // line is open, so the count stays 20.
    structure.performMerge(line(5).id, target.id);
    EXPECT_EQ(editor().segments().size(), 20);

    editor().setEditDraftText(QStringLiteral("\n  ") + target.text + QStringLiteral("  "));
    structure.saveEditedText(); // only surrounding white space: nothing stored
    EXPECT_FALSE(editor().editingSegmentId());
    EXPECT_FALSE(editor().undoManager().canUndo());

    editor().beginTextEdit(target.id);
    editor().setEditDraftText(QStringLiteral("Just a dedicated export icon, please."));
    // Makes the store refuse the changed text, while the draft stays in the editor for the second
    // attempt.
    failWrites("segment", "UPDATE");
    structure.saveEditedText();
    EXPECT_EQ(editor().editingSegmentId(), target.id); // still open, nothing typed is lost
    EXPECT_EQ(editor().editDraftText(), QStringLiteral("Just a dedicated export icon, please."));
    // A failed text save is reported under the read alert, not the structural one used for splits
    // and merges.
    EXPECT_FALSE(editor().alert(Alert::read)->message.isEmpty());
    stopFailing();

    structure.saveEditedText();
    EXPECT_FALSE(editor().editingSegmentId());
    EXPECT_EQ(line(6).text, QStringLiteral("Just a dedicated export icon, please."));
    EXPECT_TRUE(line(6).edited);
    // The coded phrase moved to where it now stands.
    const auto moved = [&] {
        for (const CodeAssignment &assignment : editor().acceptedAssignments(target.id)) {
            if (assignment.id == phrase->id)
                return assignment;
        }
        return CodeAssignment();
    };
    EXPECT_EQ(moved().quotedText(line(6).text), QStringLiteral("a dedicated export icon"));
    // "Just " takes up five characters, so the phrase now starts at position 5.
    EXPECT_EQ(moved().rangeStart, 5);
    EXPECT_EQ(editor().undoManager().undoActionName(), QStringLiteral("Edit Segment Text"));
    editor().performUndo();
    EXPECT_EQ(line(6).text, target.text);
    // The whole assignment has to match, range included, not merely the phrase it quotes.
    EXPECT_EQ(moved(), *phrase);
}

TEST_F(EditorStructureTest, UndoAfterASpeakerMergeNamesTheSurvivingSpeaker)
{
    const Segment target = line(1);
    const QUuid participant = *target.speakerId;
    const QUuid interviewer = *line(0).speakerId;
    // Registers an undo step whose saved line still names the participant, who is about to
    // disappear.
    editor().structure().performSplit(target.id,
                                      *TranscriptLineText::splitOffset(TranscriptLineText::words(target.text), 2));
    // The first speaker is folded into the second. This adds no undo step, so the undo that
    // follows reaches the split.
    editor().speakers().mergeSpeaker(participant, interviewer);
    editor().performUndo();
    EXPECT_FALSE(editor().alert(Alert::read));
    EXPECT_EQ(line(1).text, target.text);
    EXPECT_EQ(line(1).speakerId, interviewer);
    EXPECT_EQ(store().fetchSegment(target.id)->speakerId, interviewer);
    // Undoing the split must not bring the merged speaker back; the restored line takes the
    // interviewer instead.
    EXPECT_FALSE(store().fetchSpeaker(participant));
}

TEST_F(EditorStructureTest, CombiningMarksAndEmojiAreCodedAndSplitOnWholeCharacters)
{
    // "Cafe" with a combining accent, a woman technologist (a joined emoji sequence) and two spaces.
    const QString text = QStringLiteral("Cafe\u0301 talk  \U0001F469\u200D\U0001F4BB works well");
    const QUuid recording = addRecording({ { text, 0 } });
    state = openEditor(recording);
    const QList<TranscriptLineText::Word> words = TranscriptLineText::words(text);
    ASSERT_EQ(words.size(), 5);
    EXPECT_EQ(words[0].text, QStringLiteral("Cafe\u0301"));
    // Counted in whole characters: four for the accented word, one space, four for "talk" and two
    // spaces make 11. Counting UTF-16 units would give 12, as the accent is a unit of its own.
    EXPECT_EQ(words[2].start, 11); // the real position, past two spaces
    EXPECT_EQ(words[2].end, 12); // one character

    // The two word indexes may come in either order; 2 and 1 cover words 1 to 2. The phrase text
    // is joined with single spaces, while start and end point into the real line, so the quoted
    // text below keeps both spaces.
    const std::optional<TranscriptLineText::Phrase> phrase = TranscriptLineText::phrase(words, 2, 1);
    ASSERT_TRUE(phrase);
    EXPECT_EQ(phrase->text, QStringLiteral("talk \U0001F469\u200D\U0001F4BB"));
    editor().coding().assignCode(editor().codebook().first(), line(0).id, phrase->start, phrase->end);
    EXPECT_EQ(editor().acceptedAssignments(line(0).id).first().quotedText(text),
              QStringLiteral("talk  \U0001F469\u200D\U0001F4BB"));

    // Three words stay on the left. The coded range runs from 5 to 12 and ends exactly at the
    // split, so it remains whole on the first line.
    editor().structure().performSplit(line(0).id, *TranscriptLineText::splitOffset(words, 3));
    EXPECT_EQ(line(0).text, QStringLiteral("Cafe\u0301 talk  \U0001F469\u200D\U0001F4BB"));
    EXPECT_EQ(line(1).text, QStringLiteral("works well"));
    EXPECT_EQ(editor().acceptedAssignments(line(0).id).first().quotedText(line(0).text),
              QStringLiteral("talk  \U0001F469\u200D\U0001F4BB"));
}

} // namespace
