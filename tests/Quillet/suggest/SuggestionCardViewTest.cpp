/*
 * Drives the transcript editor's window with real mouse and key events and checks how AI
 * suggestions appear in it: as cards, notes, alerts, toolbar text and sheets. A fake Ollama server
 * supplies the model's answers, a SuggestionState turns them into a state per line, and the view's
 * list and delegate draw that state. A typical test asks about a line, waits until it is no longer
 * loading, finds a button's rectangle through the list, clicks there and then reads the stored
 * rows back from the database. The waits matter, because answers arrive through the event loop and
 * the drawing follows the state.
 */
#include "../PointerInput.h"
#include "../editor/EditorTestSupport.h"
#include "SuggestTestSupport.h"

#include <app/ScreenFamilies.h>
#include <editor/CodeSelectionSheet.h>
#include <editor/EditorLineModel.h>
#include <editor/OllamaSetupSheet.h>
#include <editor/QuickCodePanel.h>
#include <editor/SuggestionState.h>
#include <editor/TranscriptEditorView.h>
#include <editor/TranscriptLineDelegate.h>
#include <shell/ProjectViewState.h>

#include <BrevaneModel/GraphemeText.h>
#include <support/http/FakeOllamaServer.h>

#include <QAbstractButton>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QMessageBox>
#include <QTest>
#include <QToolBar>

using namespace EditorTest;
using QuilletTest::choice;
using QuilletTest::FakeOllamaServer;
using QuilletTest::TestHttpResponse;
using Button = TranscriptLineDelegate::CardButton;
using Kind = SuggestionUIState::Kind;

namespace {

// The editor as the window shows it, with its cards drawn from answers of the test model server.
class SuggestionCardViewTest : public EditorFixture
{
protected:
    // Builds the editor in the order its parts depend on: the server's answer, the editor state, a
    // shown and active window, the loaded recording, and last the suggestions. The waits use
    // EXPECT because a constructor cannot hold gtest's ASSERT macros, which return from the
    // function.
    SuggestionCardViewTest()
    {
        // Set before the first request, so a test that configures no answer of its own gets the
        // first code of the codebook with this rationale.
        server.answerEveryGenerate(choice(1, QStringLiteral("Talks about the price.")));
        state = std::make_unique<TranscriptEditorState>(session(), *store().fetchRecording(recordingId));
        state->setFlashDuration(0);
        view = std::make_unique<TranscriptEditorView>(*state, nullptr);
        view->resize(1000, 700);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return state->hasLoaded(); }));
        // The raw new is balanced by the editor state, which owns the object. The view is merely
        // told about it in the next step.
        suggestions = new SuggestionState(
            *state, { server.baseUrl(), std::chrono::milliseconds(5'000), std::chrono::milliseconds(2'000) });
        view->setSuggestions(suggestions);
        // Whatever is stored at this point came with the sample. Remembering the ids here, before
        // a test asks anything, lets newSuggestions() return just the rows the test itself
        // produced.
        for (const CodeAssignment &assignment : store().fetchAllCodeAssignments())
            seeded.insert(assignment.id);
    }
    // The view goes first because it was built on a reference to the state. The state belongs to
    // the base class and would otherwise outlive the server, which is a member of this class and
    // is destroyed before base members are.
    ~SuggestionCardViewTest() override
    {
        view.reset();
        state.reset();
    }

    TranscriptListView *list() const { return view->list(); }
    // Height of the whole row, card included. Tests compare it before and after an answer to see
    // that the list made room.
    int rowHeight(const QUuid &id) const
    {
        list()->settle();
        return list()->lineRect(id).height();
    }
    // Asks about a line and waits until its answer is drawn.
    std::optional<SuggestionUIState> ask(const QUuid &id)
    {
        // Starts the request without blocking; the wait below runs the event loop that delivers
        // the answer.
        suggestions->requestSuggestion(id);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // No state at all also ends the wait, since that is what a failed request leaves.
                // Callers may therefore dereference the result only where they expect a card or a
                // note.
                const auto current = suggestions->stateFor(id);
                return !current || current->kind != Kind::loading;
            },
            8000));
        list()->settle();
        // The row has to be inside the viewport, or a later click at a button's centre would land
        // outside the widget.
        list()->scrollTo(list()->lineModel()->indexOf(id));
        return suggestions->stateFor(id);
    }
    // Gives the click position in the viewport's coordinates. An empty rectangle means the button
    // is not drawn; that is recorded as a failure, but with EXPECT, because a function that
    // returns a value cannot use ASSERT.
    QPoint buttonCentre(const QUuid &id, Button button) const
    {
        const QRect rect = list()->cardButtonRect(id, button);
        EXPECT_FALSE(rect.isEmpty());
        return rect.center();
    }
    // Asks the delegate for what it would draw in the row's current rectangle, so tests can check
    // the text without comparing pixels. Empty when the line shows no card.
    std::optional<TranscriptLineDelegate::CardContent> content(const QUuid &id) const
    {
        const QModelIndex index = list()->lineModel()->indexOf(id);
        return list()->lineDelegate()->cardContent(list()->visualRect(index), index);
    }
    // Accepted and rejected suggestions both appear here, since the filter looks at the source of
    // a row and not at its status.
    QList<CodeAssignment> newSuggestions(const QUuid &lineId) const
    {
        return QuilletTest::storedSuggestions(store(), lineId, seeded);
    }

    // Declared before the view, so that even without the explicit resets the view would be
    // destroyed while the server still exists.
    FakeOllamaServer server;
    std::unique_ptr<TranscriptEditorView> view;
    SuggestionState *suggestions = nullptr; // owned by the editor state
    QSet<QUuid> seeded;
};

