/*
 * Exercises the transcript editor by sending Qt mouse and key events to a live, shown view and
 * comparing three layers: the widgets, the editor state behind them and the rows in the store.
 * Most tests share a fixture that builds the state, then the view, and waits until the transcript
 * has been read; the others start from the base fixture, with the editor inside a project window
 * or with a view of their own. Work that finishes in the event loop, such as opening a sheet,
 * hiding an editor or laying out rows, is awaited with qWaitFor before it is checked. Rows are
 * counted among the visible lines, so a speaker filter changes which line a row number means, and
 * tests that filter keep ids or copies from before.
 */
#include "../ModelChecks.h"
#include "../SavePanels.h"
#include "EditorTestSupport.h"

#include <app/ProjectSidebarItem.h>
#include <design/BrevaneButton.h>
#include <design/BrevaneEmptyState.h>
#include <editor/CodeSelectionSheet.h>
#include <editor/EditorCoding.h>
#include <editor/EditorLineModel.h>
#include <editor/QuickCodePanel.h>
#include <editor/SpeakerPopover.h>
#include <editor/SplitSegmentSheet.h>
#include <editor/TranscriptEditorView.h>
#include <editor/TranscriptLineDelegate.h>
#include <editor/TranscriptSearch.h>
#include <editor/TranscriptShortcutReferenceSheet.h>
#include <services/FileExport.h>
#include <shell/ProjectView.h>
#include <shell/ProjectViewState.h>
#include <shell/ScreenRouter.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>

using namespace EditorTest;

namespace {

// Keeps one shown and loaded editor per test. Rows given to the helpers are rows of the list's
// model, so they follow the filter in force.
class TranscriptEditorViewTest : public EditorFixture
{
protected:
    // Sets up with EXPECT rather than ASSERT, because a fatal assertion returns from the function
    // and that does not compile in a constructor. A window that fails to show is recorded and the
    // test body still runs.
    TranscriptEditorViewTest()
    {
        // The view reads the transcript itself when it first shows.
        state = std::make_unique<TranscriptEditorState>(session(), *store().fetchRecording(recordingId));
        state->setFlashDuration(0);
        view = std::make_unique<TranscriptEditorView>(*state, nullptr);
        QuilletTest::checkModelsUnder(view.get());
        view->resize(1000, 700);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // Key events depend on focus, and hasFocus() is true only in the active window, so
        // activation is awaited and not just requested.
        view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        // The read finishes after the view is shown. Without this wait a test could ask for a line
        // before there are any.
        EXPECT_TRUE(QTest::qWaitFor([&] { return state->hasLoaded(); }));
    }
    ~TranscriptEditorViewTest() override
    {
        // The view was built on a reference to the state, so it has to go first. Resetting the
        // state before it would leave the view pointing at a destroyed object.
        view.reset();
        state.reset();
    }

    // Gives a point just inside the text of a row, in viewport coordinates. It scrolls the row
    // into view first, so the point holds only until the list scrolls again: ask for it right
    // before using it.
    QPoint textPoint(qsizetype row) const
    {
        TranscriptListView *list = view->list();
        const QModelIndex index = list->lineModel()->index(int(row));
        list->scrollTo(index);
        return list->lineDelegate()->textRect(list->visualRect(index), index).topLeft() + QPoint(4, 6);
    }
    // Holding Shift extends the selection from the line clicked before. The scrolling is done by
    // textPoint, so rows below the visible part can be clicked too.
    void clickLine(qsizetype row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, modifiers, textPoint(row));
    }
    void typeKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, QWidget *to = nullptr)
    {
        QTest::keyClick(to ? to : QApplication::focusWidget(), key, modifiers);
    }
    // Where a part of a line lies in the list's viewport.
    QRect partRect(qsizetype row, TranscriptLineDelegate::Hit::Kind part, const QUuid &assignmentId = {}) const
    {
        // Scrolls like textPoint, so an earlier rectangle may be out of date after a call for
        // another row. The assignment id tells apart the chips of one line; for the other parts it
        // stays null.
        TranscriptListView *list = view->list();
        const QModelIndex index = list->lineModel()->index(int(row));
        list->scrollTo(index);
        return list->lineDelegate()->partRect(list->visualRect(index), index, part, assignmentId);
    }
    // Takes the researcher's route: select the line, hover it so that the action strip belongs to
    // it, then press the strip's edit button. A failed ASSERT here leaves only this helper, and
    // the calling test goes on.
    void openTextEditor(qsizetype row)
    {
        clickLine(row);
        QTest::mouseMove(view->list()->viewport(), textPoint(row));
        QAbstractButton *edit = view->lineActions()->findChild<QAbstractButton *>(QStringLiteral("editLine"));
        ASSERT_TRUE(edit && edit->isVisible());
        QTest::mouseClick(edit, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->textEditor()->isVisible(); }));
    }
    void typeText(const QString &text)
    {
        // Selecting everything first makes the typed keys replace the old text. The result is a
        // draft: nothing here saves it.
        view->textEditor()->selectAll();
        QTest::keyClicks(view->textEditor(), text);
    }
    // Reads from the store and not from the editor state, so it shows what was really written. A
    // line that is not in the store gives the text of a default Segment.
    QString storedText(const QUuid &lineId) const { return store().fetchSegment(lineId).value_or(Segment()).text; }
    // Looks for the sheet by its type among the view's descendants, since sheets can open after
    // the event that asks for them. It returns null when the wait runs out, so callers assert the
    // result before using it.
    template<typename Sheet> Sheet *waitForSheet()
    {
        Sheet *sheet = nullptr;
        [&] { EXPECT_TRUE(QTest::qWaitFor([&] { return (sheet = view->findChild<Sheet *>()) != nullptr; })); }();
        return sheet;
    }

    std::unique_ptr<TranscriptEditorView> view;
};

