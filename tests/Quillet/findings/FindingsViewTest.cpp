// The findings screen and its sheets with real widgets over a real package, reached as the window reaches them.
#include "../ModelChecks.h"
#include "FindingsFixture.h"

#include <design/BrevaneButton.h>
#include <design/BrevaneEmptyState.h>
#include <design/BrevaneFocusRing.h>
#include <findings/EvidenceCardList.h>
#include <findings/EvidenceDecisionPanel.h>
#include <findings/EvidencePickerSheet.h>
#include <findings/FindingDetailView.h>
#include <findings/FindingFormSheet.h>
#include <findings/FindingsView.h>
#include <findings/FindingsWorkspaceState.h>
#include <findings/SegmentedControl.h>
#include <shell/ProjectViewState.h>
#include <shell/ScreenRouter.h>

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextDocument>

namespace {

// Drives the findings screen with mouse and key events, then checks both what the widgets show and
// what the store holds. The tests seed findings first, then build the window state and a router
// over it, and reach the screen by changing the window's selection. The session is settled before
// rows are counted or clicked, so that reads under way have landed. Two tests at the end need
// finer control over the picker: they build the sheet directly and take its attach callback
// themselves.
class FindingsViewTest : public FindingsFixture
{
protected:
    // Changing the selection makes the router put up the screen at once, so it can be cast
    // straight away. The result is null when another screen is current, hence the ASSERT_NE in the
    // tests that use it.
    FindingsView *openFindings(ProjectViewState &window, ScreenRouter &router)
    {
        window.setSelection(ProjectSidebarItem::findings());
        auto *view = qobject_cast<FindingsView *>(router.currentScreen());
        if (view)
            QuilletTest::checkModelsUnder(view);
        // Shown before settling, because the clicks that follow are aimed at laid-out, visible
        // widgets.
        router.show();
        QuilletTest::settle(session());
        return view;
    }

    // The picker of the finding shown, opened from its Add Evidence button; null when either is missing.
    EvidencePickerSheet *openPicker(ProjectViewState &window, ScreenRouter &router)
    {
        FindingsView *view = openFindings(window, router);
        if (!view)
            return nullptr;
        // The session is not settled after this click, so the caller gets the picker while its
        // options are still being read. Callers that need the rows settle first.
        QTest::mouseClick(view->detail()->addEvidenceButton(), Qt::LeftButton);
        return qobject_cast<EvidencePickerSheet *>(view->presentedSheet());
    }
};

// Older is handed over although Latest would be the default selection, so the first half fails if
// the request is ignored.
TEST_F(FindingsViewTest, aHandedOverFindingOpensSelectedAndANewFindingIsWrittenFromTheRail)
{
    const Finding older = addFinding(QStringLiteral("Older"), 30);
    addFinding(QStringLiteral("Latest"), 5);
    ProjectViewState window(*state, session());
    ScreenRouter router(window);
    window.openFinding(older.id);
    FindingsView *view = qobject_cast<FindingsView *>(router.currentScreen());
    router.show();
    QuilletTest::settle(session());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->state().selectedFindingId(), older.id);
    EXPECT_EQ(window.pendingFindingId(), std::nullopt) << "the hand-off serves one visit";
    EXPECT_EQ(view->currentDetail(), view->detail());
    EXPECT_EQ(view->detail()->titleField()->text(), QStringLiteral("Older"));

    QTest::mouseClick(view->newFindingButton(), Qt::LeftButton);
    auto *sheet = qobject_cast<FindingFormSheet *>(view->presentedSheet());
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->createButton()->isEnabled());
    // Three spaces are text in the field but no title, so the button has to judge the trimmed
    // value.
    QTest::keyClicks(sheet->titleField(), QStringLiteral("   "));
    EXPECT_FALSE(sheet->createButton()->isEnabled()) << "a blank title cannot be created";
    // setText replaces the spaces typed above. The padding here and the newlines around the claim
    // must be gone from the stored finding.
    sheet->titleField()->setText(QStringLiteral("  Export is hidden  "));
    sheet->claimEditor()->setPlainText(QStringLiteral("\nUsers cannot find export.\n\n"));
    QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
    QCoreApplication::processEvents();

    // The created finding comes first because seeded ones are dated at least an hour back: Latest,
    // five minutes ago, is 5 * 60 + 3600 = 3900 seconds old.
    const Finding created = store().fetchAllFindings().first();
    EXPECT_EQ(created.title, QStringLiteral("Export is hidden"));
    EXPECT_EQ(created.claim, QStringLiteral("Users cannot find export."));
    EXPECT_EQ(created.status, Finding::Status::developing);
    EXPECT_EQ(view->state().selectedFindingId(), created.id);
    EXPECT_EQ(view->findingList()->currentIndex().row(), 0);
    EXPECT_EQ(view->presentedSheet(), nullptr);
}