// Accept and Reject both store one row and remove the card; they differ in whether the line's
// accepted codes grow. Two separate lines are used so that neither decision affects the other's
// counts.
TEST_F(SuggestionCardViewTest, clickingAcceptCodesTheLineAndRejectKeepsTheDecision)
{
    const Segment accepted = line(3);
    const Segment rejected = line(5);
    // Measured before asking, as the height without a card is the baseline for the comparison
    // below.
    const int plain = rowHeight(accepted.id);
    ASSERT_EQ(ask(accepted.id)->kind, Kind::suggested);
    EXPECT_GT(rowHeight(accepted.id), plain + 40) << "the row makes room for its card";
    const auto shown = content(accepted.id);
    ASSERT_TRUE(shown);
    // Choices count from 1, so the server's answer of 1 means the first entry of the codebook.
    EXPECT_EQ(shown->codeName, editor().codebook().first().name);
    EXPECT_EQ(shown->rationaleLines, QStringList { QStringLiteral("Talks about the price.") });
    // Context lines name a phrase or a passage; a suggestion for a whole line has none.
    EXPECT_TRUE(shown->contextLines.isEmpty());

    // The line may already carry codes from the sample, so the check is for one more than before
    // and not for exactly one.
    const qsizetype before = editor().acceptedAssignments(accepted.id).size();
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, buttonCentre(accepted.id, Button::accept));
    ASSERT_EQ(newSuggestions(accepted.id).size(), 1);
    EXPECT_EQ(newSuggestions(accepted.id).first().status, CodeAssignmentStatus::accepted);
    // A suggestion for a whole line ends at the line's length as GraphemeText::count measures it.
    // Compare with that and not with QString::size(), which counts UTF-16 units.
    EXPECT_EQ(newSuggestions(accepted.id).first().rangeEnd, GraphemeText::count(accepted.text));
    EXPECT_EQ(editor().acceptedAssignments(accepted.id).size(), before + 1);
    EXPECT_FALSE(suggestions->stateFor(accepted.id));
    // An empty button rectangle shows that the card has left the drawing too, not just the
    // suggestion state.
    EXPECT_TRUE(list()->cardButtonRect(accepted.id, Button::accept).isEmpty());

    ASSERT_EQ(ask(rejected.id)->kind, Kind::suggested);
    const qsizetype acceptedBefore = editor().acceptedAssignments(rejected.id).size();
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, buttonCentre(rejected.id, Button::reject));
    // Read once and kept, so the status and the rationale checked below belong to the same stored
    // row.
    const QList<CodeAssignment> stored = newSuggestions(rejected.id);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().status, CodeAssignmentStatus::rejected);
    EXPECT_EQ(stored.first().aiRationale, QStringLiteral("Talks about the price."));
    // The rejected row is in the database, yet it must not count among the line's codes.
    EXPECT_EQ(editor().acceptedAssignments(rejected.id).size(), acceptedBefore);
    EXPECT_FALSE(suggestions->stateFor(rejected.id));
    EXPECT_EQ(view->action(QStringLiteral("undo"))->toolTip(), QStringLiteral("Undo Reject Suggestion"));
}

