/*
 * Works the codebook and Browse by Code screens as a user would, with clicks, keys, menus and
 * dialogs, and checks the result in the view's state, in the window or in the store. The usual
 * path is to build rows, show the screen, wait until it is exposed, settle the session so that the
 * models are filled, and then send input at a position taken from the current layout. Some tests
 * destroy the screen while a save panel or a write is still open and follow where the failure is
 * reported. The last ones cover the layout of long quotation lists, where positions depend on rows
 * that may not be measured yet.
 */
#include "../ModelChecks.h"
#include "../PointerInput.h"
#include "../SavePanels.h"
#include "CodebookFixture.h"

#include <app/ScreenFamilies.h>
#include <codebook/CodeBrowserView.h>
#include <codebook/CodeFormSheet.h>
#include <codebook/CodeFormState.h>
#include <codebook/CodeQuoteDelegate.h>
#include <codebook/CodeQuoteListModel.h>
#include <codebook/CodeRowDelegate.h>
#include <codebook/CodebookState.h>
#include <codebook/CodebookView.h>
#include <codebook/ThemeDiscoverySheet.h>
#include <codebook/ThemeDiscoveryState.h>
#include <design/BrevaneButton.h>
#include <design/BrevaneEmptyState.h>
#include <models/CodeTreeModel.h>
#include <shell/ProjectViewState.h>
#include <support/http/FakeOllamaServer.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <functional>
#include <memory>

