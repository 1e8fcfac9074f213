/*
 * Drives the research memo screen with synthetic clicks, keys and wheel turns, then compares what
 * the widgets show with what the store holds. Tests seed their memos first and then call open(),
 * which builds the view over the fixture's session and waits until it has loaded. Autosave runs on
 * a ManualTimer, so writing reaches the store when a test calls fire() or when it leaves the memo,
 * not after a delay. The test of refused saves builds its own window, because the alerts need a
 * parent that outlives the screen. The case chip is tested alone, without a session.
 */
#include "../PointerInput.h"
#include "InquiryFixture.h"

#include <design/AutosaveStatusLabel.h>
#include <design/BrevaneButton.h>
#include <design/BrevaneEmptyState.h>
#include <design/BrevaneText.h>
#include <design/RailEmptyState.h>
#include <memos/MemoCaseChip.h>
#include <memos/MemoEditor.h>
#include <memos/MemoTitleField.h>
#include <memos/ResearchMemosState.h>
#include <memos/ResearchMemosView.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

#include <gmock/gmock.h>

using namespace QuilletTest;

namespace {

// The view owns the state, and the state is handed the timer, so the raw timer pointer here is
// good only while the view lives.
class ResearchMemosViewTest : public testing::Test, public InquiryFixture
{
protected:
    // Call this after the test's memos are added and before touching view or timer, which are null
    // until then.
    void open()
    {
        // The local hides the member of the same name, hence this->timer below. The raw pointer
        // has to be taken before std::move empties the local.
        auto timer = std::make_unique<ManualTimer>();
        this->timer = timer.get();
        view = std::make_unique<ResearchMemosView>(
            std::make_unique<ResearchMemosState>(session(), std::nullopt, std::move(timer)));
        view->resize(1100, 800);
        view->state().loadData();
        view->show();
        // Loading does not finish inside loadData(), so the rail and the editor may be checked
        // only after this wait.
        settle(session());
    }

    // Rows count from 0 at the top of the rail, and the row must exist: an invalid index gives an
    // empty rectangle, and the click would miss.
    void clickRow(int row)
    {
        QListView *rail = view->rail();
        const QRect rect = rail->visualRect(rail->model()->index(row, 0));
        // visualRect() answers in viewport coordinates, so the click goes to the viewport and not
        // to the list view around it.
        QTest::mouseClick(rail->viewport(), Qt::LeftButton, {}, rect.center());
    }