TEST_F(TranscriptEditorViewTest, ClickAndDigitCodeALineAndCtrlZUndoesIt)
{
    ASSERT_EQ(view->list()->model()->rowCount(), 20);
    clickLine(3);
    EXPECT_EQ(editor().selection().focus, line(3).id);
    EXPECT_TRUE(view->list()->hasFocus());
    // The line already carries codes in the sample, so the checks compare with this count and not
    // with zero.
    const qsizetype before = editor().acceptedAssignments(line(3).id).size();
    QTest::keyClick(view->list(), Qt::Key_2);
    EXPECT_EQ(editor().acceptedAssignments(line(3).id).size(), before + 1);
    EXPECT_EQ(view->action(QStringLiteral("undo"))->toolTip(), QStringLiteral("Undo Add Code"));

    // Undo and redo are told by the count alone: it goes back to the starting number with Ctrl+Z
    // and up by one again with Ctrl+Y.
    QTest::keyClick(view->list(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor().acceptedAssignments(line(3).id).size(), before);
    QTest::keyClick(view->list(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(editor().acceptedAssignments(line(3).id).size(), before + 1);

    // Shift-click widens to a passage; Down moves and the list follows.
    clickLine(5, Qt::ShiftModifier);
    // The passage runs from the line clicked first to the one clicked with Shift, both included:
    // rows 3, 4 and 5.
    EXPECT_EQ(editor().selectedRowsInOrder().size(), 3);
    // Escape folds the passage to a single line, the focused one. That is row 5, so twelve steps
    // down end at 5 + 12 = 17.
    QTest::keyClick(view->list(), Qt::Key_Escape);
    EXPECT_EQ(editor().selection().ids.size(), 1);
    for (int step = 0; step < 12; ++step)
        QTest::keyClick(view->list(), Qt::Key_Down);
    EXPECT_EQ(editor().selection().focus, line(17).id);
    // Row 17 need not be visible where the list stood before, so an overlap with the viewport
    // shows that the list scrolled along with the keys.
    EXPECT_TRUE(view->list()->viewport()->rect().intersects(view->list()->lineRect(line(17).id)));
}

TEST_F(TranscriptEditorViewTest, PaletteFindsAppliesAndCloses)
{
    clickLine(0);
    // C opens the palette for the selected line and puts the focus in its search field, so the
    // keys that follow are typed as a search and not taken as commands.
    QTest::keyClick(view->list(), Qt::Key_C);
    QuickCodePanel *palette = view->quickCodePanel();
    ASSERT_NE(palette, nullptr);
    EXPECT_TRUE(palette->searchField()->hasFocus());
    EXPECT_EQ(palette->findChild<QLabel *>(QStringLiteral("quickCodeTarget"))->text(),
              QStringLiteral("00:00 \u00B7 Interviewer"));
    QTest::keyClicks(palette->searchField(), QStringLiteral("feat"));
    EXPECT_EQ(palette->list()->count(), 3); // the code of each sample copy, and Create "feat"
    // Ctrl+Return applies the highlighted result without any click in the list of results.
    QTest::keyClick(palette->searchField(), Qt::Key_Return, Qt::ControlModifier);
    // The panel goes away in the event loop, so the test waits until the view no longer reports
    // one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->quickCodePanel() == nullptr; }));
    EXPECT_EQ(editor().acceptedCodes(line(0).id).first().name, QStringLiteral("Feature Request"));
    EXPECT_EQ(editor().selection().focus, line(1).id); // applied and moved on
    EXPECT_TRUE(view->list()->hasFocus());

    // Ctrl+K is the second way into the same palette. Escape must close it and also clear the flag
    // in the state, as the two are checked separately.
    QTest::keyClick(view->list(), Qt::Key_K, Qt::ControlModifier);
    ASSERT_NE(view->quickCodePanel(), nullptr);
    QTest::keyClick(view->quickCodePanel()->searchField(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->quickCodePanel() == nullptr; }));
    EXPECT_FALSE(editor().showingQuickCode());
}

TEST_F(TranscriptEditorViewTest, PhraseSheetCodesTheChosenWords)
{
    clickLine(6);
    // The action strip follows the pointer, so the move makes sure that it belongs to row 6 before
    // its button is looked up.
    QTest::mouseMove(view->list()->viewport(), textPoint(6));
    QAbstractButton *codeSelection = view->lineActions()->findChild<QAbstractButton *>(QStringLiteral("codeSelection"));
    ASSERT_TRUE(codeSelection && codeSelection->isVisible());
    QTest::mouseClick(codeSelection, Qt::LeftButton);
    auto *sheet = waitForSheet<CodeSelectionSheet>();
    ASSERT_TRUE(sheet);
    const QList<QAbstractButton *> words = sheet->wordButtons();
    // The later word is clicked first, so the sheet has to put the two ends in order. The phrase
    // runs from word 1 to word 3 whichever was chosen first.
    QTest::mouseClick(words[3], Qt::LeftButton);
    QTest::mouseClick(words[1], Qt::LeftButton);
    // Copied before a code is chosen, because choosing one closes the sheet and its phrase goes
    // with it.
    const QString phrase = sheet->phrase()->text;
    QTest::mouseClick(sheet->codeButtons().first(), Qt::LeftButton);
    // A closed sheet can stay among the view's children for a while, hidden and waiting to be
    // deleted, so either gone or hidden counts as closed.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return view->findChild<CodeSelectionSheet *>() == nullptr
            || !view->findChild<CodeSelectionSheet *>()->isVisible();
    }));
    // Row 6 has a coded phrase from the start, so the new assignment is taken from the end of the
    // list. Its quote is cut from the line's text and must equal what the sheet showed.
    const CodeAssignment added = editor().acceptedAssignments(line(6).id).last();
    EXPECT_EQ(added.quotedText(line(6).text), phrase);
    EXPECT_EQ(added.codeId, editor().codebook().first().id);
}