namespace {

using QuilletTest::CodebookFixture;
using QuilletTest::FakeOllamaServer;

// A loopback address for views that need a server address but do not use the AI.
const QUrl nobodyListens(QStringLiteral("http://127.0.0.1:9"));

// Looks once, without running the event loop. Invisible boxes are skipped, since one that has been
// closed may exist until its deletion is processed.
QMessageBox *openMessageBox()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

// A confirmation that may wait for a count read on the job runner first.
QMessageBox *awaitMessageBox()
{
    // Runs the event loop until a box appears, then looks it up again, because the wait reports
    // just success or failure.
    if (!QTest::qWaitFor([] { return openMessageBox() != nullptr; }))
        return nullptr;
    return openMessageBox();
}

class CodebookViewsTest : public CodebookFixture
{
protected:
    // Browse by Code on screen, its only code chosen and its quotations (with the lines around them) in.
    std::unique_ptr<CodeBrowserView> browseOnlyCode(ProjectViewState &window)
    {
        // The factory returns a plain widget without a parent, so the cast picks the concrete type
        // and the unique_ptr owns it.
        std::unique_ptr<CodeBrowserView> view(qobject_cast<CodeBrowserView *>(
            ScreenFamilies::browseByCode({ session(), window, ProjectSidebarItem::browseByCode() }, nullptr)));
        if (!view)
            return view;
        view->resize(1000, 700);
        view->show();
        // Non-fatal checks are used here because a fatal one needs a function that returns void.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // Brings in the list of codes; without it first() below would be called on an empty list.
        EXPECT_TRUE(QuilletTest::settle(session()));
        view->state().setSelectedCodeId(view->state().codes().first().id);
        // Choosing a code starts a second read, for its quotations, which must be in before the
        // view is handed over.
        EXPECT_TRUE(QuilletTest::settle(session()));
        return view;
    }
};

TEST_F(CodebookViewsTest, ACodeIsCreatedFromTheEmptyCodebookAndDeletedOnlyOnConfirmation)
{
    CodebookView view(session(), nobodyListens);
    QuilletTest::checkModelsUnder(&view);
    view.resize(900, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The empty state depends on the codes having been read, so the window being exposed is not
    // enough.
    ASSERT_TRUE(QuilletTest::settle(session()));
    ASSERT_TRUE(view.emptyState()->isVisible());

    QTest::mouseClick(view.emptyState()->actionButton(), Qt::LeftButton);
    CodeFormSheet *sheet = view.codeForm();
    ASSERT_NE(sheet, nullptr);
    // With an empty name there is nothing to save; typing one enables the button in the same
    // event.
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    EXPECT_EQ(sheet->parentPicker()->count(), 1); // "None (top level)" alone
    QTest::keyClicks(sheet->nameField(), QStringLiteral("  Fatigue "));
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    // The sheet is gone from the view after this, so the pointer taken above must not be used any
    // more.
    QTRY_VERIFY(!view.codeForm());
    ASSERT_TRUE(QuilletTest::settle(session()));
    ASSERT_EQ(view.state().codes().size(), 1);
    // The name was typed with blanks on both sides and is stored without them.
    EXPECT_EQ(view.state().codes().first().name, QStringLiteral("Fatigue"));
    EXPECT_FALSE(view.emptyState()->isVisible());
    EXPECT_EQ(view.model()->rowCount(), 1);

    // The trash button asks first; Return keeps the code, because Cancel is the default.
    const QRect row = view.tree()->visualRect(view.model()->index(0, 0));
    // The delegate paints its buttons, so there is no button widget to click. The click goes to
    // the viewport at the place the delegate computes for this row.
    QTest::mouseClick(view.tree()->viewport(), Qt::LeftButton, {}, view.delegate()->deleteButtonRect(row).center());
    // The box may open later than the click, as the evidence is counted first.
    QMessageBox *confirmation = awaitMessageBox();
    ASSERT_NE(confirmation, nullptr);
    EXPECT_EQ(confirmation->text(), QStringLiteral("Delete This Code?"));
    EXPECT_EQ(confirmation->informativeText(), view.state().deleteMessage(view.state().codes().first()));
    QTest::keyClick(confirmation, Qt::Key_Return);
    // The pending code is cleared when the dialog closes, which also frees the button for the
    // second attempt.
    QTRY_VERIFY(!view.state().pendingDelete());
    EXPECT_EQ(store().fetchAllCodes().size(), 1);

    // The rectangle is still right because cancelling left the row where it was.
    QTest::mouseClick(view.tree()->viewport(), Qt::LeftButton, {}, view.delegate()->deleteButtonRect(row).center());
    confirmation = awaitMessageBox();
    ASSERT_NE(confirmation, nullptr);
    // Finds the button by its text, so a changed label would leave the dialog open and the code
    // stored.
    for (QAbstractButton *button : confirmation->buttons()) {
        if (button->text() == QStringLiteral("Delete"))
            button->click();
    }
    // Waits for the delete to be written, then settles so that the view has read the empty list
    // and shows its empty state again.
    QTRY_VERIFY(!view.state().isWriting());
    ASSERT_TRUE(QuilletTest::settle(session()));
    EXPECT_TRUE(store().fetchAllCodes().isEmpty());
    EXPECT_TRUE(view.emptyState()->isVisible());
}

TEST_F(CodebookViewsTest, DeletingACodeCitedAsEvidenceSaysWhatGoesAndCancelKeepsIt)
{
    const Code cited = addCode(QStringLiteral("Cited"));
    const QList<Segment> lines = addLines(addRecording(QStringLiteral("Interview")), { QStringLiteral("We slept.") });
    const CodeAssignment coding = addAssignment(lines[0], cited);
    // The evidence is tied to the assignment and not to the code, so deleting the code would
    // remove it through the assignment.
    const FindingEvidence link = addEvidence(addFinding(QStringLiteral("Rest")), coding, QStringLiteral("Key quote"));
    CodebookView view(session(), nobodyListens);
    view.resize(900, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(QuilletTest::settle(session()));

    // The Delete key acts on the current row, so one has to be set first.
    view.tree()->setCurrentIndex(view.model()->index(0, 0));
    QTest::keyClick(view.tree(), Qt::Key_Delete);
    QMessageBox *confirmation = awaitMessageBox();
    ASSERT_NE(confirmation, nullptr);
    EXPECT_THAT(confirmation->informativeText().toStdString(),
                testing::HasSubstr("1 evidence item in 1 finding will be removed with its notes."));
    // Return takes Cancel, the default: the code, its coding and the evidence with its note stay.
    QTest::keyClick(confirmation, Qt::Key_Return);
    QTRY_VERIFY(!view.state().pendingDelete());
    // Gives a delete started by mistake the time to reach the store before the checks below look
    // there.
    ASSERT_TRUE(QuilletTest::settle(session()));
    EXPECT_FALSE(view.state().isWriting());
    EXPECT_EQ(store().fetchAllCodes().size(), 1);
    EXPECT_TRUE(store().fetchCodeAssignment(coding.id));
    const QList<FindingEvidence> evidence = store().fetchEvidence(link.findingId);
    ASSERT_EQ(evidence.size(), 1);
    EXPECT_EQ(evidence.first().note, QStringLiteral("Key quote"));
}

// The save panel is not modal: the researcher may leave Browse by Code, or close the project, before confirming it.
// A write that fails then is told by the window, or by the application's alert once the window has gone too.
TEST_F(CodebookViewsTest, AnExportSavedAfterLeavingBrowseByCodeReportsItsFailureInTheWindow)
{
    const Code code = addCode(QStringLiteral("Rest"));
    addAssignment(addLines(addRecording(QStringLiteral("Interview")), { QStringLiteral("We slept.") }).first(), code);
    // The first pass leaves just the screen; the second also closes the project window, so the
    // report must find a different receiver.
    for (const bool projectClosed : { false, true }) {
        SCOPED_TRACE(projectClosed ? "project closed" : "screen left");
        auto window = std::make_unique<ProjectViewState>(*state, session());
        // Held as a raw pointer because the test deletes the view in the middle of an export.
        auto *view = qobject_cast<CodeBrowserView *>(
            ScreenFamilies::browseByCode({ session(), *window, ProjectSidebarItem::browseByCode() }, nullptr));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(QuilletTest::settle(session()));
        // Exporting needs loaded codes, so this depends on the settling before it.
        ASSERT_TRUE(view->state().canExport());
        // Turns null when the state object is destroyed, which proves below that the browser can
        // no longer report anything itself.
        const QPointer<CodeBrowserState> browser(&view->state());

        view->exportAllAction()->trigger();
        // The panel is not modal, so trigger() has returned and the test goes on while the panel
        // waits.
        QFileDialog *panel = QuilletTest::awaitSavePanel();
        ASSERT_NE(panel, nullptr);
        delete view;
        ASSERT_FALSE(browser);
        if (projectClosed)
            window.reset();
        // The panel and the export behind it must outlive the view, and in the second pass the
        // window state too.
        ASSERT_TRUE(QuilletTest::confirmWhereNothingCanBeWritten(*panel));

        if (!projectClosed) {
            // While the window lives it takes the error under the export's own title, with the
            // name of the file that could not be written.
            ASSERT_TRUE(window->loadError().has_value());
            EXPECT_EQ(window->loadErrorTitle(), QStringLiteral("Couldn't Export Quotes"));
            EXPECT_THAT(window->loadError()->message.toStdString(),
                        testing::HasSubstr("\u201CQuillet Coded Quotes.csv\u201D couldn't be saved."));
            continue;
        }
        // With the window state destroyed, the error goes to the application state, which the
        // fixture still holds.
        ASSERT_TRUE(state->presentedError().has_value());
        EXPECT_EQ(state->presentedError()->title, QStringLiteral("Couldn't Export Quotes"));
        EXPECT_THAT(state->presentedError()->message.toStdString(), testing::HasSubstr("couldn't be saved."));
        state->clearPresentedError();
    }
}

// Deleting or merging a code is written on the job runner; the researcher may leave the codebook before it ends. A
// write that fails then is told by the window under the codebook's own title.
TEST_F(CodebookViewsTest, ADeleteOrMergeThatFailsAfterLeavingTheCodebookIsReportedByTheWindow)
{
    const Code source = addCode(QStringLiteral("Source"));
    const Code target = addCode(QStringLiteral("Target"));
    // Blocking deletes is enough to fail both operations, since a merge ends by deleting its
    // source.
    blockWrites(QStringLiteral("code"), QStringLiteral("DELETE"));
    const struct
    {
        QString title;
        std::function<void(CodebookState &)> write;
    } cases[] = {
        { QStringLiteral("Couldn't Delete Code"), [&](CodebookState &codebook) { codebook.deleteCode(source); } },
        { QStringLiteral("Couldn't Merge Codes"),
          [&](CodebookState &codebook) {
              codebook.mergeCodes({ source, target });
          } },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.title.toStdString());
        ProjectViewState window(*state, session());
        // The window state is passed in as the receiver for failures that outlast the view.
        auto *view = new CodebookView(session(), nobodyListens, &window);
        view->show();
        ASSERT_TRUE(QuilletTest::settle(session()));
        ASSERT_EQ(view->state().codes().size(), 2);

        // The screen goes before the write's outcome can reach it.
        row.write(view->state());
        // No event is processed between starting the write and deleting the view, so the outcome
        // cannot have been delivered to the view.
        ASSERT_TRUE(view->state().isWriting());
        delete view;

        // The write still ends after its screen is gone, and the wait lets its result reach the
        // window.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.loadError().has_value(); }));
        EXPECT_EQ(window.loadErrorTitle(), row.title);
        EXPECT_THAT(window.loadError()->message.toStdString(), testing::HasSubstr("locked for this test"));
        // A failed merge must not leave half its work behind, and the second pass needs both codes
        // again.
        EXPECT_EQ(store().fetchAllCodes().size(), 2);
    }
}

TEST_F(CodebookViewsTest, ACodeNameCutToItsRowIsWholeInTheRowsTooltip)
{
    // The two long names share their beginning, so once cut they can look alike and just the
    // tooltip tells them apart.
    const QString raised
        = QStringLiteral("Access to care with families (raised at the handover, when the ward is short of staff)");
    const QString workedAround
        = QStringLiteral("Access to care with families (worked around by the night staff, never written down)");
    for (const QString &name : { raised, workedAround, QStringLiteral("Trust") })
        addCode(name);
    ProjectViewState window(*state, session());
    // The context refers to the session and the window, so both are declared before the screen and
    // outlive it.
    const ScreenContext context { session(), window, ProjectSidebarItem::browseByCode() };
    std::unique_ptr<QWidget> browser(ScreenFamilies::browseByCode(context, nullptr));
    CodebookView codebook(session(), nobodyListens);
    const struct
    {
        const char *screen;
        QWidget *view;
        QTreeView *codes;
        int width;
    } rows[] = {
        { "Browse by Code", browser.get(), qobject_cast<CodeBrowserView *>(browser.get())->codeList(), 900 },
        { "Codebook", &codebook, codebook.tree(), 460 },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.screen);
        row.view->resize(row.width, 600);
        row.view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(row.view));
        ASSERT_TRUE(QuilletTest::settle(session()));
        // The name order is "raised", "worked around", then "Trust", which fixes the order of the
        // tooltips compared below.
        ASSERT_EQ(row.codes->model()->rowCount(), 3);
        QStringList toolTips;
        for (int position = 0; position < 3; ++position) {
            // Taken after the screen has been resized and shown, as the rectangle depends on the
            // width of the list.
            const QRect rect = row.codes->visualRect(row.codes->model()->index(position, 0));
            // On the name, clear of the codebook's edit and delete buttons.
            toolTips.append(QuilletTest::toolTipAt(row.codes->viewport(), QPoint(rect.left() + 60, rect.center().y())));
        }
        // "Trust" fits its row, so its tooltip has to be empty and not a repeat of the visible
        // name.
        EXPECT_EQ(toolTips, (QStringList { raised, workedAround, QString() }));
        row.view->hide();
    }
}