    ManualTimer *timer = nullptr;
    std::unique_ptr<ResearchMemosView> view;
};

TEST_F(ResearchMemosViewTest, AnEmptyProjectOffersTheFirstMemoAndOpensItInTheEditor)
{
    open();
    EXPECT_EQ(view->detail()->currentWidget(), view->noMemosState());
    ASSERT_TRUE(view->railEmptyState()->actionButton());
    EXPECT_TRUE(view->railEmptyState()->isVisible());

    QTest::mouseClick(view->railEmptyState()->actionButton(), Qt::LeftButton);

    // The click alone must swap the detail pane from the empty state to the editor; nothing is
    // settled or fired in between.
    EXPECT_EQ(view->detail()->currentWidget(), view->editor());
    EXPECT_EQ(view->editor()->titleField()->text(), QStringLiteral("Untitled memo"));
    EXPECT_EQ(view->rail()->currentIndex().row(), 0);
    EXPECT_EQ(view->editor()->statusLabel()->text(), QStringLiteral("Saved"));
}

TEST_F(ResearchMemosViewTest, WritingThenClickingAnotherMemoStoresTheWritingUnderTheFirstMemo)
{
    const ResearchMemo second = addMemo(QStringLiteral("Second"), 1, QStringLiteral("Second body"));
    const ResearchMemo first = addMemo(QStringLiteral("First"), 2);
    open();
    MemoEditor *editor = view->editor();
    // The memo added with 2 comes before the one added with 1, so First is open at the start and
    // Second is row 1 of the rail.
    ASSERT_EQ(editor->titleField()->text(), QStringLiteral("First"));

    editor->bodyEditor()->setFocus();
    QTest::keyClicks(editor->bodyEditor(), QStringLiteral("Night staff improvise"));
    EXPECT_EQ(editor->statusLabel()->text(), QStringLiteral("Saving…"));
    // Seven characters are exactly "3 words", so whatever follows the count in the line is left
    // open.
    EXPECT_EQ(editor->metaLine()->text().left(7), QStringLiteral("3 words"));
    // The timer has not been fired, so the body can reach the store only through the switch
    // itself.
    clickRow(1);

    EXPECT_EQ(storedMemo(first.id).body, QStringLiteral("Night staff improvise"));
    EXPECT_EQ(editor->titleField()->text(), QStringLiteral("Second"));
    EXPECT_EQ(editor->bodyEditor()->toPlainText(), QStringLiteral("Second body"));
    EXPECT_EQ(editor->statusLabel()->text(), QStringLiteral("Saved"));
    // Showing a memo must not count as editing it: an unchanged time proves that the switch wrote
    // First and left Second alone.
    EXPECT_EQ(storedMemo(second.id).updatedAt, second.updatedAt);
}

TEST_F(ResearchMemosViewTest, ALongTitleWrapsWhole)
{
    const QString title = QStringLiteral("What the night shift keeps to itself when the rota breaks and nobody on "
                                         "the day team hears about it");
    addMemo(title, 1);
    open();
    MemoTitleField *field = view->editor()->titleField();
    // The second size is narrower and lower, so the same title has to be wrapped anew and the
    // height follow it.
    for (const QSize size : { QSize(1024, 700), QSize(640, 420) }) {
        view->resize(size);
        // The resize reaches the nested layouts through posted events; without this the old line
        // count and height would be measured.
        QCoreApplication::processEvents();
        // Every line of the title is shown: the field grows instead of cutting the title off.
        const int lines = field->document()->firstBlock().layout()->lineCount();
        // Guards the next check: with a single line, a field of fixed height would pass it too.
        EXPECT_GE(lines, 2) << size.width();
        EXPECT_GE(field->height(), lines * field->fontMetrics().lineSpacing()) << size.width();
        EXPECT_FALSE(view->rail()->horizontalScrollBar()->isVisible()) << size.width();
    }
    EXPECT_EQ(field->text(), title);

    // Return does not break the title; it moves on.
    field->setFocus();
    // In a plain text editor Return would insert a line break, and text() would then differ from
    // the stored title.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), title);
}

TEST_F(ResearchMemosViewTest, CaseChipsAreMadeAgainOnlyWhenTheCasesChange)
{
    addMemo(QStringLiteral("Cases"), 1);
    open();
    MemoEditor *editor = view->editor();
    // The one chip at the start belongs to the fixture's sample recording.
    ASSERT_EQ(editor->caseChips().size(), 1);
    // The list holds pointers, so comparing it later checks that the very same widgets are still
    // there, not just chips with equal contents.
    const QList<MemoCaseChip *> before = editor->caseChips();

    // A finding changes the project but not its cases, so a rebuild on every change would show up
    // here as new pointers.
    addFinding(QStringLiteral("Not a case"));
    EXPECT_EQ(editor->caseChips(), before);

    addRecording(QStringLiteral("Ward B"));
    ASSERT_EQ(editor->caseChips().size(), 2);
    EXPECT_EQ(editor->caseChips().last()->memoCase().displayName, QStringLiteral("Ward B"));
}

// A case chip names its recording on hover, after the whole case name when the chip had to cut it; both as written.
TEST(MemoCaseChipTest, ItsTooltipNamesTheRecordingAfterACaseNameItCutAsWritten)
{
    // The names carry tags and an ampersand so that a tooltip read as rich text would lose them
    // and fail the comparison.
    const MemoCase ward { QUuid::createUuid(),
                          QStringLiteral("P07 \u00b7 <b>night</b> assistant on the respiratory ward, second interview"),
                          QStringLiteral("<i>Ward</i> 7 & nights") };
    MemoCaseChip chip(ward, {});
    chip.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chip));
    for (const bool cut : { true, false }) {
        // At 160 pixels the long name does not fit and is cut; at the width the chip asks for it
        // is shown whole.
        chip.resize(cut ? 160 : chip.sizeHint().width(), chip.sizeHint().height());
        // A cut chip gives name, line break, recording; an uncut one gives the recording alone,
        // since the name can already be read.
        EXPECT_EQ(toolTipReadAt(&chip, chip.rect().center()),
                  cut ? ward.displayName + u'\n' + ward.subtitle : ward.subtitle)
            << cut;
    }
}