TEST_F(TranscriptEditorViewTest, SplitFromTheContextMenuAndMergeBack)
{
    // A copy, because after the split row 2 holds only the first part of this line.
    const Segment original = line(2);
    // The event is built by hand and needs both positions: the one in the viewport picks the line,
    // the global one is where a menu is placed.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, textPoint(2),
                                view->list()->viewport()->mapToGlobal(textPoint(2)));
    QApplication::sendEvent(view->list()->viewport(), &menuEvent);
    QMenu *menu = nullptr;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return (menu = view->findChild<QMenu *>(QStringLiteral("lineContextMenu"))) != nullptr; }));
    menu->actions().first()->trigger();
    // Triggering an action in code does not close its menu. Deleting it here keeps the search for
    // the second menu from finding this one.
    delete menu;
    auto *sheet = waitForSheet<SplitSegmentSheet>();
    ASSERT_TRUE(sheet);
    // There is no place to split until a word is chosen, so the button starts disabled and the
    // click on word 3 enables it.
    EXPECT_FALSE(sheet->splitButton()->isEnabled());
    QTest::mouseClick(sheet->wordButtons().at(3), Qt::LeftButton);
    QTest::mouseClick(sheet->splitButton(), Qt::LeftButton);
    // One line became two: 20 + 1 = 21 rows, with the parts at rows 2 and 3.
    ASSERT_EQ(view->list()->model()->rowCount(), 21);
    EXPECT_EQ(view->action(QStringLiteral("undo"))->toolTip(), QStringLiteral("Undo Split Segment"));

    clickLine(2);
    clickLine(3, Qt::ShiftModifier);
    ASSERT_EQ(editor().selectedRowsInOrder().size(), 2);
    QContextMenuEvent second(QContextMenuEvent::Mouse, textPoint(3),
                             view->list()->viewport()->mapToGlobal(textPoint(3)));
    QApplication::sendEvent(view->list()->viewport(), &second);
    QMenu *menu2 = nullptr;
    // The wait also looks at the last item's text, so it ends only on a menu built for a selection
    // of several lines.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return (menu2 = view->findChildren<QMenu *>(QStringLiteral("lineContextMenu")).value(0)) != nullptr
            && menu2->actions().last()->text() == QStringLiteral("Merge Selected Lines");
    }));
    menu2->actions().last()->trigger();
    delete menu2;
    EXPECT_EQ(view->list()->model()->rowCount(), 20);
    // Joining the parts gives back the original length, so the break between the two words is
    // neither lost nor doubled.
    EXPECT_EQ(line(2).text.size(), original.text.size());
}

TEST_F(TranscriptEditorViewTest, TextEditorSavesTheCorrection)
{
    clickLine(4);
    QAbstractButton *edit = view->lineActions()->findChild<QAbstractButton *>(QStringLiteral("editLine"));
    ASSERT_TRUE(edit && edit->isVisible());
    QTest::mouseClick(edit, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->textEditor()->isVisible(); }));
    EXPECT_TRUE(view->textEditor()->hasFocus());
    // The strip hides while a line is being edited, so its buttons cannot act on the line under
    // the open editor.
    EXPECT_FALSE(view->lineActions()->isVisible());
    view->textEditor()->selectAll();
    QTest::keyClicks(view->textEditor(), QStringLiteral("Was any part less intuitive?"));
    QTest::keyClick(view->list(), Qt::Key_1); // the transcript's keys are silent while editing
    EXPECT_TRUE(editor().acceptedAssignments(line(4).id).isEmpty());
    QTest::mouseClick(view->findChild<QAbstractButton *>(QStringLiteral("saveText")), Qt::LeftButton);
    // The corrected text is in the state as soon as the click returns. Hiding the editor widget
    // takes a turn of the event loop, so that part is awaited.
    EXPECT_EQ(line(4).text, QStringLiteral("Was any part less intuitive?"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->textEditor()->isVisible(); }));
}