// One title field serves whichever finding is selected, so a late save could put the typed text
// under the wrong finding. The click on the second row has to store the draft under the first
// before the field is refilled.
TEST_F(FindingsViewTest, typingAndClickingAnotherFindingStoresTheTypingUnderTheFirst)
{
    const Finding first = addFinding(QStringLiteral("First"), 5);
    addFinding(QStringLiteral("Second"), 30);
    ProjectViewState window(*state, session());
    ScreenRouter router(window);
    FindingsView *view = openFindings(window, router);
    ASSERT_NE(view, nullptr);
    QLineEdit *title = view->detail()->titleField();
    title->selectAll();
    QTest::keyClicks(title, QStringLiteral("First, typed"));
    // Still waiting to be saved at this point, so the click below is what gets it stored.
    EXPECT_EQ(view->state().editor().saveStatus(), AutosaveStatus::saving);

    // Row 1 is Second: the rail puts the latest finding on top, and Second is dated 25 minutes
    // before First.
    const QModelIndex second = view->findingList()->model()->index(1, 0);
    QTest::mouseClick(view->findingList()->viewport(), Qt::LeftButton, {},
                      view->findingList()->visualRect(second).center());
    EXPECT_EQ(title->text(), QStringLiteral("Second"));
    bool stored = false;
    // Id and title must match on the same record, so the typed title landing on Second would not
    // pass.
    for (const Finding &finding : store().fetchAllFindings())
        stored |= finding.id == first.id && finding.title == QStringLiteral("First, typed");
    EXPECT_TRUE(stored);
}

// Makes two drafts fail in turn, one for each finding, and checks that neither failure holds the
// selection back and that they do not stack up alerts.
TEST_F(FindingsViewTest, aStoreThatKeepsRefusingShowsOneAlertAndTheRailStillMoves)
{
    const Finding first = addFinding(QStringLiteral("First"), 5);
    const Finding second = addFinding(QStringLiteral("Second"), 30);
    ProjectViewState window(*state, session());
    ScreenRouter router(window);
    FindingsView *view = openFindings(window, router);
    ASSERT_NE(view, nullptr);
    QLineEdit *title = view->detail()->titleField();
    // Refused from here on, after the findings are seeded and the screen has loaded.
    refuseWritesTo("finding");

    // Looks the row up afresh for each click, so the position matches the rail as it stands then.
    const auto clickRow = [&](int row) {
        const QModelIndex index = view->findingList()->model()->index(row, 0);
        QTest::mouseClick(view->findingList()->viewport(), Qt::LeftButton, {},
                          view->findingList()->visualRect(index).center());
    };
    // Puts the cursor at the end without selecting, so the keys extend the title to "First typed"
    // instead of replacing it.
    title->end(false);
    QTest::keyClicks(title, QStringLiteral(" typed"));
    clickRow(1);
    EXPECT_EQ(view->state().selectedFindingId(), second.id);
    EXPECT_EQ(title->text(), QStringLiteral("Second"));
    title->end(false);
    QTest::keyClicks(title, QStringLiteral(" typed too"));
    clickRow(0);
    EXPECT_EQ(view->state().selectedFindingId(), first.id);
    EXPECT_EQ(title->text(), QStringLiteral("First typed")) << "the refused draft comes back with its finding";

    // Each visible message box among the top-level windows adds one. Two refused drafts must still
    // give a total of 1.
    int alerts = 0;
    for (QWidget *shown : QApplication::topLevelWidgets())
        alerts += qobject_cast<QMessageBox *>(shown) && shown->isVisible();
    EXPECT_EQ(alerts, 1);
    ASSERT_NE(view->presentedAlert(), nullptr);
    EXPECT_THAT(view->presentedAlert()->informativeText().toStdString(), testing::HasSubstr("disk is full"));
    // Lifted before the screen and the window state are destroyed at the end of the scope, so a
    // draft stored on the way out is not refused.
    allowWritesTo("finding");
}