TEST_F(ResearchMemosViewTest, KindQuestionAndCasesReachTheStoredMemo)
{
    const ResearchQuestion question = addQuestion(QStringLiteral("How is trust built?"));
    const ResearchMemo memo = addMemo(QStringLiteral("Links"), 1);
    open();
    MemoEditor *editor = view->editor();
    ASSERT_EQ(editor->caseChips().size(), 1);
    EXPECT_FALSE(editor->noCasesText()->isVisible());
    EXPECT_FALSE(editor->openFindingButton()->isVisible());

    // Index 1 is the reflexive kind, as the stored memo shows at the end.
    editor->kindMenu()->setCurrentIndex(1);
    EXPECT_EQ(editor->guidanceText()->text(),
              QStringLiteral("Record how your position, assumptions, or encounter may shape the reading."));
    editor->questionMenu()->setCurrentIndex(1);
    EXPECT_TRUE(editor->focusLine()->isVisible());
    QTest::mouseClick(editor->caseChips().first(), Qt::LeftButton);
    EXPECT_TRUE(editor->caseChips().first()->isLinked());
    // One firing has to store all three edits together: kind, question and linked case.
    timer->fire();

    const ResearchMemo stored = storedMemo(memo.id);
    EXPECT_EQ(stored.kind, ResearchMemo::Kind::reflexive);
    EXPECT_EQ(stored.researchQuestionId, question.id);
    EXPECT_EQ(stored.caseIds, QList<QUuid> { sampleRecording });
}

TEST_F(ResearchMemosViewTest, TheWheelScrollsTheFormOverTheFindingMenuAndTurnsItOnlyOnceItHasFocus)
{
    const Finding first = addFinding(QStringLiteral("Night staff improvise"));
    addFinding(QStringLiteral("Families ring late"));
    // Built by hand instead of with addMemo(), because the link to the finding must be set before
    // the memo is stored.
    ResearchMemo memo = newMemo(QStringLiteral("Linked"), {}, at(1));
    memo.focusedFindingId = first.id;
    add(memo);
    const ApplicationStyle style;
    open();
    // The low window makes the form taller than its viewport. The ASSERT on the scroll bar's
    // maximum confirms it, as otherwise no wheel turn could scroll.
    view->resize(1100, 420);
    QCoreApplication::processEvents();
    QComboBox *menu = view->editor()->findingMenu();
    auto *form = view->editor()->findChild<QScrollArea *>();
    ASSERT_TRUE(form);
    ASSERT_GT(form->verticalScrollBar()->maximum(), 0);
    // Puts the focus somewhere other than the menu, which the first half of the test depends on.
    view->editor()->titleField()->setFocus();
    const int shown = menu->currentIndex();
    // The menu needs an entry below the current one, or a wheel turn that wrongly reached it would
    // change nothing and go unnoticed.
    ASSERT_LT(shown, menu->count() - 1);

    turnWheelDown(menu);
    EXPECT_EQ(menu->currentIndex(), shown);
    EXPECT_GT(form->verticalScrollBar()->value(), 0);
    // An idle timer means that no edit is waiting to be saved, so the stored link is not merely
    // unchanged for the moment.
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(storedMemo(memo.id).focusedFindingId, first.id);

    menu->setFocus();
    // The same turn as before, now with focus, moves the menu one entry down and becomes an edit
    // that autosave stores.
    turnWheelDown(menu);
    EXPECT_EQ(menu->currentIndex(), shown + 1);
    timer->fire();
    EXPECT_NE(storedMemo(memo.id).focusedFindingId, first.id);
}