TEST_F(TranscriptEditorViewTest, SearchBarStepsThroughMatches)
{
    clickLine(0);
    QTest::keyClick(view->list(), Qt::Key_F, Qt::ControlModifier);
    QLineEdit *field = view->searchField();
    ASSERT_TRUE(field->isVisible());
    EXPECT_TRUE(field->hasFocus());
    QTest::keyClicks(field, QStringLiteral("charts"));
    auto *status = view->findChild<QLabel *>(QStringLiteral("searchStatus"));
    // The search runs while typing and starts on the first of three matches. No Return is needed
    // until the step to the second.
    EXPECT_EQ(status->text(), QStringLiteral("1/3"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(status->text(), QStringLiteral("2/3"));
    // The list of matches counts from 0, so the status "2/3" goes with index 1. Stepping also
    // moves the selection to the matching line.
    EXPECT_EQ(editor().selection().focus, editor().search().matchIds().at(1));
    QTest::keyClick(field, Qt::Key_1); // typed into the field, not a coding key
    EXPECT_EQ(field->text(), QStringLiteral("charts1"));
    // Escape ends the search in the state as well as hiding the bar, so no matches stay in force
    // behind a hidden field.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(view->searchField()->isVisible());
    EXPECT_FALSE(editor().search().isActive());
}

TEST_F(TranscriptEditorViewTest, ExportsWriteEveryLineThroughTheSaveHelper)
{
    const QString text = folder.filePath(QStringLiteral("transcript.txt"));
    // Names the target file up front, so the export writes there and the test has no save panel to
    // answer.
    view->setExportTargetForTesting(text);
    // The filter is set before the export on purpose: the list now shows one speaker, while the
    // file must hold the whole transcript.
    editor().chooseSpeakerFilter(*line(0).speakerId);
    QMenu *menu = view->findChild<QMenu *>(QStringLiteral("exportMenu"));
    menu->actions().at(0)->trigger();
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(file.readAll());
    // The last line has no line break after it, so 20 lines have 19 breaks and the sum is 19 + 1 =
    // 20. A break at the end would make it 21.
    EXPECT_EQ(written.count(QLatin1Char('\n')) + 1, 20); // every speaker's lines, filter or not
    EXPECT_TRUE(written.startsWith(QStringLiteral("[00:00] Interviewer: Thanks for joining me today.")));

    const QString docx = folder.filePath(QStringLiteral("transcript.docx"));
    view->setExportTargetForTesting(docx);
    menu->actions().at(3)->trigger();
    // The text file can be read as soon as its menu item returns, but this one is awaited until it
    // exists.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(docx); }));
    QProcess unzip;
    // A .docx file is a zip archive with its text in word/document.xml. The -p option prints that
    // entry to standard output, so nothing is unpacked; the test needs the unzip program on the
    // path.
    unzip.start(QStringLiteral("unzip"), { QStringLiteral("-p"), docx, QStringLiteral("word/document.xml") });
    ASSERT_TRUE(unzip.waitForFinished(10000));
    EXPECT_TRUE(QString::fromUtf8(unzip.readAllStandardOutput()).contains(QStringLiteral("dedicated export icon")));
}

TEST_F(TranscriptEditorViewTest, ShortcutSheetAndAlerts)
{
    QTest::keyClick(view->list(), Qt::Key_Slash, Qt::ControlModifier);
    auto *sheet = waitForSheet<TranscriptShortcutReferenceSheet>();
    ASSERT_TRUE(sheet);
    // Dividers stand between rows, one fewer than the rows of a group: 6 + 4 + 2 = 12.
    EXPECT_EQ(sheet->findChildren<QFrame *>(QStringLiteral("shortcutDivider")).size(), 12); // 7, 5 and 3 rows
    // Key names are spelled out here ("Ctrl+Shift+G"): the keys column fits the longest.
    for (QLabel *keys : sheet->findChildren<QLabel *>(QStringLiteral("shortcutKeys")))
        EXPECT_GE(keys->width(), keys->fontMetrics().horizontalAdvance(keys->text())) << keys->text().toStdString();
    sheet->close();

    editor().raise(TranscriptEditorState::Alert::structuralEdit,
                   QStringLiteral("The lines are not next to each other."));
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->alertBox() != nullptr; }));
    EXPECT_EQ(view->alertBox()->windowTitle(), QStringLiteral("Couldn't Edit Transcript Structure"));
    // Plain text keeps a message that contains markup characters from being drawn as rich text.
    EXPECT_EQ(view->alertBox()->textFormat(), Qt::PlainText);
    view->alertBox()->button(QMessageBox::Ok)->click();
    // Pressing OK has to clear the alert in the state too, not just close the box, or the state
    // would still count it as raised.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !editor().alert(TranscriptEditorState::Alert::structuralEdit); }));
}

// Text as Qt draws it on a menu item or a push button: "&&" shows one "&", a single "&" marks the next letter.
QString shownText(const QString &text)
{
    QString shown;
    // A "&" with a character after it is dropped and that character is kept as it is: "A && B"
    // gives "A & B" and "&Open" gives "Open". A "&" at the very end has nothing to mark and stays.
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (text[index] == QLatin1Char('&') && index + 1 < text.size())
            ++index;
        shown.append(text[index]);
    }
    return shown;
}

TEST_F(TranscriptEditorViewTest, MovingTheTextEditorToAnotherLineSavesTheFirstAndStartsFromTheSecond)
{
    // Both are taken before anything is typed, so the later checks compare with the lines as they
    // were.
    const QUuid first = line(4).id;
    const Segment second = line(6);
    openTextEditor(4);
    typeText(QStringLiteral("Was any part less intuitive?"));

    // The strip of the hovered line opens its editor while the first one is still open.
    QTest::mouseMove(view->list()->viewport(), textPoint(6));
    QAbstractButton *edit = view->lineActions()->findChild<QAbstractButton *>(QStringLiteral("editLine"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->isVisible(); }));
    QTest::mouseClick(edit, Qt::LeftButton);
    // Save was not pressed for the first line: opening the second one stored it, and the store has
    // it as soon as the click returns.
    EXPECT_EQ(storedText(first), QStringLiteral("Was any part less intuitive?"));
    EXPECT_EQ(editor().editingSegmentId(), second.id);
    // One text editor widget serves all lines, so being visible proves nothing here. The test
    // waits until it holds the second line's text and not the first line's draft.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->textEditor()->toPlainText() == second.text; }));

    QTest::mouseClick(view->findChild<QAbstractButton *>(QStringLiteral("saveText")), Qt::LeftButton);
    // Saving a line whose text was not touched leaves both the text and the edited mark alone.
    EXPECT_EQ(storedText(second.id), second.text);
    EXPECT_FALSE(store().fetchSegment(second.id)->edited);
    EXPECT_EQ(view->action(QStringLiteral("undo"))->toolTip(), QStringLiteral("Undo Edit Segment Text"));
}

TEST_F(TranscriptEditorViewTest, HidingTheLineBeingEditedSavesWhatWasTyped)
{
    const Segment edited = line(4);
    openTextEditor(4);
    typeText(QStringLiteral("Typed before the filter."));
    // Some speaker other than the line's own is enough: filtering by it is what takes the edited
    // line out of the list.
    QUuid otherSpeaker;
    for (const Speaker &speaker : editor().sortedSpeakers()) {
        if (speaker.id != edited.speakerId)
            otherSpeaker = speaker.id;
    }
    editor().chooseSpeakerFilter(otherSpeaker);
    // Checked right after the filter call with no wait between, so the save is part of changing
    // the filter and not something the view does later.
    EXPECT_EQ(storedText(edited.id), QStringLiteral("Typed before the filter."));
    EXPECT_FALSE(editor().editingSegmentId());
    EXPECT_FALSE(editor().isTextInputOrModalActive()); // keys and Undo work again
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->textEditor()->isVisible(); }));
    EXPECT_EQ(view->action(QStringLiteral("undo"))->toolTip(), QStringLiteral("Undo Edit Segment Text"));

    // No speaker means all of them. The line comes back with the saved text, so the state agrees
    // with the store.
    editor().chooseSpeakerFilter(std::nullopt);
    EXPECT_EQ(editor().segment(edited.id)->text, QStringLiteral("Typed before the filter."));
}