// The phrase sheet asks about the chosen words only; its Accept codes exactly them and closes the sheet.
TEST_F(SuggestionCardViewTest, askingAboutAPhraseFromTheSheetCodesExactlyThePhrase)
{
    // A copy of the line, so its text and id stay usable below whatever the editor does with its
    // own list.
    const Segment target = line(6);
    editor().setCodingSelectionSegment(target);
    CodeSelectionSheet *sheet = nullptr;
    // The sheet opens in answer to the state change, so the lambda looks for it again on each poll
    // and leaves the found pointer in `sheet`.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (sheet = view->findChild<CodeSelectionSheet *>()) != nullptr; }, 2000));
    // Words 1 and 2 are clicked below, counted from 0, so the line needs at least three.
    ASSERT_GE(sheet->wordButtons().size(), 3);
    EXPECT_FALSE(sheet->askButton()->isVisible()) << "no phrase chosen yet";
    sheet->clickWord(1);
    sheet->clickWord(2);
    // Taken before asking, as the prompt, the card and the stored range are all compared with this
    // one value.
    const std::optional<TranscriptLineText::Phrase> phrase = sheet->phrase();
    ASSERT_TRUE(phrase);
    ASSERT_TRUE(sheet->askButton()->isVisible());
    sheet->askButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->acceptSuggestionButton()->isVisible(); }, 8000));
    // The prompt must hold the phrase in straight quotes and must not hold the whole line. The
    // second check works because the phrase leaves out at least word 0, so the two texts differ.
    EXPECT_TRUE(server.generatePrompts().last().contains(QLatin1Char('"') + phrase->text + QLatin1Char('"')));
    EXPECT_FALSE(server.generatePrompts().last().contains(target.text));
    list()->settle();
    const auto shown = content(target.id);
    ASSERT_TRUE(shown) << "the line's own card shows the same suggestion";
    // The card puts the phrase in typographic quotes, U+201C and U+201D, unlike the straight ones
    // in the prompt.
    EXPECT_EQ(shown->contextLines,
              QStringList { QStringLiteral("For the selection: \u201C%1\u201D").arg(phrase->text) });

    sheet->acceptSuggestionButton()->click();
    const QList<CodeAssignment> stored = newSuggestions(target.id);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().status, CodeAssignmentStatus::accepted);
    // The stored range must equal the sheet's phrase at both ends; a row covering the whole line
    // would start at 0.
    EXPECT_EQ(stored.first().rangeStart, phrase->start);
    EXPECT_EQ(stored.first().rangeEnd, phrase->end);
    // The selection is cleared as part of accepting, while the view may take a few turns of the
    // event loop to let go of its sheet, hence the wait.
    EXPECT_FALSE(editor().codingSelectionSegment());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->sheet(); }, 2000));
}