TEST_F(ResearchMemosViewTest, ARefusedSaveIsShownOnceThoughLeavingTheScreenTriesItAgain)
{
    const ResearchMemo memo = addMemo(QStringLiteral("Refused"), 1, QStringLiteral("Stored"));
    // The project window the screen sits in, where its alerts go.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto timer = std::make_unique<ManualTimer>();
    ManualTimer *autosave = timer.get();
    // Adding the screen to the window's layout makes it a child of the window. Deleting it by hand
    // later is still sound, because a QObject leaves its parent when destroyed.
    auto *screen
        = new ResearchMemosView(std::make_unique<ResearchMemosState>(session(), std::nullopt, std::move(timer)));
    layout->addWidget(screen);
    window.resize(1100, 800);
    screen->state().loadData();
    window.show();
    settle(session());
    // Counts visible boxes only, since a dismissed alert may still exist as a child of the window.
    const auto shownAlerts = [&window] {
        QList<QMessageBox *> shown;
        for (QMessageBox *alert : window.findChildren<QMessageBox *>()) {
            if (alert->isVisible())
                shown.append(alert);
        }
        return shown;
    };

    // Comes after loading, so the memo is read normally and only the writes that follow are
    // refused.
    failMemoWrites();
    screen->editor()->bodyEditor()->setFocus();
    QTest::keyClicks(screen->editor()->bodyEditor(), QStringLiteral(" and more"));
    autosave->fire();
    ASSERT_EQ(shownAlerts().size(), 1);
    EXPECT_EQ(shownAlerts().first()->windowTitle(), QStringLiteral("Couldn't Save Research Memo"));
    // Dismissing the first alert makes the final check meaningful: any box visible after this is a
    // second report.
    shownAlerts().first()->button(QMessageBox::Ok)->click();

    // Leaving the screen tries the writing again (as it goes, and as it is replaced), refused the same way.
    screen->hide();
    // The window stays alive, so an alert raised by this last attempt would still be found under
    // it.
    delete screen;
    EXPECT_TRUE(shownAlerts().isEmpty());
    EXPECT_EQ(storedMemo(memo.id).body, QStringLiteral("Stored"));
}

TEST_F(ResearchMemosViewTest, DeletingAsksFirstWithCancelAsTheDefault)
{
    const ResearchMemo memo = addMemo(QStringLiteral("Doomed"), 1);
    open();

    QTest::mouseClick(view->editor()->deleteButton(), Qt::LeftButton);
    // The click returns while the question is still open, so the test can look at the dialog and
    // answer it.
    QMessageBox *confirmation = view->deleteConfirmation();
    ASSERT_TRUE(confirmation);
    EXPECT_EQ(confirmation->informativeText(), ResearchMemosState::deleteConfirmationMessage(memo));
    EXPECT_EQ(confirmation->defaultButton(), confirmation->button(QMessageBox::Cancel));
    // Answering with the default button shows that a bare Return keeps the memo.
    confirmation->defaultButton()->click();
    EXPECT_EQ(store().fetchAllResearchMemos().size(), 1);

    QTest::mouseClick(view->editor()->deleteButton(), Qt::LeftButton);
    // Fetched again, because the second request need not reuse the dialog that was cancelled.
    confirmation = view->deleteConfirmation();
    ASSERT_TRUE(confirmation);
    // Finds the button by its role, so the test does not depend on its wording.
    for (QAbstractButton *button : confirmation->buttons()) {
        if (confirmation->buttonRole(button) == QMessageBox::DestructiveRole)
            button->click();
    }
    EXPECT_TRUE(store().fetchAllResearchMemos().isEmpty());
    EXPECT_EQ(view->detail()->currentWidget(), view->noMemosState());
}

} // namespace