// The filter menu names the filter in force: a speaker clicked while the open line's text cannot be saved is
// refused, and its item does not stay checked.
TEST_F(TranscriptEditorViewTest, ARefusedFilterLeavesTheMenuOnTheFilterInForce)
{
    const Segment edited = line(4);
    openTextEditor(4);
    typeText(QStringLiteral("Typed before the filter."));
    // From here until stopFailing, updates of the segment table fail, so the open line's draft
    // cannot be stored.
    failWrites("segment", "UPDATE");
    QMenu *menu = view->action(QStringLiteral("speakerFilter"))->menu();
    ASSERT_NE(menu, nullptr);
    // Reads the items at the moment of the call, so the same check serves before and after the
    // refused click.
    const auto checkedItems = [&] {
        QStringList checked;
        for (QAction *item : menu->actions()) {
            if (item->isChecked())
                checked.append(item->text());
        }
        return checked;
    };
    EXPECT_EQ(checkedItems(), QStringList(QStringLiteral("All Speakers")));
    QAction *other = nullptr;
    // Items for a speaker carry its id as data. An item without one gives a null id and is passed
    // over, as is the speaker of the line being edited.
    for (QAction *item : menu->actions()) {
        const QUuid id = item->data().toUuid();
        if (!id.isNull() && id != edited.speakerId)
            other = item;
    }
    ASSERT_NE(other, nullptr);
    other->trigger();
    // The refusal leaves everything in place: no filter, the same line open and the check mark
    // back on All Speakers, although clicking the item had moved it.
    EXPECT_FALSE(editor().speakerFilter());
    EXPECT_EQ(editor().editingSegmentId(), edited.id);
    EXPECT_EQ(checkedItems(), QStringList(QStringLiteral("All Speakers")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->alertBox() != nullptr; }));
    view->alertBox()->button(QMessageBox::Ok)->click();

    stopFailing();
    // The id is copied first because the menu is rebuilt during the trigger, and the item may be
    // gone when the call returns.
    const QUuid chosen = other->data().toUuid();
    other->trigger(); // the filter changes and the menu is built anew
    EXPECT_EQ(editor().speakerFilter(), chosen);
    EXPECT_EQ(storedText(edited.id), QStringLiteral("Typed before the filter."));
}

// Folding away the speaker the filter shows, while one of its lines is being edited, hides that line: what was
// typed is saved first, so no editor is left out of reach with the keys and Undo off. A save that fails keeps
// the speakers and the editor as they were.
TEST_F(TranscriptEditorViewTest, MergingAwayTheFilteredSpeakerSavesTheLineBeingEdited)
{
    // These three are read before the filter is set. Afterwards row 0 is the participant's first
    // line, so line(0) would no longer give the interviewer.
    const Segment edited = line(1);
    const QUuid participant = *edited.speakerId;
    const QUuid interviewer = *line(0).speakerId;
    editor().chooseSpeakerFilter(participant);
    ASSERT_EQ(line(0).id, edited.id);
    openTextEditor(0);
    typeText(QStringLiteral("Saved before the merge."));
    // Run twice, first with failing writes and then with working ones. A failed ASSERT inside
    // returns from the lambda only.
    const auto mergeFromHeader = [&] {
        QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {},
                          partRect(0, TranscriptLineDelegate::Hit::Kind::speaker).center());
        SpeakerPopover *popover = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            // The popover of the first run may still be a child of the view, so only a visible one
            // is accepted.
            for (SpeakerPopover *open : view->findChildren<SpeakerPopover *>()) {
                if (open->isVisible())
                    popover = open;
            }
            return popover != nullptr;
        }));
        ASSERT_EQ(popover->mergeTarget()->count(), 2);
        // Index 1 is the interviewer, the speaker the line belongs to once the merge has gone
        // through.
        popover->mergeTarget()->setCurrentIndex(1);
        QTest::mouseClick(popover->mergeButton(), Qt::LeftButton);
    };

    failWrites("segment", "UPDATE");
    mergeFromHeader();
    // The draft is saved before the merge, so a failed save stops it: the participant is still
    // stored, the line is still theirs, and the editor keeps both the line and the typed words.
    EXPECT_TRUE(store().fetchSpeaker(participant));
    EXPECT_EQ(editor().segment(edited.id)->speakerId, participant);
    EXPECT_EQ(editor().editingSegmentId(), edited.id);
    EXPECT_EQ(editor().editDraftText(), QStringLiteral("Saved before the merge."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->alertBox() != nullptr; }));
    view->alertBox()->button(QMessageBox::Ok)->click();
    stopFailing();

    mergeFromHeader();
    EXPECT_FALSE(store().fetchSpeaker(participant));
    EXPECT_EQ(store().fetchSegment(edited.id)->speakerId, interviewer);
    EXPECT_EQ(storedText(edited.id), QStringLiteral("Saved before the merge."));
    EXPECT_FALSE(editor().editingSegmentId());
    // The filter stays on the speaker merged away: nothing is shown until All Speakers.
    EXPECT_EQ(editor().speakerFilter(), participant);
    EXPECT_TRUE(editor().visibleSegments().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->textEditor()->isVisible(); }));
    QAction *undo = view->action(QStringLiteral("undo"));
    EXPECT_TRUE(undo->isEnabled());
    // The merge came last, yet the entry on top is the text edit saved on its behalf, so the next
    // Ctrl+Z takes back the typing and not the merge.
    EXPECT_EQ(undo->toolTip(), QStringLiteral("Undo Edit Segment Text"));
    // Undo has to work although the filter leaves the list without a single line. The text returns
    // to the copy taken at the start.
    QTest::keyClick(view->list(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(storedText(edited.id), edited.text);
}

// The editor inside the project window: going to another screen, or quitting, saves a line's open text editor.
TEST_F(EditorFixture, ALineLeftOpenInItsTextEditorIsSavedOnLeavingOrQuitting)
{
    const std::unique_ptr<ProjectView> window = showProjectWindow();
    ProjectViewState &project = window->state();
    // Opens the recording and looks up the screen anew on each call, because leaving the recording
    // may replace the editor. It returns a value, so ASSERT cannot be used inside; without an
    // editor it records the failure and returns a null id.
    const auto openEditorOn = [&](int row, const QString &typed) {
        project.openRecording(recordingId);
        auto *screen = qobject_cast<TranscriptEditorView *>(window->router()->currentScreen());
        EXPECT_NE(screen, nullptr);
        if (!screen)
            return QUuid();
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->state().segments().size() == 20; }));
        const QUuid id = screen->state().segments().at(row).id;
        screen->state().beginTextEdit(id);
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->textEditor()->isVisible(); }));
        screen->textEditor()->selectAll();
        QTest::keyClicks(screen->textEditor(), typed);
        return id;
    };

    const QUuid left = openEditorOn(4, QStringLiteral("Left for the codebook."));
    // Choosing the codebook leaves the editor without Save being pressed, and the store is read
    // directly after, so the save belongs to leaving.
    project.setSelection(ProjectSidebarItem::codebook());
    EXPECT_EQ(store().fetchSegment(left)->text, QStringLiteral("Left for the codebook."));

    const QUuid quit = openEditorOn(5, QStringLiteral("Typed before quitting."));
    // Nothing really quits here: the session is asked directly to store what is pending. It must
    // answer true and have the text in the store by the time it returns.
    EXPECT_TRUE(project.session().storePendingWriting());
    EXPECT_EQ(store().fetchSegment(quit)->text, QStringLiteral("Typed before quitting."));
}