TEST_F(FindingsViewTest, leavingTheScreenStoresWhatWasJustTyped)
{
    const Finding finding = addFinding(QStringLiteral("Kept"));
    ProjectViewState window(*state, session());
    ScreenRouter router(window);
    FindingsView *view = openFindings(window, router);
    ASSERT_NE(view, nullptr);
    // The text has to go after the seeded claim, "Claim of Kept", to give the sentence expected
    // below.
    view->detail()->claimEditor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(view->detail()->claimEditor(), QStringLiteral(" and more"));
    // Choosing another screen takes this one away. Nothing is settled or waited for afterwards, so
    // the claim must be in the store by the time this call returns.
    window.setSelection(ProjectSidebarItem::codebook());
    EXPECT_EQ(store().fetchAllFindings().first().claim, QStringLiteral("Claim of Kept and more"));
    Q_UNUSED(finding);
}

TEST_F(FindingsViewTest, cardActionsOpenTheTranscriptAndRemoveTheLink)
{
    const Finding finding = addFinding(QStringLiteral("Export friction"));
    const QList<CodeAssignment> coded = acceptedSampleCoding();
    addLink(finding.id, coded[0].id);
    addLink(finding.id, coded[1].id);
    ProjectViewState window(*state, session());
    ScreenRouter router(window);
    // The clicks below go to positions in the list's viewport, so the screen needs room for both
    // cards and their actions.
    router.resize(1180, 760);
    FindingsView *view = openFindings(window, router);
    ASSERT_NE(view, nullptr);
    EvidenceCardList *cards = view->detail()->cardList();
    ASSERT_EQ(cards->model()->rowCount(), 2);

    // Removes the second card, not the first, so that a mix-up of rows shows in which link is
    // left.
    QTest::mouseClick(cards->viewport(), Qt::LeftButton, {},
                      cards->actionRect(1, EvidenceCardList::Action::remove).center());
    const QList<FindingEvidence> left = store().fetchEvidence(finding.id);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.first().assignmentId, coded[0].id);
    EXPECT_EQ(cards->model()->rowCount(), 1);

    // Comes last because opening an excerpt moves the window to its recording; the cards are not
    // used again after it.
    QTest::mouseClick(cards->viewport(), Qt::LeftButton, {},
                      cards->actionRect(0, EvidenceCardList::Action::open).center());
    EXPECT_EQ(window.selection(), ProjectSidebarItem::recording(sampleRecordingId));
}

// At 1024 pixels the window leaves the detail page about 450 pixels beside the sidebar and the rail: the page
// wraps to that width instead of being cut off at its right edge.
TEST_F(FindingsViewTest, theDetailPageFitsBesideTheRailOnASmallScreen)
{
    const Finding finding = addFinding(QStringLiteral("Export friction"));
    // All four accepted codings are linked, so the width is measured with cards on the page.
    for (const CodeAssignment &coded : acceptedSampleCoding())
        addLink(finding.id, coded.id);
    ProjectViewState window(*state, session());
    ScreenRouter router(window);
    // The router stands alone here, without the sidebar, so the sidebar's 265 pixels are taken
    // off: 1024 - 265 = 759.
    router.resize(1024 - 265, 640);
    FindingsView *view = openFindings(window, router);
    ASSERT_NE(view, nullptr);
    FindingDetailView *detail = view->detail();
    ASSERT_NE(detail->widget(), nullptr);
    // A page whose minimum width exceeds the viewport cannot be shown whole. The viewport is
    // measured because a scroll bar may take part of the view's own width.
    EXPECT_LE(detail->widget()->minimumSizeHint().width(), detail->viewport()->width());
}