TEST_F(CodebookViewsTest, TheContextMenuOffersMergeOnlyWithAnotherCode)
{
    const Code parent = addCode(QStringLiteral("Parent"));
    CodebookView view(session(), nobodyListens);
    ASSERT_TRUE(QuilletTest::settle(session()));
    // The caller owns the returned menu, so each one is held in a unique_ptr and replaced with
    // reset().
    std::unique_ptr<QMenu> menu(view.contextMenuFor(view.model()->index(0, 0)));
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    for (QAction *action : menu->actions())
        titles << action->text();
    // The empty title is the separator. With a single code there is no merge target, so the
    // submenu is left out and not shown empty.
    EXPECT_THAT(titles, testing::ElementsAre(QStringLiteral("Edit\u2026"), QString(), QStringLiteral("Delete\u2026")));

    addCode(QStringLiteral("Child & co"), parent.id);
    menu.reset(view.contextMenuFor(view.model()->index(0, 0)));
    // The submenu now takes the second place, where the separator stood before.
    QMenu *merge = menu->actions().at(1)->menu();
    ASSERT_NE(merge, nullptr);
    ASSERT_EQ(merge->actions().size(), 1);
    // A single ampersand in a menu title marks the next character as a mnemonic and is not drawn,
    // so it is doubled for display. The pending merge must still hold the plain name.
    EXPECT_EQ(merge->actions().first()->text(), QStringLiteral("Child && co"));
    merge->actions().first()->trigger();
    ASSERT_TRUE(view.state().pendingMerge());
    EXPECT_EQ(view.state().pendingMerge()->target.name, QStringLiteral("Child & co"));
    // No waiting here: unlike a delete, a merge opens its confirmation within the triggering call.
    QMessageBox *confirmation = openMessageBox();
    ASSERT_NE(confirmation, nullptr);
    // Rejecting acts as Cancel. The pending merge must be cleared and both codes stay in the
    // store.
    confirmation->reject();
    QTRY_VERIFY(!view.state().pendingMerge());
    EXPECT_EQ(store().fetchAllCodes().size(), 2);
}