// From the keyboard: Tab walks from the focus line into its card, Return decides, Escape leaves it.
TEST_F(SuggestionCardViewTest, theFocusLinesCardIsOperableFromTheKeyboard)
{
    // The line has to be the focus line before Tab is pressed, because Tab enters the card of that
    // line.
    const Segment target = line(4);
    editor().clickLine(target.id, Qt::NoModifier);
    list()->setFocus();
    ASSERT_EQ(ask(target.id)->kind, Kind::suggested);
    TranscriptLineDelegate *delegate = list()->lineDelegate();

    // The first Tab enters the card at Accept.
    QTest::keyClick(list(), Qt::Key_Tab);
    EXPECT_EQ(delegate->cardFocusLine(), target.id);
    EXPECT_EQ(delegate->cardFocusButton(), Button::accept);
    QTest::keyClick(list(), Qt::Key_Escape);
    EXPECT_FALSE(delegate->cardFocusLine());
    EXPECT_TRUE(suggestions->stateFor(target.id)) << "Escape leaves the card, it does not decide it";

    // Escape has left the card, so the first Tab enters it again at Accept and the second moves on
    // to Reject.
    QTest::keyClick(list(), Qt::Key_Tab);
    QTest::keyClick(list(), Qt::Key_Tab);
    EXPECT_EQ(delegate->cardFocusButton(), Button::reject);
    QTest::keyPress(list(), Qt::Key_Shift);
    // Qt reports Shift+Tab as Key_Backtab, so the step back is sent as that key with the Shift
    // modifier.
    QTest::keyClick(list(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyRelease(list(), Qt::Key_Shift);
    EXPECT_EQ(delegate->cardFocusButton(), Button::accept) << "Shift-Tab steps back inside the card";
    QTest::keyClick(list(), Qt::Key_Tab);
    // Checked with ASSERT because Return decides with whichever button has the focus; on Accept
    // the test would store the opposite decision.
    ASSERT_EQ(delegate->cardFocusLine(), target.id);
    ASSERT_EQ(delegate->cardFocusButton(), Button::reject);
    QTest::keyClick(list(), Qt::Key_Return);
    ASSERT_EQ(newSuggestions(target.id).size(), 1);
    EXPECT_EQ(newSuggestions(target.id).first().status, CodeAssignmentStatus::rejected);
    // Once decided, the card gives up its focus but the line remains the focus line, so keyboard
    // work can go on from there.
    EXPECT_FALSE(delegate->cardFocusLine());
    EXPECT_EQ(editor().selection().focus, target.id);
}

// Whatever the model says is drawn as the characters it is, within a few lines; answers that name nothing leave
// the note, failures the alert, and neither leaves a card behind.
TEST_F(SuggestionCardViewTest, modelAnswersAreShownAsPlainBoundedTextOrTheNoteOrTheAlert)
{
    // One line receives three answers in turn: a suggestion, no choice, and a server error. Each
    // must replace what the one before it left.
    const Segment target = line(2);
    const QString markup = QStringLiteral("<b>Price</b> & <a href=\"x\">cost</a>");
    // The markup stands at the front so it falls in the first drawn line, and 200,000 further
    // characters make the rationale far too long to show whole.
    server.answerEveryGenerate(choice(1, markup + QStringLiteral(" and more") + QString(200'000, QLatin1Char('y'))));
    ASSERT_EQ(ask(target.id)->kind, Kind::suggested);
    const auto shown = content(target.id);
    ASSERT_TRUE(shown);
    ASSERT_FALSE(shown->rationaleLines.isEmpty());
    // The tags must come through as literal characters. Were they read as rich text, the line
    // would begin with "Price".
    EXPECT_TRUE(shown->rationaleLines.first().startsWith(markup)) << shown->rationaleLines.first().toStdString();
    EXPECT_LE(shown->rationaleLines.size(), 8);
    // A rationale that is cut ends in the ellipsis character U+2026, so the reader can tell there
    // was more.
    EXPECT_TRUE(shown->rationaleLines.last().endsWith(QChar(0x2026)));
    EXPECT_LT(rowHeight(target.id), 400);

    // Choice 0 means that no code fits, since codes count from 1. The line then gets the note in
    // place of its card.
    server.answerEveryGenerate(choice(0, QStringLiteral("Small talk.")));
    ASSERT_EQ(ask(target.id)->kind, Kind::noSuggestion);
    const QModelIndex index = list()->lineModel()->indexOf(target.id);
    EXPECT_FALSE(list()->lineDelegate()->noteRect(list()->visualRect(index), index).isEmpty());
    EXPECT_EQ(TranscriptLineDelegate::noFitNote(), QStringLiteral("The model found no fitting code for this segment."));
    EXPECT_FALSE(content(target.id));

    // Status 500 is a failed request: the line is left with no state, the note goes, and the view
    // raises its alert box.
    server.answerEveryGenerate(TestHttpResponse::json("{}", 500));
    EXPECT_FALSE(ask(target.id));
    EXPECT_TRUE(list()->lineDelegate()->noteRect(list()->visualRect(index), index).isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->alertBox() != nullptr; }, 2000));
    EXPECT_EQ(view->alertBox()->text(), QStringLiteral("Couldn't Get AI Suggestion"));
}

// A code's name the editor cuts to fit, on a suggestion card, in the palette or on the legend's chip, is whole
// there on hover, as written even where it looks like markup; a name shown whole has no tooltip.
TEST_F(SuggestionCardViewTest, aCodeNameTheEditorCutsIsWholeAsWrittenOnHover)
{
    // Long enough to be cut in the three places checked, and with a tag and an ampersand that a
    // rich-text tooltip would swallow or change.
    const QString name = QStringLiteral("<b>Access</b> to care & families (raised at the handover when the ward is "
                                        "short of staff and nobody writes it down)");
    // Older than the sample's codes: first in keyboard order, so the model's first choice and the legend's 1.
    const QDateTime before(QDate(2000, 1, 1), QTime(9, 0), Qt::UTC);
    session().insertCode({ QUuid::createUuid(),
                           QUuid::createUuid(),
                           name,
                           QStringLiteral("#7a93c4"),
                           {},
                           std::nullopt,
                           before,
                           before });
    // The sample has six codes, so seven means the editor has read the new one. The checks of
    // order below would otherwise look at the old codebook.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor().codebook().size() == 7; }));
    ASSERT_EQ(editor().codebook().first().name, name);
    // The second code is the counterexample: its name fits, so its tooltip must be empty.
    const QString shortName = editor().codebook().at(1).name;
    const Segment target = line(3);
    ASSERT_EQ(ask(target.id)->kind, Kind::suggested);
    editor().clickLine(target.id, {});
    editor().setShowingQuickCode(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->quickCodePanel() != nullptr; }));
    QListWidget *palette = view->quickCodePanel()->list();
    // Finds the row by its full text. If the code is missing, the point (-1, -1) lies outside the
    // palette, and the tooltip check for that row fails when a name is expected.
    const auto paletteRow = [palette](const QString &code) {
        const QList<QListWidgetItem *> items = palette->findItems(code, Qt::MatchExactly);
        return items.isEmpty() ? QPoint(-1, -1) : palette->visualItemRect(items.first()).center();
    };
    const QModelIndex row = list()->lineModel()->indexOf(target.id);
    // The title's own rectangle within the row, because the tooltip belongs to the cut name and
    // not to the card as a whole.
    const QRect cardTitle = list()->lineDelegate()->partRect(list()->visualRect(row), row,
                                                             TranscriptLineDelegate::Hit::Kind::suggestionTitle);
    // The chips are expected in codebook order: the first stands for the long name, the second for
    // the short one.
    const QList<QWidget *> chips = view->findChildren<QWidget *>(QStringLiteral("legendChip"));
    ASSERT_GE(chips.size(), 2);

    // One row per place to hover: the widget, the point in its coordinates and the tooltip
    // expected there. Empty braces mean that no tooltip may appear.
    const struct
    {
        const char *place;
        QWidget *widget;
        QPoint at;
        QString toolTip;
    } places[] = {
        { "suggestion card", list()->viewport(), cardTitle.center(), name },
        { "palette", palette->viewport(), paletteRow(name), name },
        { "palette, a short name", palette->viewport(), paletteRow(shortName), {} },
        { "legend", chips[0], chips[0]->rect().center(), QStringLiteral("1 = ") + name },
        { "legend, a short name", chips[1], chips[1]->rect().center(), {} },
    };
    for (const auto &place : places) {
        // Adds the place to a failure message, as the loop checks all five with the same line.
        SCOPED_TRACE(place.place);
        EXPECT_EQ(QuilletTest::toolTipReadAt(place.widget, place.at), place.toolTip);
    }
}

// One toolbar action both starts and cancels the run, and its text tells which it will do. The
// test triggers it twice and checks the text at rest, at the start, under way and after the end.
TEST_F(SuggestionCardViewTest, suggestAllShowsItsProgressAndCancels)
{
    TestHttpResponse slow = FakeOllamaServer::generateAnswer(choice(1, QStringLiteral("fits")));
    // With 400 ms for an answer, the run is still going when the test looks at its progress and
    // cancels.
    slow.delayMilliseconds = 400;
    server.answerEveryGenerate(slow);
    QAction *suggestAll = view->action(QStringLiteral("suggestAll"));
    ASSERT_TRUE(suggestAll);
    ASSERT_TRUE(QTest::qWaitFor([&] { return suggestAll->isEnabled(); }, 2000));
    // Taken before the run starts, because lines that receive a card drop out of this list as the
    // run proceeds.
    const int total = int(suggestions->uncodedSegments().size());
    ASSERT_GE(total, 3);
    EXPECT_EQ(suggestAll->text(), QStringLiteral("Suggest All"));

    suggestAll->trigger();
    EXPECT_EQ(suggestAll->text(), QStringLiteral("Suggesting 0/%1 \u2014 Cancel").arg(total));
    ASSERT_TRUE(QTest::qWaitFor([&] { return suggestions->batchState().completed >= 2; }, 8000));
    // Read once after the wait. No event loop runs between here and the comparisons, so the count
    // cannot move on before the text is checked.
    const int completed = suggestions->batchState().completed;
    EXPECT_EQ(suggestAll->text(), QStringLiteral("Suggesting %1/%2 \u2014 Cancel").arg(completed).arg(total));
    EXPECT_EQ(suggestAll->toolTip(),
              QStringLiteral("Stop after the current segment finishes. Suggestions already shown stay reviewable."));
    // Cancelling does not end the run at once: the request under way is allowed to finish, so the
    // test waits for the run to stop.
    suggestAll->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !suggestions->batchState().running; }, 8000));
    EXPECT_EQ(suggestAll->text(), QStringLiteral("Suggest All"));
    // With 2 lines completed at the time of the cancel, the third is being asked, which makes 3
    // requests in total.
    EXPECT_EQ(server.generateCount(), completed + 1) << "the line being asked finishes, no further line is asked";
}