// Deleting the recording from the editor's own menu while a changed line is open: the line went with the
// recording, so the editor closes on its way out without an alert about a save that could not be.
TEST_F(EditorFixture, DeletingTheRecordingWhileALineIsOpenEndsWithoutAnAlert)
{
    const std::unique_ptr<ProjectView> window = showProjectWindow();
    ProjectViewState &project = window->state();
    project.openRecording(recordingId);
    auto *screen = qobject_cast<TranscriptEditorView *>(window->router()->currentScreen());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->state().segments().size() == 20; }));
    // The edit is begun through the state and not by clicking, but the words are typed into the
    // real editor, so there is an unsaved draft when the recording goes.
    screen->state().beginTextEdit(screen->state().segments().at(4).id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->textEditor()->isVisible(); }));
    screen->textEditor()->selectAll();
    QTest::keyClicks(screen->textEditor(), QStringLiteral("Typed, then the recording went."));

    screen->action(QStringLiteral("deleteRecording"))->trigger();
    ASSERT_NE(window->deleteConfirmation(), nullptr);
    // The button is found by its text, so a different label in the confirmation fails at the
    // assertion below and not with a null pointer.
    QAbstractButton *remove = nullptr;
    for (QAbstractButton *button : window->deleteConfirmation()->buttons()) {
        if (button->text() == QStringLiteral("Delete"))
            remove = button;
    }
    ASSERT_NE(remove, nullptr);
    remove->click();
    ASSERT_FALSE(store().fetchRecording(recordingId));
    // The old screen may be deleted by now, so its pointer is only compared and not followed.
    EXPECT_NE(window->router()->currentScreen(), screen);
    QApplication::processEvents(); // the session's announcement of the delete
    // The text after the check is evaluated only when the check fails, and then there is an error
    // to read. On success the empty loadError is not dereferenced.
    EXPECT_FALSE(project.loadError()) << project.loadErrorTitle().toStdString() << ": "
                                      << project.loadError()->message.toStdString();
    EXPECT_EQ(window->errorAlert(), nullptr);
}

// The save panel is not modal: the researcher may leave the recording before confirming it. A write that fails then
// is told by the window, under the editor's own title.
TEST_F(EditorFixture, AnExportThatFailsAfterLeavingTheEditorIsReportedByTheWindow)
{
    const std::unique_ptr<ProjectView> window = showProjectWindow();
    ProjectViewState &project = window->state();
    const QString name = store().fetchRecording(recordingId)->displayName;
    // Pairs the position in the export menu with the extension of the file it writes, so both
    // formats go through the same steps.
    const struct
    {
        int menuItem;
        QString extension;
    } exports[] = { { 0, QStringLiteral("txt") }, { 3, QStringLiteral("docx") } };
    for (const auto &format : exports) {
        SCOPED_TRACE(format.extension.toStdString());
        project.openRecording(recordingId);
        // A QPointer becomes null when its object is destroyed. That is how the loop can tell
        // later that the editor is really gone and not just hidden.
        const QPointer<TranscriptEditorView> screen
            = qobject_cast<TranscriptEditorView *>(window->router()->currentScreen());
        ASSERT_TRUE(screen);
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->state().hasLoaded(); }));
        screen->findChild<QMenu *>(QStringLiteral("exportMenu"))->actions().at(format.menuItem)->trigger();
        QFileDialog *panel = QuilletTest::awaitSavePanel();
        ASSERT_NE(panel, nullptr);

        project.setSelection(ProjectSidebarItem::codebook());
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen.isNull(); }));
        // The panel is used after the editor was destroyed, so it must not be owned by the editor,
        // or this would follow a dangling pointer.
        ASSERT_TRUE(QuilletTest::confirmWhereNothingCanBeWritten(*panel));

        ASSERT_TRUE(project.loadError().has_value());
        EXPECT_EQ(project.loadErrorTitle(), QStringLiteral("Couldn't Export Transcript"));
        // Only the opening sentence is compared, with the file name the export would propose for
        // this recording. What follows it may differ.
        EXPECT_TRUE(
            project.loadError()->message.startsWith(QStringLiteral("The file \u201C%1\u201D couldn't be saved. ")
                                                        .arg(FileExport::proposedFileName(name, format.extension))))
            << project.loadError()->message.toStdString();
        // Clears the error before the next format, so the second round cannot pass on the message
        // of the first.
        project.dismissLoadError();
    }
}

