/*
 * Drives a loaded editor with keys, clicks and direct calls, and compares what it holds in memory
 * with what the store returns. A coding step starts from the selection, is written to the store in
 * one transaction, then updates the cached lines and adds one entry to the undo history; a failed
 * step must leave all three as they were. Speaker filter, search, palette and pending scrolls are
 * covered as well, since they decide which lines a step reaches. Positions given to line() count
 * visible lines, so the same number can mean another line once a filter is on.
 */
#include "EditorTestSupport.h"

#include <editor/CodingUndoManager.h>
#include <editor/EditorCoding.h>
#include <editor/EditorSpeakers.h>
#include <editor/QuickCodePaletteModel.h>
#include <editor/TranscriptSearch.h>

#include <BrevaneData/SqliteConnection.h>
#include <BrevaneExport/Timecode.h>
#include <BrevaneModel/GraphemeText.h>
#include <BrevaneModel/QuickCode.h>

#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

using namespace EditorTest;
using testing::ElementsAre;

namespace {

using Alert = TranscriptEditorState::Alert;

class TranscriptEditorStateTest : public EditorFixture
{
protected:
    // Counts whole characters, the unit of the assignment ranges, so a code on the entire line
    // runs from 0 to this length.
    qint64 lengthOf(const Segment &segment) const { return GraphemeText::count(segment.text); }
    // Asks the store, whereas coding() below reads the editor's cache; using both shows whether
    // the two have drifted apart.
    QList<CodeAssignment> stored(const QUuid &lineId) const { return store().fetchCodeAssignments(lineId); }
    // The line's accepted coding as {code name, start, end}.
    QList<std::tuple<QString, qint64, qint64>> coding(const QUuid &lineId) const
    {
        QList<std::tuple<QString, qint64, qint64>> result;
        for (const CodeAssignment &assignment : editor().acceptedAssignments(lineId))
            result.append(
                { editor().codeLookup().value(assignment.codeId).name, assignment.rangeStart, assignment.rangeEnd });
        return result;
    }
    // With key left at 0, the typed text alone tells the editor which key it was, as for digits
    // and letters.
    void press(const QString &text, int key = 0, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        editor().handleKey(key, modifiers, text);
    }
};

TEST_F(TranscriptEditorStateTest, LoadsOnlyItsRecordingInTranscriptOrder)
{
    ASSERT_EQ(editor().segments().size(), 20);
    for (qsizetype index = 0; index < editor().segments().size(); ++index) {
        EXPECT_EQ(editor().segments()[index].recordingId, recordingId);
        EXPECT_EQ(editor().segments()[index].orderIndex, index);
    }
    EXPECT_EQ(editor().speakerLookup().size(), 2);
    // Digit keys pick codes by position in this list, so its order decides what each digit does.
    EXPECT_EQ(editor().codebook(), QuickCode::keyboardOrder(store().fetchAllCodes()));
    // The sample's rejected suggestion is cached but never counted as coding.
    qsizetype rejected = 0;
    // Walks both views of each line: the cache, which includes rejected suggestions, and the
    // accepted coding, which must not.
    for (const Segment &line : editor().segments()) {
        const QList<CodeAssignment> cached = editor().assignments(line.id).value();
        for (const CodeAssignment &assignment : cached)
            rejected += assignment.status == CodeAssignmentStatus::rejected;
        for (const CodeAssignment &assignment : editor().acceptedAssignments(line.id))
            EXPECT_EQ(assignment.status, CodeAssignmentStatus::accepted);
    }
    EXPECT_EQ(rejected, 1);
    EXPECT_TRUE(editor().sortedSpeakers().first().displayName.startsWith(QStringLiteral("Interviewer")));
}

TEST_F(TranscriptEditorStateTest, ReadFailureIsReportedOnceAndKeepsWhatWasShown)
{
    const QList<Segment> before = editor().segments();
    // Renaming the table makes the next read fail while the database stays open, so the editor has
    // lines on screen to keep.
    session().bundle().database().dbQueue()->write(
        [](SqliteConnection &db) { db.execute(R"(ALTER TABLE "segment" RENAME TO "segment_away")"); });
    // Attached before the load, so the count of one covers everything the failed read announces.
    QSignalSpy alerts(&editor(), &TranscriptEditorState::alertsChanged);
    editor().load();
    ASSERT_TRUE(QuilletTest::settle(session()));
    EXPECT_EQ(alerts.count(), 1);
    EXPECT_FALSE(alertMessage(Alert::read).isEmpty());
    EXPECT_EQ(editor().segments(), before);
    EXPECT_EQ(TranscriptEditorState::alertTitle(Alert::read), QStringLiteral("Couldn't Read Transcript"));
    editor().dismissAlert(Alert::read);
    EXPECT_FALSE(editor().alert(Alert::read));
}

// Works on the history alone, with actions that just record that they ran, so the order of steps
// can be read from one list.
TEST(CodingUndoManagerTest, OrdersStepsAndRetriesAFailedOne)
{
    CodingUndoManager history;
    QStringList ran;
    bool failUndo = true;
    history.registerAction({ QStringLiteral("A"), [&] { ran << "undo A"; }, [&] { ran << "redo A"; } });
    history.registerAction({ QStringLiteral("B"),
                             [&] {
                                 // Throws on the first call and clears the flag, so the retry
                                 // succeeds. The entry is appended after the throw, so a failed
                                 // attempt leaves no trace in the list.
                                 if (std::exchange(failUndo, false))
                                     throw std::runtime_error("no");
                                 ran << "undo B";
                             },
                             [&] { ran << "redo B"; } });
    EXPECT_EQ(history.undoActionName(), QStringLiteral("B"));
    EXPECT_THROW(history.undo(), std::runtime_error);
    EXPECT_EQ(history.undoActionName(), QStringLiteral("B")); // back on top, retried next
    EXPECT_FALSE(history.canRedo());
    history.undo();
    history.undo();
    EXPECT_EQ(history.redoActionName(), QStringLiteral("A"));
    // After two undos both steps wait to be redone, A first because it was undone last. Redoing A
    // leaves B waiting.
    history.redo();
    EXPECT_EQ(history.undoActionName(), QStringLiteral("A"));
    EXPECT_EQ(history.redoActionName(), QStringLiteral("B"));
    // A new step discards what could still be redone, here B, because it was undone from a state
    // that no longer exists.
    history.registerAction({ QStringLiteral("C"), [] {}, [] {} });
    EXPECT_FALSE(history.canRedo());
    EXPECT_EQ(ran, QStringList({ "undo B", "undo A", "redo A" }));
    CodingUndoManager empty;
    // With nothing recorded, undo and redo do nothing rather than fail.
    empty.undo();
    empty.redo();
    EXPECT_FALSE(empty.canUndo());
}

TEST_F(TranscriptEditorStateTest, DigitKeysToggleAWholeLineCodeWithUndo)
{
    const Segment target = line(0);
    editor().clickLine(target.id, Qt::NoModifier);
    const Code third = editor().codebook().at(2);
    // The spies are attached after the click, so they count only what the key press causes.
    QSignalSpy changed(&editor(), &TranscriptEditorState::lineChanged);
    QSignalSpy reset(&editor(), &TranscriptEditorState::linesReset);

    // The digit counts from one, so "3" means the code at index 2.
    press(QStringLiteral("3"));
    EXPECT_THAT(coding(target.id), ElementsAre(std::make_tuple(third.name, 0, lengthOf(target))));
    EXPECT_EQ(stored(target.id).size(), 1);
    EXPECT_EQ(editor().undoManager().undoActionName(), QStringLiteral("Add Code"));
    EXPECT_EQ(changed.count(), 1); // one line repaints, nothing reloads
    EXPECT_EQ(reset.count(), 0);

    press(QStringLiteral("3"));
    EXPECT_TRUE(coding(target.id).isEmpty());
    EXPECT_EQ(editor().undoManager().undoActionName(), QStringLiteral("Remove Code"));

    // The first undo puts the removed code back and the second takes away the original addition,
    // which leaves the line without coding. The redo then repeats the addition.
    editor().performUndo();
    editor().performUndo();
    EXPECT_TRUE(stored(target.id).isEmpty());
    editor().performRedo();
    // A redone assignment is the same row: same id and timestamps.
    const QList<CodeAssignment> redone = stored(target.id);
    ASSERT_EQ(redone.size(), 1);
    EXPECT_EQ(redone.first(), editor().acceptedAssignments(target.id).first());

    press(QStringLiteral("9")); // beyond the three codes: used, changes nothing
    EXPECT_EQ(editor().acceptedAssignments(target.id).size(), 1);
}

TEST_F(TranscriptEditorStateTest, ToggleConsidersOnlyAcceptedWholeLineCoding)
{
    const Segment target = line(4);
    const Code trust = editor().codebook().first();
    const qint64 length = lengthOf(target);
    editor().clickLine(target.id, Qt::NoModifier);
    // Covers characters 4 to 9 only, so the line carries the code without being coded as a whole.
    editor().coding().assignCode(trust, target.id, 4, 9);
    // Copies the accepted assignment to get a valid row, then gives it a new id, the rejected
    // status and the full range, so that its status alone keeps it from counting.
    CodeAssignment rejected = editor().acceptedAssignments(target.id).first();
    rejected.id = QUuid::createUuid();
    rejected.status = CodeAssignmentStatus::rejected;
    rejected.rangeStart = 0;
    rejected.rangeEnd = length;
    // Goes through the session and not the editor, so the editor learns of it only from the
    // announcement delivered while settling.
    session().insertCodeAssignment(rejected);
    QuilletTest::settle(session());
    // The session announced a write made elsewhere: the editor reads the line's coding again.
    EXPECT_EQ(editor().assignments(target.id)->size(), 2);

    editor().coding().toggleCode(trust); // partial and rejected coding do not count: a whole-line one is added
    EXPECT_THAT(coding(target.id),
                ElementsAre(std::make_tuple(trust.name, 4, 9), std::make_tuple(trust.name, 0, length)));
    // Now an accepted whole-line assignment exists, so the toggle removes that one and leaves the
    // partial coding alone.
    editor().coding().toggleCode(trust);
    EXPECT_THAT(coding(target.id), ElementsAre(std::make_tuple(trust.name, 4, 9)));
}

TEST_F(TranscriptEditorStateTest, SeveralLinesAreCodedAsOneStep)
{
    state = openEditor(addRecording({ { "one", 0 }, { "two", 0 }, { "three", 1 }, { "four", 1 }, { "five", 0 } }));
    const Code code = editor().codebook().at(1);
    editor().clickLine(line(1).id, Qt::NoModifier);
    editor().coding().toggleCode(code);
    editor().clickLine(line(3).id, Qt::NoModifier);
    editor().coding().toggleCode(code);
    editor().clickLine(line(0).id, Qt::NoModifier);
    editor().clickLine(line(4).id, Qt::ShiftModifier);
    ASSERT_EQ(editor().selectedRowsInOrder().size(), 5);

    // Two lines already hold the code: it is added to the other three, and the step names all five.
    editor().coding().toggleCode(code);
    EXPECT_EQ(editor().undoManager().undoActionName(), QStringLiteral("Add Code to 5 Lines"));
    for (qsizetype index = 0; index < 5; ++index)
        EXPECT_EQ(coding(line(index).id).size(), 1) << index;

    // All five hold the code now, so the same toggle turns into a removal.
    editor().coding().toggleCode(code);
    EXPECT_EQ(editor().undoManager().undoActionName(), QStringLiteral("Remove Code from 5 Lines"));
    // Takes back the removal, so all five lines hold the code again before the next undo.
    editor().performUndo();
    editor().performUndo(); // the addition: only the three lines it changed lose the code
    for (qsizetype index = 0; index < 5; ++index)
        EXPECT_EQ(stored(line(index).id).isEmpty(), index != 1 && index != 3) << index;
}

TEST_F(TranscriptEditorStateTest, AFailedMultiLineStepChangesNothingAndCanBeRetried)
{
    const Code code = editor().codebook().at(1);
    editor().clickLine(line(10).id, Qt::NoModifier);
    editor().clickLine(line(14).id, Qt::ShiftModifier);
    const qsizetype history = editor().undoManager().undoCount();
    // The third line's insert fails inside the transaction.
    failWrites("code_assignment", "INSERT",
               "NEW.segmentId = '" + line(12).id.toString(QUuid::WithoutBraces).toUpper().toLatin1() + "'");
    editor().coding().toggleCode(code);
    // The trigger's own message has to reach the alert, so the user learns why the write failed.
    EXPECT_TRUE(alertMessage(Alert::read).contains(QStringLiteral("The disk is full.")));
    EXPECT_EQ(editor().undoManager().undoCount(), history);
    // Checks store and cache separately: the rollback has to clear the first two inserts, and the
    // editor must not show coding that was never kept.
    for (qsizetype index = 10; index <= 14; ++index) {
        EXPECT_TRUE(stored(line(index).id).isEmpty()) << index;
        EXPECT_TRUE(coding(line(index).id).isEmpty()) << index;
    }

    stopFailing();
    editor().coding().toggleCode(code);
    // Undoing an addition deletes rows, so this blocks the undo and not a further toggle.
    failWrites("code_assignment", "DELETE");
    editor().performUndo(); // fails whole; the step stays to be retried
    EXPECT_EQ(editor().undoManager().undoActionName(), QStringLiteral("Add Code to 5 Lines"));
    for (qsizetype index = 10; index <= 14; ++index)
        EXPECT_EQ(stored(line(index).id).size(), 1) << index;
    stopFailing();
    editor().performUndo();
    for (qsizetype index = 10; index <= 14; ++index)
        EXPECT_TRUE(stored(line(index).id).isEmpty()) << index;
}

TEST_F(TranscriptEditorStateTest, RemovingEvidenceCodingAndUndoingBringsTheLinkBack)
{
    const Segment target = line(2);
    const Code code = editor().codebook().first();
    editor().clickLine(target.id, Qt::NoModifier);
    editor().coding().toggleCode(code);
    const CodeAssignment assignment = editor().acceptedAssignments(target.id).first();
    Finding finding;
    finding.id = QUuid::createUuid();
    finding.title = QStringLiteral("Speed matters");
    finding.createdAt = QDateTime::currentDateTimeUtc();
    finding.updatedAt = finding.createdAt;
    // The evidence link needs both a stored finding and a stored assignment to point at, so it
    // comes last.
    session().insertFinding(finding);
    const FindingEvidence link {
        QUuid::createUuid(),         finding.id,       assignment.id, FindingEvidence::Role::supports,
        QStringLiteral("key quote"), finding.createdAt
    };
    ASSERT_TRUE(session().addFindingEvidence(link));

    // Removing the assignment takes its evidence link with it, so the undo has to restore two
    // rows.
    editor().coding().removeCodeAssignment(assignment);
    EXPECT_TRUE(store().fetchEvidence(finding.id).isEmpty());
    editor().performUndo();
    EXPECT_THAT(store().fetchEvidence(finding.id), ElementsAre(link));
    // A second round shows that the saved link is not used up by the first undo. It must return
    // with the same id, role, note and date.
    editor().performRedo();
    editor().performUndo();
    EXPECT_THAT(store().fetchEvidence(finding.id), ElementsAre(link));
}

TEST_F(TranscriptEditorStateTest, SpeakerFilterLimitsSelectionWideCoding)
{
    const QUuid interviewer = *line(0).speakerId;
    editor().clickLine(line(0).id, Qt::NoModifier);
    editor().clickLine(line(3).id, Qt::ShiftModifier); // two interviewer lines, two participant lines
    editor().chooseSpeakerFilter(interviewer);
    const Code code = editor().codebook().first();
    // Four lines are selected but the filter hides the two participant lines, so the step covers
    // and names two.
    editor().coding().toggleCode(code);
    EXPECT_EQ(editor().undoManager().undoActionName(), QStringLiteral("Add Code to 2 Lines"));

    // Every selected line hidden: nothing happens.
    editor().chooseSpeakerFilter(interviewer);
    // Choosing the same speaker a second time has just switched the filter off, so positions 1 and
    // 3 count over the whole transcript again and are participant lines.
    editor().clickLine(line(1).id, Qt::NoModifier);
    editor().clickLine(line(3).id, Qt::ControlModifier);
    // Switches the filter back on, which hides both selected lines.
    editor().chooseSpeakerFilter(interviewer);
    editor().coding().toggleCode(code);
    // Name and count are still those of the first step, so the toggle without visible targets
    // registered nothing.
    EXPECT_EQ(editor().undoManager().undoActionName(), QStringLiteral("Add Code to 2 Lines"));
    EXPECT_EQ(editor().undoManager().undoCount(), 1);
}

TEST_F(TranscriptEditorStateTest, PaletteCreatesAppliesAndMovesOn)
{
    editor().clickLine(line(0).id, Qt::NoModifier);
    press(QStringLiteral("c"));
    ASSERT_TRUE(editor().showingQuickCode());
    EXPECT_TRUE(editor().isTextInputOrModalActive());
    EXPECT_EQ(editor().coding().paletteTargetText(), QStringLiteral("00:00 \u00B7 Interviewer"));

    // The model only picks a code or a name; the two callbacks do the writing through the editor.
    // The flag they pass on says whether to move to the next line afterwards.
    QuickCodePaletteModel palette(
        editor().codebook(), editor().coding().paletteAppliedCodeIds(),
        [&](const Code &code, bool next) { editor().coding().applyFromPalette(code, next); },
        [&](const QString &name, bool next) { editor().coding().createFromPalette(name, next); });
    // The colour of a new code follows from how many codes existed before it, so the count is
    // taken ahead of the commit.
    const qsizetype codesBefore = editor().codebook().size();
    palette.setQuery(QStringLiteral("  Trust "));
    ASSERT_EQ(palette.items().size(), 1); // only the Create row
    // With a single row there is nowhere to go, so the highlight stays at 0.
    palette.move(1);
    EXPECT_EQ(palette.highlighted(), 0);
    ASSERT_TRUE(palette.commit(true));

    const Code created = code(QStringLiteral("Trust"));
    EXPECT_EQ(created.colorHex, QuickCode::newCodeColorHex(codesBefore));
    EXPECT_TRUE(created.definition.isEmpty());
    EXPECT_FALSE(created.parentId);
    EXPECT_EQ(editor().codebook().last().id, created.id);
    EXPECT_FALSE(editor().showingQuickCode());
    EXPECT_EQ(editor().selection().focus, line(1).id);
    EXPECT_THAT(coding(line(0).id), ElementsAre(std::make_tuple(QStringLiteral("Trust"), 0, lengthOf(line(0)))));
    // Undo takes the coding away; the code stays.
    editor().performUndo();
    EXPECT_TRUE(coding(line(0).id).isEmpty());
    EXPECT_TRUE(store().fetchCode(created.id).has_value());

    editor().clickLine(line(0).id, Qt::NoModifier);
    editor().clickLine(line(2).id, Qt::ShiftModifier);
    // For several lines the label gives their number and the time from the start of the first to
    // the end of the last.
    EXPECT_EQ(editor().coding().paletteTargetText(),
              QStringLiteral("3 lines \u00B7 00:00\u2013") + Timecode::shortTimecode(line(2).end));
}

// One row of the keyboard table: the key event to send, whether the editor should claim it, and
// the state expected afterwards. An event that is not claimed must leave the selection as it was.
struct KeyRow
{
    const char *name;
    int key;
    Qt::KeyboardModifiers modifiers;
    const char *text;
    bool handled;
    // Selected visible positions afterwards (the start: lines 2 to 4 selected, focus on 4).
    QList<qsizetype> selected;
    bool paletteOpen;
};

TEST_F(TranscriptEditorStateTest, KeyboardMapAsATable)
{
    const QList<KeyRow> rows {
        { "down", Qt::Key_Down, Qt::NoModifier, "", true, { 5 }, false },
        { "up with ctrl moves", Qt::Key_Up, Qt::ControlModifier, "", true, { 3 }, false },
        { "shift down extends", Qt::Key_Down, Qt::ShiftModifier, "", true, { 2, 3, 4, 5 }, false },
        { "escape collapses a passage", Qt::Key_Escape, Qt::NoModifier, "\x1b", true, { 4 }, false },
        { "ctrl a selects every line", Qt::Key_A, Qt::ControlModifier, "\x01", true, {}, false },
        { "ctrl shift a is not select all",
          Qt::Key_A,
          Qt::ControlModifier | Qt::ShiftModifier,
          "\x01",
          false,
          { 2, 3, 4 },
          false },
        { "c opens the palette", Qt::Key_C, Qt::NoModifier, "c", true, { 2, 3, 4 }, true },
        { "shift c is ignored", Qt::Key_C, Qt::ShiftModifier, "C", false, { 2, 3, 4 }, false },
        { "zero is ignored", Qt::Key_0, Qt::NoModifier, "0", false, { 2, 3, 4 }, false },
        { "ctrl digit stays navigation", Qt::Key_2, Qt::ControlModifier, "2", false, { 2, 3, 4 }, false },
        { "other letters pass on", Qt::Key_X, Qt::NoModifier, "x", false, { 2, 3, 4 }, false },
    };
    for (const KeyRow &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh editor for each row, since keys change the selection and may open the palette,
        // which would silence the keys after it.
        auto fresh = openEditor(recordingId);
        fresh->clickLine(fresh->visibleSegments().at(2).id, Qt::NoModifier);
        fresh->clickLine(fresh->visibleSegments().at(4).id, Qt::ShiftModifier);
        EXPECT_EQ(fresh->handleKey(row.key, row.modifiers, QString::fromLatin1(row.text)), row.handled);
        QList<qsizetype> selected;
        for (const Segment &line : fresh->selectedRowsInOrder())
            selected.append(fresh->visibleIndexOf(line.id));
        // The row for selecting everything leaves its list empty and is checked by count. The row
        // with ctrl and shift does not match this prefix, so it goes through the normal
        // comparison.
        if (QByteArray(row.name).startsWith("ctrl a"))
            EXPECT_EQ(selected.size(), 20);
        else
            EXPECT_EQ(selected, row.selected);
        EXPECT_EQ(fresh->showingQuickCode(), row.paletteOpen);
    }
}

TEST_F(TranscriptEditorStateTest, KeysAreSilentWhileTypingOrAModalIsUp)
{
    editor().clickLine(line(0).id, Qt::NoModifier);
    // Each entry opens one text field or sheet. They call editor() when run, not when listed, so
    // they act on whichever editor the loop has put in place.
    const QList<std::function<void()>> opens {
        [&] { editor().setSearchFieldFocused(true); },        [&] { editor().beginTextEdit(line(0).id); },
        [&] { editor().speakers().beginRename(line(0).id); }, [&] { editor().setSplittingSegment(line(0)); },
        [&] { editor().setCodingSelectionSegment(line(0)); }, [&] { editor().setShowingQuickCode(true); },
    };
    for (qsizetype index = 0; index < opens.size(); ++index) {
        auto fresh = openEditor(recordingId);
        // Puts the new editor in place; the previous one is destroyed when this round ends.
        state.swap(fresh);
        editor().clickLine(line(0).id, Qt::NoModifier);
        // Leaves a step in the history, so that canUndo being false below is due to the open field
        // and not to an empty history. The coding is stored, so rounds alternate between adding
        // and removing it; either way one step is recorded.
        editor().coding().toggleCodeAt(0);
        opens[index]();
        EXPECT_FALSE(editor().handleKey(Qt::Key_Down, Qt::NoModifier, {})) << index;
        EXPECT_FALSE(editor().handleKey(Qt::Key_1, Qt::NoModifier, QStringLiteral("1"))) << index;
        EXPECT_FALSE(editor().canUndo()) << index;
        EXPECT_EQ(editor().selection().focus, line(0).id);
    }
}

TEST_F(TranscriptEditorStateTest, MovementFollowsTheVisibleLinesAndFlashes)
{
    const QUuid participant = *line(1).speakerId;
    editor().clickLine(line(0).id, Qt::NoModifier); // an interviewer line
    editor().chooseSpeakerFilter(participant);
    QSignalSpy scrolls(&editor(), &TranscriptEditorState::scrollRequested);
    editor().moveSelection(1, true); // the hidden focus: the first visible line alone
    // Under the filter, line(0) is the participant's first line and no longer the interviewer line
    // clicked above.
    EXPECT_EQ(editor().selection().ids, QSet<QUuid>({ line(0).id }));
    EXPECT_EQ(*line(0).speakerId, participant);
    EXPECT_EQ(editor().flashedSegmentId(), line(0).id);
    ASSERT_EQ(scrolls.count(), 1);

    // Selecting all stops at the filter: hidden lines must not be picked up, or a later step would
    // code lines nobody sees.
    editor().selectAll();
    for (const Segment &selected : editor().selectedRowsInOrder())
        EXPECT_EQ(selected.speakerId, participant);
    EXPECT_EQ(editor().selectedRowsInOrder().size(), editor().visibleSegments().size());

    // Starts on the last visible line, and the spy is cleared next so that it counts only what the
    // key press does.
    editor().clickLine(line(editor().visibleSegments().size() - 1).id, Qt::NoModifier);
    scrolls.clear();
    EXPECT_TRUE(editor().handleKey(Qt::Key_Down, Qt::NoModifier, {}));
    EXPECT_EQ(scrolls.count(), 0); // the end of the list: handled, nothing moves
    // The flash ends by its own timer, and an older timer never clears a newer flash.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !editor().flashedSegmentId().has_value(); }));
}

TEST_F(TranscriptEditorStateTest, APendingScrollWaitsForItsLine)
{
    const QUuid wanted = line(6).id;
    // Built by hand because openEditor would load it, and the request has to arrive before there
    // are any lines.
    auto fresh = std::make_unique<TranscriptEditorState>(session(), *store().fetchRecording(recordingId));
    fresh->requestScroll(wanted);
    EXPECT_EQ(fresh->pendingScroll(), wanted); // not loaded yet
    // Attached before the load, as the waiting request is carried out once when the lines arrive.
    QSignalSpy scrolls(fresh.get(), &TranscriptEditorState::scrollRequested);
    fresh->load();
    ASSERT_TRUE(QuilletTest::settle(session()));
    EXPECT_FALSE(fresh->pendingScroll());
    ASSERT_EQ(scrolls.count(), 1);
    EXPECT_EQ(scrolls.first().first().value<QUuid>(), wanted);
    fresh->requestScroll(QUuid::createUuid()); // not a line of this recording: stays pending
    EXPECT_TRUE(fresh->pendingScroll());
}

TEST_F(TranscriptEditorStateTest, SearchWrapsAroundTheVisibleLines)
{
    TranscriptSearch &search = editor().search();
    // An open search with no query reports an empty status, not "No matches".
    search.open();
    EXPECT_EQ(search.status(), QString());
    search.setQuery(QStringLiteral("  CHARTS ")); // trimmed, case-insensitive
    ASSERT_EQ(search.matchIds().size(), 3);
    EXPECT_EQ(search.status(), QStringLiteral("1/3"));
    EXPECT_EQ(editor().selection().ids, QSet<QUuid>({ search.matchIds().first() }));
    // Going back from the first of three matches wraps to the last, and going forward from there
    // returns to the first.
    search.goToAdjacentMatch(false);
    EXPECT_EQ(search.status(), QStringLiteral("3/3"));
    search.goToAdjacentMatch(true);
    EXPECT_EQ(search.status(), QStringLiteral("1/3"));

    search.setQuery(QStringLiteral("the  charts")); // inner spaces match literally
    EXPECT_TRUE(search.matchIds().isEmpty());
    search.setQuery(QStringLiteral("the charts"));
    EXPECT_EQ(search.matchIds().size(), 3);
    const QUuid participant = *line(1).speakerId;
    // Hidden lines drop out of the matches, which takes the count from three to two without a new
    // query.
    editor().chooseSpeakerFilter(participant); // searched again over the lines left
    EXPECT_EQ(search.matchIds().size(), 2);
    for (const QUuid &id : search.matchIds())
        EXPECT_EQ(editor().segment(id)->speakerId, participant);

    search.setQuery(QStringLiteral("zzz"));
    EXPECT_EQ(search.status(), QStringLiteral("No matches"));
    search.close();
    // Closing clears both the term and the typed query, so nothing stays highlighted and the next
    // search starts empty.
    EXPECT_FALSE(search.activeTerm());
    EXPECT_TRUE(search.query().isEmpty());
}

TEST_F(TranscriptEditorStateTest, SpeakerRenameAndMergeArePatchedInPlace)
{
    EditorSpeakers &speakers = editor().speakers();
    const Speaker participant = editor().speakerLookup().value(*line(1).speakerId);
    const Speaker interviewer = editor().speakerLookup().value(*line(0).speakerId);
    // Renaming starts from a line but applies to its speaker, so the new name holds for every line
    // that speaker has.
    speakers.beginRename(line(1).id);
    EXPECT_EQ(speakers.renameText(), participant.displayName);
    // A speaker cannot be merged into itself, which leaves the interviewer as the one candidate.
    EXPECT_THAT(speakers.mergeCandidates(participant.id), ElementsAre(interviewer));
    // Surrounding spaces and the line break are trimmed before saving, so "Priya" is stored.
    speakers.setRenameText(QStringLiteral("  Priya \n"));
    speakers.saveRename();
    EXPECT_EQ(editor().speakerLookup().value(participant.id).displayName, QStringLiteral("Priya"));
    EXPECT_EQ(store().fetchSpeaker(participant.id)->displayName, QStringLiteral("Priya"));
    EXPECT_FALSE(editor().renamingSegmentId());

    speakers.beginRename(line(1).id);
    speakers.setRenameText(QStringLiteral("   "));
    speakers.saveRename(); // blank: closes, stores nothing
    EXPECT_EQ(store().fetchSpeaker(participant.id)->displayName, QStringLiteral("Priya"));

    failWrites("speaker", "UPDATE");
    speakers.beginRename(line(1).id);
    speakers.setRenameText(QStringLiteral("Other"));
    speakers.saveRename();
    EXPECT_FALSE(alertMessage(Alert::read).isEmpty());
    // The name on screen changes only once the store has accepted it, so a failed save leaves
    // "Priya" in both places.
    EXPECT_EQ(editor().speakerLookup().value(participant.id).displayName, QStringLiteral("Priya"));
    stopFailing();

    // All lines of the first speaker pass to the second, and the first disappears from the lookup.
    speakers.mergeSpeaker(participant.id, interviewer.id);
    EXPECT_EQ(editor().speakerLookup().size(), 1);
    for (const Segment &segment : editor().segments())
        EXPECT_EQ(segment.speakerId, interviewer.id);
    EXPECT_TRUE(editor().opensSpeakerTurn(0));
    EXPECT_FALSE(editor().opensSpeakerTurn(1));
    EXPECT_EQ(editor().undoManager().undoCount(), 0); // not undoable
}

} // namespace