TEST_F(CodebookViewsTest, TheFormShowsAnUnknownParentAsUnknownAndKeepsIt)
{
    const QUuid gone = QUuid::createUuid();
    const Code orphan = addCode(QStringLiteral("Orphan"), gone);
    addCode(QStringLiteral("Other"));
    auto *sheet = new CodeFormSheet(session(), orphan);
    sheet->show();
    // Index -1 means that nothing is chosen. It differs from index 0, "None (top level)", which
    // would state that the code has no parent.
    EXPECT_EQ(sheet->parentPicker()->currentIndex(), -1);
    EXPECT_EQ(sheet->parentPicker()->currentText(), QString());
    // The keys are appended to the name already in the field, which gives "Orphan again".
    QTest::keyClicks(sheet->nameField(), QStringLiteral(" again"));
    // Another screen adds a code meanwhile: the list follows, the choice stays unknown.
    addCode(QStringLiteral("Newcomer"));
    // The three entries are "None (top level)", Other and Newcomer; Orphan is being edited and is
    // not offered. Refilling a combo box tends to select its first entry, so the unknown choice
    // has to be restored.
    EXPECT_EQ(sheet->parentPicker()->count(), 3);
    EXPECT_EQ(sheet->parentPicker()->currentIndex(), -1);
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    // Read straight after the click, which works because the sheet saves within it.
    const Code saved = *store().fetchCode(orphan.id);
    EXPECT_EQ(saved.name, QStringLiteral("Orphan again"));
    // Saving the new name must not turn the unknown parent into none.
    EXPECT_EQ(saved.parentId, gone);
}