TEST_F(TranscriptEditorViewTest, LinesExplainTheirChipsTimecodesAndSpeakerHeaders)
{
    using Kind = TranscriptLineDelegate::Hit::Kind;
    // Row 6 starts with a coded phrase and row 3 with a code on the whole line. Only the phrase
    // chip has words to quote, so the other one gives no help text.
    const CodeAssignment phrase = editor().acceptedAssignments(line(6).id).first();
    const CodeAssignment whole = editor().acceptedAssignments(line(3).id).first();
    TranscriptListView *list = view->list();
    EXPECT_EQ(list->helpAt(partRect(6, Kind::chip, phrase.id).center()),
              QStringLiteral("\u201Ca dedicated export icon\u201D"));
    EXPECT_EQ(list->helpAt(partRect(3, Kind::chip, whole.id).center()), QString());
    // The sample project has no audio file.
    EXPECT_EQ(list->helpAt(partRect(2, Kind::timecode).center()),
              QStringLiteral("This is a sample project \u2014 there's no audio file to play."));
    EXPECT_EQ(list->helpAt(partRect(0, Kind::speaker).center()), QStringLiteral("Click to rename this speaker"));
    EXPECT_EQ(list->helpAt(textPoint(2)), QString());
}

TEST_F(TranscriptEditorViewTest, AmpersandsInNamesShowAsTyped)
{
    const QString speakerName = QStringLiteral("Dr. Noor & Team");
    Speaker speaker = editor().speakerLookup().value(*line(0).speakerId);
    speaker.displayName = speakerName;
    // Both changes go through the session and not the editor, so the editor has to pick them up.
    // The wait is for the code, which is written after the speaker: 6 sample codes + 1 = 7.
    session().updateSpeaker(speaker);
    const QString codeName = QStringLiteral("Work/Life & Balance");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    session().insertCode(
        { QUuid::createUuid(), QUuid::createUuid(), codeName, QStringLiteral("#7a93c4"), {}, std::nullopt, now, now });
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor().codebook().size() == 7; }));

    QStringList filterItems;
    // Comparing the text as drawn lets the test see what a reader sees: a name passed on with a
    // bare "&" would lose that character here.
    for (QAction *item : view->action(QStringLiteral("speakerFilter"))->menu()->actions())
        filterItems.append(shownText(item->text()));
    EXPECT_TRUE(filterItems.contains(speakerName)) << filterItems.join(QLatin1Char('|')).toStdString();

    editor().setCodingSelectionSegment(line(6));
    auto *sheet = waitForSheet<CodeSelectionSheet>();
    ASSERT_TRUE(sheet);
    QStringList codeButtons;
    for (QAbstractButton *button : sheet->codeButtons())
        codeButtons.append(shownText(button->text()));
    EXPECT_TRUE(codeButtons.contains(codeName)) << codeButtons.join(QLatin1Char('|')).toStdString();
}

TEST_F(TranscriptEditorViewTest, TabReachesEveryToolbarCommandAndComesBack)
{
    clickLine(0);
    ASSERT_TRUE(view->list()->hasFocus());
    QSet<QWidget *> reached;
    // The limit ends the test if Tab gets caught among widgets that do not lead back to the list.
    // The check after the loop then fails.
    for (int step = 0; step < 40; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == view->list())
            break;
        reached.insert(QApplication::focusWidget());
    }
    EXPECT_EQ(QApplication::focusWidget(), view->list());
    // The toolbar makes a widget for each action, and it is that widget which takes the focus, so
    // the names are turned into widgets before they are looked up in the set.
    for (const char *name : { "shortcuts", "speakerFilter", "find", "quickCode", "export", "recordingActions" })
        EXPECT_TRUE(reached.contains(view->toolbar()->widgetForAction(view->action(QString::fromLatin1(name)))))
            << name;
}

TEST_F(TranscriptEditorViewTest, TheLegendShowsEveryDigitsCodeAtAnyWidth)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const char *name : { "Trust", "Workload", "Onboarding", "Mobile Performance", "Alerts" })
        session().insertCode({ QUuid::createUuid(),
                               QUuid::createUuid(),
                               QString::fromLatin1(name),
                               QStringLiteral("#7a93c4"),
                               {},
                               std::nullopt,
                               now,
                               now });
    // The sample's 6 codes and these 5 make 11, more than there are digits to press.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor().codebook().size() == 11; }));
    auto *legend = view->findChild<QWidget *>(QStringLiteral("codingLegend"));
    ASSERT_TRUE(legend);
    for (int width : { 1000, 640 }) {
        view->resize(width, 700);
        QApplication::processEvents();
        const QList<QWidget *> chips = legend->findChildren<QWidget *>(QStringLiteral("legendChip"));
        // Nine chips for eleven codes: one for each digit from 1 to 9, at the narrow width as well
        // as the wide one.
        ASSERT_EQ(chips.size(), 9);
        // The chips may sit inside other widgets, so their corners are mapped to the legend before
        // the check that no part sticks out.
        for (QWidget *chip : chips)
            EXPECT_TRUE(legend->rect().contains(QRect(chip->mapTo(legend, QPoint()), chip->size()))) << width;
    }
}

TEST_F(TranscriptEditorViewTest, TheSpeakerPopoverStaysOnTheScreen)
{
    // The window sits at the bottom of the screen, so a popover below the last speaker header would run off it.
    const QRect screen = view->screen()->availableGeometry();
    // QRect's bottom() is the last row inside, top + height - 1, hence the + 1. On an area from 0
    // to 999 the window starts at 999 - 400 + 1 = 600 and ends at 999. The width is capped for
    // screens narrower than 1000.
    view->setGeometry(screen.left(), screen.bottom() - 400 + 1, std::min(1000, screen.width()), 400);
    QApplication::processEvents();
    const qsizetype last = editor().visibleSegments().size() - 1;
    QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {},
                      partRect(last, TranscriptLineDelegate::Hit::Kind::speaker).center());
    auto *popover = waitForSheet<SpeakerPopover>();
    ASSERT_TRUE(popover);
    EXPECT_TRUE(QTest::qWaitFor([&] { return popover->isVisible(); }));
    // Both rectangles are in screen coordinates, and the frame counts too, so a border over the
    // edge would fail as well.
    EXPECT_TRUE(screen.contains(popover->frameGeometry())) << popover->frameGeometry().y();
}