// Suggest sits on the focus line while it has no code; the passage's Suggest needs a model; neither works during a
// run of Suggest All.
TEST_F(SuggestionCardViewTest, theSuggestControlsFollowTheFocusLineAndTheRun)
{
    auto *suggestLine = view->findChild<QAbstractButton *>(QStringLiteral("suggestLine"));
    auto *suggestPassage = view->findChild<QAbstractButton *>(QStringLiteral("suggestPassage"));
    ASSERT_TRUE(suggestLine && suggestPassage);
    // -1 stands for not found and is caught by the two ASSERTs after the loop.
    qsizetype coded = -1;
    qsizetype uncoded = -1;
    // The conditional picks which variable is assigned, so each ends up with the last row of its
    // kind. With row 0 coded, 1 uncoded and 2 coded, the result is coded 2 and uncoded 1.
    for (qsizetype row = 0; row < editor().visibleSegments().size(); ++row) {
        (editor().acceptedCodes(line(row).id).isEmpty() ? uncoded : coded) = row;
    }
    ASSERT_GE(coded, 0);
    ASSERT_GE(uncoded, 0);

    // The controls follow the editor's state through the event loop, so their changes are polled
    // for and not read directly after a call.
    const auto becomes = [](auto condition) { return QTest::qWaitFor(condition, 30'000); };
    editor().clickLine(line(coded).id, Qt::NoModifier);
    EXPECT_TRUE(becomes([&] { return !suggestLine->isVisible(); })) << "a coded line is not offered Suggest";
    editor().clickLine(line(uncoded).id, Qt::NoModifier);
    ASSERT_TRUE(becomes([&] { return suggestLine->isVisible(); }));
    EXPECT_TRUE(suggestLine->isEnabled());
    editor().setHoveredSegmentId(line(coded == 0 ? 1 : 0).id);
    EXPECT_TRUE(becomes([&] { return !suggestLine->isVisible(); }))
        << "hovering another line shows its strip without Suggest";
    editor().setHoveredSegmentId(std::nullopt);

    editor().clickLine(line(uncoded).id, Qt::NoModifier);
    // Extends the selection to a neighbouring row to make a passage: with uncoded 5 it covers rows
    // 4 and 5, and with uncoded 0 it takes row 1, as there is none above.
    editor().clickLine(line(uncoded == 0 ? 1 : uncoded - 1).id, Qt::ShiftModifier);
    ASSERT_TRUE(becomes([&] { return suggestPassage->isVisible(); }));
    EXPECT_FALSE(suggestPassage->isEnabled()) << "no probe has found a model yet";
    // This probe reaches the server but finds no installed model. An environment by itself is
    // therefore not enough to enable the passage's button.
    suggestions->probeAIEnvironment();
    ASSERT_TRUE(QTest::qWaitFor([&] { return suggestions->aiEnvironment().has_value(); }, 5000));
    EXPECT_FALSE(suggestPassage->isEnabled()) << "the server has no model";
    server.setInstalledModels({ QStringLiteral("qwen2.5:3b") });
    // Installing a model on the server changes nothing until a new probe reads the list again.
    suggestions->probeAIEnvironment();
    ASSERT_TRUE(QTest::qWaitFor([&] { return suggestPassage->isEnabled(); }, 5000));

    TestHttpResponse slow = FakeOllamaServer::generateAnswer(choice(1, QStringLiteral("fits")));
    slow.delayMilliseconds = 300;
    server.answerEveryGenerate(slow);
    view->action(QStringLiteral("suggestAll"))->trigger();
    EXPECT_TRUE(becomes([&] { return !suggestPassage->isEnabled(); }));
    // Back to a single line, since the line's own Suggest button is checked next. It stays visible
    // during the run but is disabled, with the reason in its tooltip.
    editor().clickLine(line(uncoded).id, Qt::NoModifier);
    EXPECT_TRUE(becomes([&] { return !suggestLine->isEnabled(); }));
    EXPECT_EQ(suggestLine->toolTip(),
              QStringLiteral("Suggest All is running \u2014 this segment will get its suggestion in turn."));
    // Cancelled and waited for, so the run has ended before the fixture is torn down.
    suggestions->cancelBatch();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !suggestions->batchState().running; }, 8000));
}