TEST_F(CodebookViewsTest, AQuoteOpensItsContextAndItsTranscriptThroughTheWindow)
{
    const Recording ward = addRecording(QStringLiteral("Ward"));
    // The coded line has a neighbour on both sides, so opening its context has lines to show.
    const QList<Segment> lines
        = addLines(ward, { QStringLiteral("Before."), QStringLiteral("Coded line."), QStringLiteral("After.") });
    const Code code = addCode(QStringLiteral("Fatigue"));
    addAssignment(lines[1], code);
    ProjectViewState window(*state, session());
    const ScreenContext context { session(), window, ProjectSidebarItem::browseByCode() };
    std::unique_ptr<QWidget> screen(ScreenFamilies::browseByCode(context, nullptr));
    auto *view = qobject_cast<CodeBrowserView *>(screen.get());
    ASSERT_NE(view, nullptr);
    QuilletTest::checkModelsUnder(view);
    view->resize(1000, 700);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    ASSERT_TRUE(QuilletTest::settle(session()));
    // Codes are loaded but none is chosen yet, so the detail side shows a placeholder and there is
    // nothing to export for a selection.
    EXPECT_EQ(view->detailPage(), QStringLiteral("noSelection"));
    EXPECT_FALSE(view->exportSelectedAction()->isEnabled());

    QTest::mouseClick(view->codeList()->viewport(), Qt::LeftButton, {},
                      view->codeList()->visualRect(view->codeList()->model()->index(0, 0)).center());
    ASSERT_EQ(view->state().selectedCodeId(), code.id);
    // The selection is set by the click itself; the quotations arrive later, and the page changes
    // with them.
    ASSERT_TRUE(QuilletTest::settle(session()));
    EXPECT_EQ(view->detailPage(), QStringLiteral("quotes"));
    EXPECT_TRUE(view->exportSelectedAction()->isEnabled());
    EXPECT_EQ(view->exportSelectedAction()->text(), QStringLiteral("This Code\u2019s Quotes (CSV)\u2026"));
    // With a sub-code the title carries an ampersand, which a menu must not take for a mnemonic.
    addCode(QStringLiteral("Child"), code.id);
    // The title follows the new sub-code without another choice, since the builder returns after
    // the change has been announced.
    EXPECT_EQ(view->exportSelectedAction()->text(), QStringLiteral("This Code && Sub-codes\u2019 Quotes (CSV)\u2026"));

    const QModelIndex quote = view->quoteModel()->index(0);
    // Measured before the context opens, to have something to compare the grown row with.
    const int closedHeight = view->quoteList()->visualRect(quote).height();
    // The button is painted by the delegate, so its place is worked out from the row's present
    // rectangle.
    QTest::mouseClick(view->quoteList()->viewport(), Qt::LeftButton, {},
                      view->quoteDelegate()->contextButtonRect(view->quoteList()->visualRect(quote), quote).center());
    EXPECT_TRUE(view->state().isExpanded(view->state().shownQuotes().first().id));
    // The row is expanded in the state at once, while its new height may need another turn of the
    // event loop.
    QTRY_VERIFY(view->quoteList()->visualRect(quote).height() > closedHeight);

    // The row has grown since the last click, so its rectangle is asked for again; the old one
    // could miss the button.
    QTest::mouseClick(view->quoteList()->viewport(), Qt::LeftButton, {},
                      view->quoteDelegate()->openButtonRect(view->quoteList()->visualRect(quote), quote).center());
    // Queued: the screen is still whole when the click returns.
    EXPECT_FALSE(window.pendingScrollSegmentId());
    // The comparison needs the same type on both sides, hence the explicit optional around the
    // line's id.
    QTRY_COMPARE(window.pendingScrollSegmentId(), std::optional<QUuid>(lines[1].id));
    // Opening the transcript does two things in the window: it selects the recording and leaves
    // the line to scroll to.
    EXPECT_EQ(window.selection(), ProjectSidebarItem::recording(ward.id));
}