// A long transcript arrives from a read in the background and is laid out in steps; the list is empty and says
// nothing until then. Coding a line far down lays the rows out again and the list stays where it was.
TEST_F(EditorFixture, ALongTranscriptKeepsItsPlaceWhileItIsLaidOutAgain)
{
    QList<std::pair<QString, int>> lines;
    for (int index = 0; index < 600; ++index)
        lines.append(
            { QStringLiteral("Line %1: the night shift kept the ward going with notes on paper, and the day staff read "
                             "them at handover.")
                  .arg(index),
              index % 2 });
    // The view is declared after the state it refers to, so it is destroyed first at the end of
    // the test.
    TranscriptEditorState transcript(session(), *store().fetchRecording(addRecording(lines)));
    TranscriptEditorView view(transcript, nullptr);
    view.resize(1000, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    TranscriptListView *list = view.list();
    // The background read may already have arrived on a fast run, so the checks for the time
    // before it are made only when it has not.
    if (!transcript.hasLoaded()) {
        EXPECT_EQ(list->model()->rowCount(), 0);
        const auto *empty = view.findChild<QWidget *>(QStringLiteral("emptyState"));
        EXPECT_FALSE(empty && empty->isVisible()) << "no empty transcript is claimed before the read arrives";
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return transcript.hasLoaded(); }));
    EXPECT_TRUE(list->hasFocus());

    const QModelIndex target = list->lineModel()->index(590);
    // A row far down has no valid rectangle until the stepwise layout has reached it, and
    // scrolling to it before that would not bring the list there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->visualRect(target).isValid(); }));
    list->scrollTo(target, QAbstractItemView::PositionAtCenter);
    const int scrolled = list->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    transcript.clickLine(transcript.visibleSegments().at(590).id, Qt::NoModifier);
    QTest::keyClick(list, Qt::Key_1);
    ASSERT_EQ(transcript.acceptedAssignments(transcript.visibleSegments().at(590).id).size(), 1);
    // Waits for the last row, 599, and not for the coded one, so the scroll position is compared
    // when the new layout has gone through to the end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->visualRect(list->lineModel()->index(599)).isValid(); }));
    EXPECT_EQ(list->verticalScrollBar()->value(), scrolled);
    EXPECT_TRUE(list->viewport()->rect().intersects(list->visualRect(target)));

    // A narrower window wraps the lines anew; the line at the top stays at the top.
    const QModelIndex top = list->indexAt(QPoint(0, 0));
    view.resize(600, 700);
    // The delegate lays rows out for a width of its own. The resize has taken effect once that
    // width equals the viewport's.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->lineDelegate()->rowWidth() == list->viewport()->width(); }));
    QApplication::processEvents();
    EXPECT_EQ(list->indexAt(QPoint(0, 0)), top);
    // The rows above wrap into more lines at 600 than at 1000 pixels, so the same top line now
    // needs a different scroll value. An unchanged value would mean that the rows were not laid
    // out again.
    EXPECT_NE(list->verticalScrollBar()->value(), scrolled) << "the lines wrap at the new width";
}

// A first read that fails leaves nothing to work on: the list says why and offers Try Again, which reads again
// without leaving the recording.
TEST_F(EditorFixture, AFailedFirstReadOffersTryAgain)
{
    // Renaming the table makes the read fail without losing a row, and renaming it back lets the
    // same state read the transcript again.
    const auto renameLines = [&](const char *from, const char *to) {
        execute(QByteArray("ALTER TABLE \"") + from + "\" RENAME TO \"" + to + "\"");
    };
    renameLines("segment", "segment_away");
    TranscriptEditorState transcript(session(), *store().fetchRecording(recordingId));
    TranscriptEditorView view(transcript, nullptr);
    view.resize(1000, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.alertBox() != nullptr; }));
    EXPECT_FALSE(transcript.hasLoaded());
    EXPECT_EQ(view.alertBox()->windowTitle(), QStringLiteral("Couldn't Read Transcript"));
    // Kept before the box is closed, to compare with the message that stays in the list
    // afterwards.
    const QString message = view.alertBox()->informativeText();
    view.alertBox()->button(QMessageBox::Ok)->click();
    // More than one empty state can exist under this name, so the visible one is picked. The
    // return type is written out because a pointer and nullptr would give the lambda two different
    // types.
    const auto shownState = [&]() -> BrevaneEmptyState * {
        for (auto *empty : view.findChildren<BrevaneEmptyState *>(QStringLiteral("emptyState"))) {
            if (empty->isVisible())
                return empty;
        }
        return nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownState() != nullptr; }));
    BrevaneEmptyState *failure = shownState();
    ASSERT_NE(failure->actionButton(), nullptr);
    EXPECT_EQ(failure->actionButton()->text(), QStringLiteral("Try Again"));
    EXPECT_EQ(failure->findChild<QLabel *>(QStringLiteral("emptyStateTitle"))->text(),
              QStringLiteral("Couldn't Read Transcript"));
    EXPECT_EQ(failure->findChild<QLabel *>(QStringLiteral("emptyStateMessage"))->text(), message);

    renameLines("segment_away", "segment");
    // The retry goes through the button in the list, with the same state and view, so the
    // recording does not have to be opened again.
    QTest::mouseClick(failure->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return transcript.hasLoaded(); }));
    EXPECT_EQ(transcript.segments().size(), 20);
    EXPECT_EQ(view.list()->model()->rowCount(), 20);
    // Success has to clear up after the failure: the message in the list is gone and no alert is
    // left or raised again.
    EXPECT_EQ(shownState(), nullptr);
    EXPECT_EQ(view.alertBox(), nullptr);
}

} // namespace