// Without a server the banner offers the setup sheet, which the editor presents like its other sheets.
TEST_F(SuggestionCardViewTest, theSetupSheetIsPresentedByTheEditor)
{
    // The first probe succeeds, which shows that the banner stays hidden while a server answers.
    suggestions->probeAIEnvironment();
    ASSERT_TRUE(QTest::qWaitFor([&] { return suggestions->aiProbeCompleted(); }, 5000));
    ASSERT_TRUE(suggestions->aiEnvironment()) << "the test server answers the probe";
    auto *banner = view->findChild<QWidget *>(QStringLiteral("localAiBanner"));
    ASSERT_TRUE(banner);
    EXPECT_FALSE(banner->isVisible());

    server.setTagsResponse(TestHttpResponse::json("{}", 500));
    suggestions->probeAIEnvironment();
    // Waits for the environment itself to go, because aiProbeCompleted() has already been true
    // once since the first probe and could not tell the two apart.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !suggestions->aiEnvironment(); }, 5000));
    EXPECT_TRUE(banner->isVisible());
    auto *setUp = banner->findChild<QAbstractButton *>(QStringLiteral("setUpLocalAI"));
    ASSERT_TRUE(setUp);
    setUp->click();
    auto *sheet = qobject_cast<OllamaSetupSheet *>(view->sheet());
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(editor().showingAISetup());
    EXPECT_FALSE(sheet->status().serverFound);
    // Return closes the sheet. The editor's flag drops at once, while the view releases the sheet
    // a little later.
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_FALSE(editor().showingAISetup());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->sheet(); }, 2000));
}

// The screen the router builds carries its suggestions, and they go when the screen goes.
TEST_F(EditorFixture, leavingTheRecordingEndsItsSuggestions)
{
    // Runs on the plain EditorFixture, because here the screen comes from ScreenFamilies and
    // brings its own suggestions.
    ProjectViewState window(*app, session());
    window.loadProject();
    ASSERT_TRUE(QuilletTest::settle(session()));
    // Created without a parent, so the unique_ptr is its sole owner and the reset below destroys
    // the whole screen.
    std::unique_ptr<QWidget> screen(
        ScreenFamilies::transcriptEditor({ session(), window, ProjectSidebarItem::recording(recordingId) }, nullptr));
    auto *view = qobject_cast<TranscriptEditorView *>(screen.get());
    ASSERT_TRUE(view);
    // A QPointer turns null when its object is deleted, which lets the last check see the deletion
    // without touching freed memory.
    QPointer<SuggestionState> suggestions(view->suggestions());
    ASSERT_TRUE(suggestions);
    EXPECT_EQ(view->findChild<SuggestionState *>(), suggestions.data());
    screen.reset();
    EXPECT_FALSE(suggestions);
}

} // namespace