TEST_F(CodebookViewsTest, ThemeSheetAddsACardsThemeAndReturnCloses)
{
    // Holds the word "long", which the prepared answer quotes.
    addLines(addRecording(QStringLiteral("Ward")), { QStringLiteral("Nights are long.") });
    FakeOllamaServer server;
    server.answerEveryGenerate(FakeOllamaServer::generateAnswer(QStringLiteral(
        "{\"themes\": [{\"name\": \"Fatigue\", \"definition\": \"Tiredness.\", \"quote\": \"long\"}]}")));
    QWidget host;
    host.show();
    auto *sheet = new ThemeDiscoverySheet(session(), {}, QStringLiteral("qwen2.5:3b"), server.baseUrl(), &host);
    sheet->open();
    // Opening the sheet starts the discovery, and the phase changes once the server's answer has
    // been read.
    QTRY_COMPARE_WITH_TIMEOUT(sheet->state().phase(), ThemeDiscoveryState::Phase::reviewing, 10000);
    EXPECT_EQ(sheet->closeButton()->text(), QStringLiteral("Close"));

    QList<BrevaneButton *> buttons = sheet->cardButtons(QStringLiteral("Fatigue"));
    ASSERT_EQ(buttons.size(), 2);
    // The first of the card's two buttons adds the theme, and the code is stored before the click
    // returns.
    QTest::mouseClick(buttons.first(), Qt::LeftButton);
    EXPECT_EQ(store().fetchAllCodes().size(), 1);
    // After an addition the closing button reads "Done" where it read "Close" before.
    QTRY_COMPARE(sheet->closeButton()->text(), QStringLiteral("Done"));
    EXPECT_TRUE(sheet->cardButtons(QStringLiteral("Fatigue")).isEmpty()); // "Added", no buttons

    // The sheet deletes itself on closing, so its end is watched through a pointer that turns
    // null.
    QPointer<ThemeDiscoverySheet> watched(sheet);
    QTest::keyClick(sheet, Qt::Key_Return);
    QTRY_VERIFY(!watched);
}

// The list lays its quotations out again whenever they arrive, one opens or the window is resized; hundreds of them
// must take the next click at once, not once all are wrapped. Rows are laid out from estimated heights, and those in
// view are measured before they are drawn.
TEST_F(CodebookViewsTest, HundredsOfQuotationsTakeAClickAsSoonAsTheyAreLaidOut)
{
    const Recording ward = addRecording(QStringLiteral("Ward"));
    QStringList texts;
    // Repeating the text one to four times gives rows of different heights, so a layout built on
    // one estimated height is off until rows are measured.
    for (int line = 0; line < 300; ++line)
        texts << QStringLiteral("Line %1: the night shift kept the ward going with notes on paper.")
                     .arg(line)
                     .repeated(1 + line % 4);
    const QList<Segment> lines = addLines(ward, texts);
    const Code code = addCode(QStringLiteral("Paper"));
    QList<CodeAssignment> coding;
    // The coding stops one character before the end of the line, so that 300 codings give 300
    // separate quotations.
    for (const Segment &line : lines)
        coding << newAssignment(line.id, code.id, 0, line.text.size() - 1);
    // One insert for the whole batch; adding them through the builder would wait for 300
    // announcements.
    session().insertCodeAssignments(coding);
    ProjectViewState window(*state, session());
    const std::unique_ptr<CodeBrowserView> view = browseOnlyCode(window);
    ASSERT_NE(view, nullptr);
    QListView *list = view->quoteList();
    ASSERT_EQ(list->model()->rowCount(), 300);
    // Starts at the row under the top edge and goes down until a row begins below the viewport.
    // Past the last row siblingAtRow() gives an invalid index, which ends the loop. An empty view
    // would pass as measured, so the row count is asserted first.
    const auto rowsInViewAreMeasured = [&] {
        for (QModelIndex index = list->indexAt(QPoint(1, 0));
             index.isValid() && list->visualRect(index).top() < list->viewport()->height();
             index = index.siblingAtRow(index.row() + 1)) {
            if (!view->quoteDelegate()->isMeasured(index))
                return false;
        }
        return true;
    };

    // Lays the list out at once. No event is processed before the clicks, so the rows must be
    // usable straight from this call.
    list->doItemsLayout();
    EXPECT_TRUE(rowsInViewAreMeasured());
    // Row 3 lies below rows of other heights, so a click meant for it would land elsewhere if
    // their estimates were still in use.
    for (const int row : { 0, 3 }) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(row, 0)).center());
        EXPECT_EQ(list->currentIndex().row(), row);
    }
    // Scrolling brings in rows that have not been on screen yet, which must be measured before the
    // call returns.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
    EXPECT_TRUE(rowsInViewAreMeasured()) << "scrolled to the middle";
    // Its position rests on many rows that are merely estimated. Measuring the rows near it can
    // shift it, and it must still end up wholly in view.
    const QModelIndex far = list->model()->index(250, 0);
    list->scrollTo(far);
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(far))) << "scrolled to a row out of view";
    EXPECT_TRUE(rowsInViewAreMeasured());
}