TEST_F(FindingsViewTest, thePickerOpensAtOnceAndShowsItsOptionsWhenRead)
{
    addFinding(QStringLiteral("Export friction"));
    ProjectViewState window(*state, session());
    ScreenRouter router(window);
    EvidencePickerSheet *picker = openPicker(window, router);
    ASSERT_NE(picker, nullptr);
    auto *view = qobject_cast<FindingsView *>(router.currentScreen());
    QuilletTest::checkModelsUnder(picker);
    // The click that opened the picker started the read and nothing has settled since, so the
    // waiting state can be seen here.
    EXPECT_TRUE(picker->state().isWaitingForOptions());
    EXPECT_FALSE(picker->emptyState()->isVisible()) << "no \"No Matching Material\" while the options are read";

    QuilletTest::settle(session());
    // Four accepted codings are offered; the sample's rejected one is left out.
    EXPECT_EQ(picker->optionList()->model()->rowCount(), 4);
    EXPECT_FALSE(picker->emptyState()->isVisible());
    QTest::mouseClick(picker->cancelButton(), Qt::LeftButton);
    // Asked of the screen's state, not of the picker, which has been closed by now.
    EXPECT_FALSE(view->state().isPresentingEvidencePicker());
    EXPECT_TRUE(view->state().evidenceOptions().isEmpty()) << "the options go with the sheet";
}

// The picker is opened to look for an excerpt: the keyboard starts in the search field, not on the case lens, so the
// first letters typed narrow the list.
TEST_F(FindingsViewTest, thePickerOpensWithTheKeyboardInTheSearchField)
{
    addFinding(QStringLiteral("Export friction"));
    ProjectViewState window(*state, session());
    ScreenRouter router(window);
    EvidencePickerSheet *picker = openPicker(window, router);
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->brief()->lensControl()->isVisibleTo(picker)) << "the lens is there to take the keyboard";
    // Window activation arrives asynchronously, and the application has no focus widget to compare
    // until the picker is the active window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == picker; }));
    EXPECT_EQ(QApplication::focusWidget(), picker->searchField());
    EXPECT_TRUE(BrevaneFocusRing::shows(picker->searchField()));

    // Typed at the window, as a researcher types: the keys go wherever the keyboard is.
    for (const char letter : QByteArrayLiteral("usability"))
        QTest::keyClick(picker->windowHandle(), letter);
    QuilletTest::settle(session());
    EXPECT_EQ(picker->searchField()->text(), QStringLiteral("usability"));
    EXPECT_EQ(picker->state().searchText(), QStringLiteral("usability"));
    ASSERT_EQ(picker->optionList()->model()->rowCount(), 1);
    EXPECT_EQ(picker->state().shownOption(0).codeName, QStringLiteral("Usability Issue"));
}

// An excerpt is the interviewee's words: its row's tooltip shows it as said, even where it looks like markup.
TEST(EvidencePickerSheetTest, AnOptionsTooltipShowsTheExcerptAsWritten)
{
    EvidenceOption option;
    option.assignmentId = QUuid::createUuid();
    option.text = QStringLiteral("<b>never</b> on nights & weekends");
    option.codeName = QStringLiteral("Rota");
    option.recordingName = QStringLiteral("Ward <i>A</i>");
    option.recordingID = QUuid::createUuid();
    // The callback is left empty because nothing is attached here.
    EvidencePickerSheet sheet(QList<EvidenceOption> { option }, EvidenceSelectionContext {}, {});
    const QModelIndex row = sheet.optionList()->model()->index(0, 0);
    // Reading the tooltip as HTML gives what a rich-text tooltip would display. Unescaped,
    // "<b>never</b>" would come back as "never" and the last check would fail; escaped, the tags
    // come back as characters.
    QTextDocument read;
    read.setHtml(row.data(Qt::ToolTipRole).toString());
    EXPECT_EQ(read.toPlainText(), row.data(Qt::DisplayRole).toString());
    EXPECT_TRUE(read.toPlainText().contains(option.text));
}