// Each quotation list is read on its own: the one of another choice starts at its first quotation, laid out to the
// pane's width with its buttons whole, whatever the list before it showed and wherever it was scrolled. A list read
// again for the same choice (its interview was renamed) keeps its place.
TEST_F(CodebookViewsTest, ANewQuotationListStartsAtItsTopAndFitsThePane)
{
    const Recording ward = addRecording(QStringLiteral("Ward"));
    QStringList texts;
    for (int line = 0; line < 150; ++line)
        texts << QStringLiteral("Line %1: the night shift kept the ward going with notes on paper.")
                     .arg(line)
                     .repeated(1 + line % 3);
    const QList<Segment> lines = addLines(ward, texts);
    const Code alpha = addCode(QStringLiteral("Alpha"));
    const Code detail = addCode(QStringLiteral("Alpha detail"), alpha.id);
    const Code beta = addCode(QStringLiteral("Beta"));
    // The lines go round the three codes, so 150 lines give 50 quotations to each.
    const Code *byLine[] = { &alpha, &detail, &beta };
    QList<CodeAssignment> coding;
    // Part of each line, so that every coding is a quotation of its own.
    for (int line = 0; line < 150; ++line)
        coding << newAssignment(lines[line].id, byLine[line % 3]->id, 0, lines[line].text.size() - 1);
    // Written as one batch, so the lists are read after the whole coding is in place.
    session().insertCodeAssignments(coding);
    ProjectViewState window(*state, session());
    const std::unique_ptr<CodeBrowserView> view(qobject_cast<CodeBrowserView *>(
        ScreenFamilies::browseByCode({ session(), window, ProjectSidebarItem::browseByCode() }, nullptr)));
    ASSERT_NE(view, nullptr);
    view->resize(1000, 700);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    ASSERT_TRUE(QuilletTest::settle(session()));
    QListView *list = view->quoteList();
    QTreeView *codes = view->codeList();
    // Finds the row by id and not by position. The cast relies on the code list showing a
    // CodeTreeModel directly, with no proxy between.
    const auto clickCode = [&](const Code &code) {
        const QModelIndex row = static_cast<CodeTreeModel *>(codes->model())->indexOf(code.id);
        QTest::mouseClick(codes->viewport(), Qt::LeftButton, {}, codes->visualRect(row).center());
    };
    // The first list has none before it to be scrolled.
    const auto scrollHalfway = [&] {
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
        // Once quotations are shown, the bar must really have moved; a list still at its top would
        // make the check for a return to the top prove nothing.
        return view->detailPage() != QStringLiteral("quotes") || list->verticalScrollBar()->value() > 0;
    };

    // The choices build on one another and must run in this order. Alpha with its sub-code has 50
    // + 50 = 100 quotations, Beta has 50, and the box toggles Alpha between 50 without the
    // sub-code and 100 with it.
    const struct
    {
        const char *what;
        std::function<void()> choose;
        int rows;
    } choices[] = {
        { "the first code", [&] { clickCode(alpha); }, 100 },
        { "another code", [&] { clickCode(beta); }, 50 },
        { "back to the first code", [&] { clickCode(alpha); }, 100 },
        { "sub-codes left out", [&] { QTest::mouseClick(view->includeSubcodesBox(), Qt::LeftButton); }, 50 },
        { "sub-codes taken in again", [&] { QTest::mouseClick(view->includeSubcodesBox(), Qt::LeftButton); }, 100 },
    };
    for (const auto &choice : choices) {
        ASSERT_TRUE(scrollHalfway()) << choice.what;
        choice.choose();
        // The new list arrives from a background read, so the position is checked after settling.
        ASSERT_TRUE(QuilletTest::settle(session())) << choice.what;
        ASSERT_EQ(list->model()->rowCount(), choice.rows) << choice.what;
        EXPECT_EQ(list->verticalScrollBar()->value(), 0) << choice.what;
        // The scroll value alone could be 0 while rows are still placed for the old list, so the
        // first row's place is checked as well.
        EXPECT_EQ(list->indexAt(QPoint(1, 1)).row(), 0) << choice.what;
        EXPECT_EQ(list->visualRect(list->model()->index(0, 0)).top(), 0) << choice.what;
        int shown = 0;
        // Goes over the whole model but tests the rows that touch the viewport; those outside it
        // may still be estimated.
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            const QRect rect = list->visualRect(index);
            if (!rect.intersects(list->viewport()->rect()))
                continue;
            ++shown;
            const QRect open = view->quoteDelegate()->openButtonRect(rect, index);
            EXPECT_LE(rect.right(), list->viewport()->rect().right()) << choice.what << ", row " << row;
            // The button lies at a place computed from the row's rectangle, so a row laid out
            // wider than the pane would push it past the edge.
            EXPECT_TRUE(open.left() >= 0 && open.right() <= list->viewport()->rect().right())
                << choice.what << ", row " << row << ": \"Open in Transcript\" is cut";
        }
        // Makes sure the loop above had rows to check.
        EXPECT_GT(shown, 1) << choice.what;
    }

    ASSERT_TRUE(scrollHalfway());
    const int scrolled = list->verticalScrollBar()->value();
    // The recording's name is part of each quotation, so renaming it has the list read again
    // without any change of choice.
    session().renameRecording(ward.id, QStringLiteral("Ward at night"), QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(QuilletTest::settle(session()));
    // Confirms that the new list has arrived; otherwise the kept position would just show that
    // nothing had happened yet.
    ASSERT_EQ(view->state().shownQuotes().first().recordingName, QStringLiteral("Ward at night"));
    EXPECT_EQ(list->verticalScrollBar()->value(), scrolled) << "the same list, read again, keeps its place";
}

// Space opens the current quotation; with none it must not search the list for a quotation that starts with a space.
TEST_F(CodebookViewsTest, SpaceWithNoCurrentQuotationOpensNothingAndMovesNothing)
{
    const QList<Segment> lines
        = addLines(addRecording(QStringLiteral("Ward")),
                   { QStringLiteral("Handover ran late."), QStringLiteral("We said so and the ward listened."),
                     QStringLiteral("Nobody wrote it down.") });
    const Code code = addCode(QStringLiteral("Voice"));
    addAssignment(lines[0], code);
    // "We said so" is 10 characters and the line is 33, so the range from 10 to 33 gives " and the
    // ward listened.", a quotation that starts with a space.
    addAssignment(lines[1], code, CodeAssignmentStatus::accepted, std::pair<qint64, qint64>(10, 33));
    addAssignment(lines[2], code);
    ProjectViewState window(*state, session());
    const std::unique_ptr<CodeBrowserView> view = browseOnlyCode(window);
    ASSERT_NE(view, nullptr);
    QListView *list = view->quoteList();
    ASSERT_EQ(list->model()->rowCount(), 3);
    ASSERT_EQ(view->state().shownQuotes().at(1).text, QStringLiteral(" and the ward listened."));
    // Clears the current row so that Space has no quotation to open.
    list->setCurrentIndex({});
    // Kept for comparison, as a search that found a match would also scroll to it.
    const int scrolled = list->verticalScrollBar()->value();

    // Item views treat typed characters as a search for an item's beginning, and a space would
    // match the second quotation.
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_FALSE(list->currentIndex().isValid());
    EXPECT_EQ(list->verticalScrollBar()->value(), scrolled);
    for (const CodeQuote &quote : view->state().shownQuotes())
        EXPECT_FALSE(view->state().isExpanded(quote.id)) << quote.text.toStdString();
}

// The lines around the quotations are read again when one of them changes; only an open quotation shows them, so
// only its row is announced, and the list keeps the rest as they are.
TEST_F(CodebookViewsTest, NewLinesAroundTheQuotationsChangeOnlyTheOpenRows)
{
    const Recording ward = addRecording(QStringLiteral("Ward"));
    const QList<Segment> lines
        = addLines(ward,
                   { QStringLiteral("Before."), QStringLiteral("First quote."), QStringLiteral("Between."),
                     QStringLiteral("Second quote."), QStringLiteral("After.") });
    const Code code = addCode(QStringLiteral("Notes"));
    addAssignment(lines[1], code);
    addAssignment(lines[3], code);
    ProjectViewState window(*state, session());
    const std::unique_ptr<CodeBrowserView> view = browseOnlyCode(window);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->quoteModel()->rowCount(), 2);
    // The second quotation is the open one; the first stays closed as the row that must not be
    // announced.
    const QUuid opened = view->state().shownQuotes().at(1).id;
    view->state().toggleExpanded(opened);
    ASSERT_TRUE(view->state().isExpanded(opened));

    // The spies are attached after the row was opened, so they record just what the edit below
    // causes.
    QSignalSpy resets(view->quoteModel(), &QAbstractItemModel::modelReset);
    QSignalSpy layouts(view->quoteModel(), &QAbstractItemModel::layoutChanged);
    QSignalSpy changed(view->quoteModel(), &QAbstractItemModel::dataChanged);
    // This line follows the second quotation. The first one's neighbours are the lines at 0 and 2,
    // so its context does not change.
    session().updateSegmentTextCapturingUndo(lines[4].id, QStringLiteral("After, as the ward remembers it."));
    ASSERT_TRUE(QuilletTest::settle(session()));
    // Shows that the new text has been read before the signals are counted.
    ASSERT_EQ(view->state().shownQuotes().at(1).nextContext->text, QStringLiteral("After, as the ward remembers it."));
    // A reset or a new layout would make the list drop or recompute more than the one row.
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(layouts.count(), 0);
    ASSERT_EQ(changed.count(), 1);
    // The signal's first two arguments are the corners of the changed range; both at row 1 means
    // that the open row alone is announced.
    EXPECT_EQ(changed.first().at(0).toModelIndex().row(), 1);
    EXPECT_EQ(changed.first().at(1).toModelIndex().row(), 1);
}

} // namespace