TEST_F(FindingsViewTest, thePickerDisablesAttachWhileTheSelectionIsHidden)
{
    const Finding finding = addFinding(QStringLiteral("Export friction"));
    // Works on the workspace state without a screen, so the test owns both the sheet and the
    // callback that attaches.
    FindingsWorkspaceState workspace(session(), std::nullopt, {});
    workspace.loadData();
    QuilletTest::settle(session());
    // Presenting the picker is what starts the read of the options; they must have landed before
    // they are handed to the sheet's constructor.
    workspace.setPresentingEvidencePicker(true);
    QuilletTest::settle(session());
    // The callback refers to the workspace, which is declared first and so outlives the sheet.
    EvidencePickerSheet sheet(workspace.evidenceOptions(), workspace.evidenceSelectionContext(),
                              [&](const EvidenceOption &option, FindingEvidence::Role role, const QString &note) {
                                  workspace.addEvidence(option, role, note);
                              });
    sheet.show();
    QListView *list = sheet.optionList();
    ASSERT_EQ(list->model()->rowCount(), 4);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    EXPECT_TRUE(sheet.attachButton()->isEnabled());
    // Noted before the search hides the row, to prove at the end that the same option was
    // attached.
    const QString chosen = sheet.state().selectedOption()->codeName;

    // Matches no option, so the chosen row leaves the list. Attach must be off, or it would link
    // an excerpt the user cannot see.
    QTest::keyClicks(sheet.searchField(), QStringLiteral("no such words"));
    EXPECT_FALSE(sheet.attachButton()->isEnabled());
    EXPECT_EQ(sheet.emptyState()->isVisible(), true);
    sheet.searchField()->clear();
    // Clearing the search brings the selection back by itself: no row is clicked again before
    // attaching.
    EXPECT_TRUE(sheet.attachButton()->isEnabled());
    EXPECT_EQ(list->currentIndex().row(), 0);

    QTest::mouseClick(sheet.attachButton(), Qt::LeftButton);
    QuilletTest::settle(session());
    ASSERT_EQ(store().fetchEvidence(finding.id).size(), 1);
    EXPECT_EQ(workspace.attachedEvidence().first().codeName, chosen);
}

// Attaching writes a link and closes the sheet, so the gestures that merely activate a row must
// stop at selecting it.
TEST_F(FindingsViewTest, activatingAPickerRowOnlySelectsItAndOnlyAttachAttaches)
{
    // The two options share code and recording name; the assignment id is what tells them apart in
    // the checks.
    QList<EvidenceOption> options;
    for (const QString &text : { QStringLiteral("First line"), QStringLiteral("Second line") })
        options.append({ QUuid::createUuid(), text, QStringLiteral("Export"), QStringLiteral("Ward"), std::nullopt,
                         QStringLiteral("0:27"), QUuid::createUuid(), std::nullopt });
    // Collects what the sheet hands over. As long as it is empty, none of the gestures has
    // attached anything.
    QList<QUuid> attached;
    EvidencePickerSheet sheet(options, EvidenceSelectionContext { QStringLiteral("Claim"), {}, 1, 0, 0 },
                              [&](const EvidenceOption &option, FindingEvidence::Role, const QString &) {
                                  attached.append(option.assignmentId);
                              });
    sheet.show();
    QListView *list = sheet.optionList();
    ASSERT_EQ(list->model()->rowCount(), 2);

    // A double-click, Return on a row, a desktop that activates on one click, and Return in the search field.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
    // The gestures go to rows 1, 0 and 1 in turn, so each check needs a real change of selection
    // and cannot pass on the one before.
    EXPECT_EQ(sheet.state().selectedID(), options[1].assignmentId);
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(sheet.state().selectedID(), options[0].assignmentId);
    emit list->activated(list->model()->index(1, 0));
    EXPECT_EQ(sheet.state().selectedID(), options[1].assignmentId);
    // Return in a dialog's field normally presses its default button, and Attach has a selection
    // to work with here.
    QTest::keyClick(sheet.searchField(), Qt::Key_Return);
    EXPECT_TRUE(attached.isEmpty());
    EXPECT_TRUE(sheet.isVisible());

    QTest::mouseClick(sheet.attachButton(), Qt::LeftButton);
    EXPECT_EQ(attached, QList<QUuid> { options[1].assignmentId });
    // Attach both hands over the option, exactly once, and accepts the dialog.
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

} // namespace
