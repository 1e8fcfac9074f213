/*
 * Checks the exports screen from the outside: what its tabs show, how exports are written, and who
 * tells the researcher how they ended. The tests fill a project through the fixture, open a bare
 * ExportsView or a whole ProjectView around it, and then look at widgets, written files and the
 * clipboard. Reading the project and writing an export run as jobs, so settle() stands between an
 * action and its result, while checks of an unfinished state come before it. A location chooser
 * set on the ExportWriter plays the save panel and has to be in place before an export asks for
 * its path.
 */
#include "ReportsTestSupport.h"

#include "../HeldStore.h"
#include "../ModelChecks.h"

#include <app/JobRunner.h>
#include <design/BrevaneButton.h>
#include <design/BrevaneText.h>
#include <reports/ExportProgressBar.h>
#include <reports/ExportWriter.h>
#include <reports/ExportsView.h>
#include <reports/MethodologyReportState.h>
#include <reports/MethodologyReportView.h>
#include <reports/TranscriptExportList.h>
#include <shell/ProjectLifecycle.h>
#include <shell/ProjectView.h>
#include <shell/ProjectViewState.h>
#include <shell/ScreenRouter.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTextBrowser>

#include <semaphore>

#include <gmock/gmock.h>

namespace {

class ExportsViewTest : public testing::Test, public QuilletTest::ReportsFixture
{
protected:
    // Matches the whole label. isVisibleTo() leaves out buttons on a page that is hidden within
    // the widget, so the counts in the tests hold for the open tab alone.
    QList<BrevaneButton *> buttons(QWidget *within, const QString &text) const
    {
        QList<BrevaneButton *> found;
        for (BrevaneButton *button : within->findChildren<BrevaneButton *>()) {
            if (button->text() == text && button->isVisibleTo(within)) {
                found << button;
            }
        }
        return found;
    }

    // Compares the whole text, so "CODE" is not found in a label reading "CODES"; the first test
    // needs that to tell the singular from the plural.
    bool showsText(QWidget *within, const QString &text) const
    {
        for (BrevaneText *label : within->findChildren<BrevaneText *>()) {
            if (label->text() == text && label->isVisibleTo(within)) {
                return true;
            }
        }
        return false;
    }

    // Shows the Exports screen in `window`.
    ExportsView *showExports(ProjectView &window)
    {
        // settle() lets the screen finish its first read before it is handed out. The result is
        // null when the router shows some other screen, so callers assert on it, and they fetch it
        // again after the selection has moved away.
        window.resize(1200, 800);
        window.show();
        window.state().setSelection(ProjectSidebarItem::exports());
        settle();
        return qobject_cast<ExportsView *>(window.router()->currentScreen());
    }
};

// Takes one view from an empty project through its first coded line and on to the transcript and
// package tabs, without building it anew.
TEST_F(ExportsViewTest, CardsFollowTheProjectAndTheTabs)
{
    ExportsView view(session());
    view.resize(1000, 700);
    view.show();
    settle();
    ASSERT_EQ(view.sectionBar()->count(), 6);
    EXPECT_EQ(view.sectionBar()->tabText(view.sectionBar()->currentIndex()), QStringLiteral("Matrices"));
    const QList<BrevaneButton *> csv = buttons(&view, QStringLiteral("Export CSV"));
    ASSERT_EQ(csv.size(), 2);
    EXPECT_FALSE(csv[0]->isEnabled());
    EXPECT_EQ(csv[0]->toolTip(), QStringLiteral("Add codes and code some segments before exporting."));
    // The caption follows the count: plural for no codes here, "CODE" once a single one has been
    // added below.
    EXPECT_TRUE(showsText(&view, QStringLiteral("CODES")));
    EXPECT_EQ(view.findChildren<QCheckBox *>().size(), 2);

    // Coding in another screen reaches this one without a reload by hand.
    const Recording interview = addRecording(QStringLiteral("Interview"));
    const QList<Segment> lines = addLines(interview, { { QStringLiteral("Ana"), QStringLiteral("Hello there") } });
    code(lines[0], addCode(QStringLiteral("Trust")));
    settle();
    // The buttons are looked up again instead of taken from csv, so the check holds whether the
    // cards were updated or rebuilt.
    EXPECT_TRUE(buttons(&view, QStringLiteral("Export CSV"))[0]->isEnabled());
    EXPECT_EQ(buttons(&view, QStringLiteral("Export CSV"))[0]->toolTip(),
              QStringLiteral("Save this export to a file."));
    EXPECT_TRUE(showsText(&view, QStringLiteral("CODE")));

    view.sectionBar()->setCurrentIndex(0);
    QApplication::processEvents();
    EXPECT_EQ(view.state().selectedSection(), ExportsState::ReportSection::transcripts);
    // Passes when the check boxes are gone as well as when the first is merely hidden. The test
    // for an empty list has to come first, because it guards the [0].
    EXPECT_TRUE(view.findChildren<QCheckBox *>().isEmpty() || !view.findChildren<QCheckBox *>()[0]->isVisibleTo(&view));
    auto *transcripts = view.findChild<TranscriptExportList *>();
    ASSERT_NE(transcripts, nullptr);
    EXPECT_EQ(transcripts->model()->rowCount(), 1);
    EXPECT_EQ(transcripts->model()->index(0, 0).data().toString(), QStringLiteral("Interview"));

    view.sectionBar()->setCurrentIndex(5);
    QApplication::processEvents();
    const QList<BrevaneButton *> package = buttons(&view, QStringLiteral("Export Full Package"));
    ASSERT_EQ(package.size(), 1);
    EXPECT_TRUE(package[0]->isEnabled());

    // While the package is written, the button waits for it; the strip below tells where it went.
    chooseFor(view.state().writer(), QStringLiteral("package.zip"));
    QTest::mouseClick(package[0], Qt::LeftButton);
    // Checked before settle(), while the end of the export has not been delivered; afterwards the
    // button is enabled again and the waiting state could not be seen.
    EXPECT_FALSE(package[0]->isEnabled());
    EXPECT_EQ(package[0]->toolTip(), QStringLiteral("Another export is being written."));
    settle();
    EXPECT_TRUE(package[0]->isEnabled());
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("package.zip"))));
    EXPECT_EQ(view.progressBar()->statusText(), QStringLiteral("Saved “package.zip”."));
}

// While the project is read (seconds in a large study) no tab tells of an empty project: the previews are blank and
// a disabled button says the project is being read. Once it is read, the empty project is told in the screen's words.
TEST_F(ExportsViewTest, NoTabClaimsTheProjectIsEmptyBeforeItIsRead)
{
    const QString noRecordings = QStringLiteral("No recordings in this project yet.");
    // The length of readPreviews also serves as the number of export buttons expected while the
    // project is read, so Transcripts, with an empty list, is expected to have none.
    struct Tab
    {
        ExportsState::ReportSection section;
        QString hint; // the disabled buttons' tooltip once read
        QStringList readPreviews; // the start of each preview once read
    };
    const QList<Tab> tabs {
        { ExportsState::ReportSection::transcripts, {}, {} },
        { ExportsState::ReportSection::codebook,
          ExportsState::codedWorkHint(),
          { QStringLiteral("Code,"), QStringLiteral("Code,") } },
        { ExportsState::ReportSection::matrices,
          ExportsState::codedWorkHint(),
          { QStringLiteral("Code,"), QStringLiteral("Code,"), QStringLiteral("4 sheets: ") } },
        { ExportsState::ReportSection::quotations,
          ExportsState::codedWorkHint(),
          { QStringLiteral("No accepted coded quotes in the current scope.") } },
        { ExportsState::ReportSection::fullPackage,
          ExportsState::packageHint(),
          { QStringLiteral("Everything: 0 recording transcripts, 0 codes, 0 accepted coded quotes") } },
    };
    // Goes by the accessible name, so other text edits in the view are not taken for previews, and
    // by visibility, so only the open tab's previews are returned.
    const auto previews = [](QWidget *view) {
        QStringList texts;
        for (QTextEdit *preview : view->findChildren<QTextEdit *>()) {
            if (preview->accessibleName() == QStringLiteral("Preview") && preview->isVisibleTo(view))
                texts << preview->toPlainText();
        }
        return texts;
    };
    // Goes by the start of the accessible name and not by the label, so one search finds the
    // buttons of cards with different labels.
    const auto cardButtons = [](QWidget *view) {
        QList<BrevaneButton *> found;
        for (BrevaneButton *button : view->findChildren<BrevaneButton *>()) {
            if (button->accessibleName().startsWith(QStringLiteral("Export ")) && button->isVisibleTo(view))
                found << button;
        }
        return found;
    };

    // An optional, so that the hold can end in the middle of the test. It is taken before the view
    // is made; otherwise the read could finish before the first check.
    std::optional<QuilletTest::HeldStore> held;
    held.emplace(*store().dbQueue());
    ExportsView view(session());
    view.resize(1000, 700);
    view.show();
    // Only events are processed while the store is held: settle() would wait for a read that
    // cannot finish.
    QApplication::processEvents();
    for (const Tab &tab : tabs) {
        SCOPED_TRACE(ExportsState::title(tab.section).toStdString() + ", while read");
        // The index comes from the section's place in sections(), so the tab bar has to list its
        // tabs in that same order.
        view.sectionBar()->setCurrentIndex(int(ExportsState::sections().indexOf(tab.section)));
        QApplication::processEvents();
        EXPECT_FALSE(showsText(&view, noRecordings));
        for (const QString &preview : previews(&view))
            EXPECT_EQ(preview.toStdString(), "");
        EXPECT_EQ(cardButtons(&view).size(), tab.readPreviews.size());
        for (BrevaneButton *button : cardButtons(&view)) {
            EXPECT_FALSE(button->isEnabled());
            EXPECT_EQ(button->toolTip().toStdString(), "The project is still being read.");
        }
    }

    // The hold has to end before settle(), which waits for the read it was blocking.
    held.reset();
    settle();
    for (const Tab &tab : tabs) {
        SCOPED_TRACE(ExportsState::title(tab.section).toStdString() + ", once read");
        view.sectionBar()->setCurrentIndex(int(ExportsState::sections().indexOf(tab.section)));
        QApplication::processEvents();
        // Only Transcripts speaks of missing recordings; for the other tabs the right side is
        // false, so the sentence must not show there either.
        EXPECT_EQ(showsText(&view, noRecordings), tab.section == ExportsState::ReportSection::transcripts);
        const QStringList shown = previews(&view);
        // An assertion, because the loop below uses positions in shown to index readPreviews. The
        // two are compared pairwise, so the expected texts must stand in the order findChildren()
        // returns the boxes.
        ASSERT_EQ(shown.size(), tab.readPreviews.size());
        for (qsizetype index = 0; index < shown.size(); ++index)
            EXPECT_TRUE(shown[index].startsWith(tab.readPreviews[index])) << shown[index].toStdString();
        for (BrevaneButton *button : cardButtons(&view)) {
            EXPECT_FALSE(button->isEnabled());
            EXPECT_EQ(button->toolTip().toStdString(), tab.hint.toStdString());
        }
    }
}

// The rows are painted: a click on a row's button, or Return on the current row, opens the formats menu for that
// row, and new rows keep the current one.
TEST_F(ExportsViewTest, TheTranscriptListSavesTheRowItsButtonOrTheKeyboardOpens)
{
    addLines(addRecording(QStringLiteral("First")), { { QStringLiteral("Ana"), QStringLiteral("Hello from one") } });
    addLines(addRecording(QStringLiteral("Second")), { { QStringLiteral("Bo"), QStringLiteral("Hello from two") } });
    ExportsView view(session());
    view.resize(1000, 700);
    view.show();
    view.state().setSelectedSection(ExportsState::ReportSection::transcripts);
    settle();
    auto *list = view.findChild<TranscriptExportList *>();
    ASSERT_NE(list, nullptr);
    QuilletTest::checkModel(list->model());
    ASSERT_EQ(list->model()->rowCount(), 2);
    const QModelIndex first = list->model()->index(0, 0);
    const QModelIndex second = list->model()->index(1, 0);
    EXPECT_EQ(second.data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("Save Second as"));
    // One menu serves both rows: it is fetched for the first, yet the same pointer is expected to
    // open for the second. Its actions therefore have to follow the row it was last opened for.
    QMenu *menu = list->saveMenu(first);
    // Reads the menu's actions at the time of the call and gives null for an unknown label, hence
    // the assertion before the first action is triggered.
    const auto action = [menu](const QString &label) {
        const QList<QAction *> actions = menu->actions();
        const auto found = std::find_if(actions.cbegin(), actions.cend(),
                                        [&](const QAction *candidate) { return candidate->text() == label; });
        return found == actions.cend() ? nullptr : *found;
    };
    ASSERT_NE(action(QStringLiteral("Word (.docx)")), nullptr);

    // The row's name makes it current; its button opens the menu, whose actions save that row.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(second).topLeft() + QPoint(4, 8));
    // That click landed 4 pixels in and 8 down from the row's corner, away from the save button,
    // so it may select the row but not open the menu.
    EXPECT_EQ(list->currentIndex(), second);
    EXPECT_FALSE(menu->isVisible());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->saveButtonRect(second).center());
    ASSERT_TRUE(menu->isVisible());
    // Set before the action is triggered, since the chooser answers as soon as it is asked.
    chooseFor(view.state().writer(), QStringLiteral("second.txt"));
    action(QStringLiteral("Plain Text (.txt)"))->trigger();
    // trigger() runs the action without closing the popup. Left open, it would let the later check
    // after Return pass even if the key did nothing.
    menu->hide();
    settle();
    EXPECT_THAT(read(folder.filePath(QStringLiteral("second.txt"))).toStdString(),
                testing::HasSubstr("Hello from two"));
    // chooseFor() joins the suggested name and the extension, so "Second" and "txt" are recorded
    // as "Second.txt".
    EXPECT_EQ(proposed.last(), QStringLiteral("Second.txt"));

    list->setFocus();
    // The clicks left the second row current, so the first is made current by hand; the text in
    // first.srt then proves that Return went by the current row.
    list->setCurrentIndex(first);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(menu->isVisible());
    chooseFor(view.state().writer(), QStringLiteral("first.srt"));
    action(QStringLiteral("SRT (.srt)"))->trigger();
    menu->hide();
    settle();
    EXPECT_THAT(read(folder.filePath(QStringLiteral("first.srt"))).toStdString(), testing::HasSubstr("Hello from one"));

    addRecording(QStringLiteral("Third"));
    settle();
    ASSERT_EQ(list->model()->rowCount(), 3);
    // Compared by name, so the check is about the recording that stays current and not just about
    // a row number.
    EXPECT_EQ(list->currentIndex().data().toString(), QStringLiteral("First"));
    EXPECT_GE(list->height(), 3 * list->visualRect(first).height());
}

// A preview holds what its eight lines can show of a very long first line (a matrix of many interviews), grows
// with the box, and a copy of all of it is the whole preview.
TEST_F(ExportsViewTest, APreviewHoldsWhatItsLinesShowAndCopiesAllOfIt)
{
    // The phrase has 28 characters with its last space; 200 of them make 5,600, or 5,599 once
    // trimmed. That alone takes the matrix preview past the 5,000 asserted below.
    const Recording interview = addRecording(QStringLiteral("Interview on the night ward ").repeated(200).trimmed());
    code(addLines(interview, { { QStringLiteral("Ana"), QStringLiteral("Hello there") } })[0],
         addCode(QStringLiteral("Trust")));
    ExportsView view(session());
    view.resize(700, 700);
    view.show();
    settle();
    const QString full = view.state().matrixByRecordingPreview();
    ASSERT_GT(full.size(), 5'000);
    QTextEdit *preview = nullptr;
    // The box is recognised by its content, which must be a beginning of the full preview. Empty
    // text is ruled out because every string starts with it, so a blank box would match too.
    for (QTextEdit *editor : view.findChildren<QTextEdit *>()) {
        if (editor->accessibleName() == QStringLiteral("Preview") && full.startsWith(editor->toPlainText())
            && !editor->toPlainText().isEmpty())
            preview = editor;
    }
    ASSERT_NE(preview, nullptr);
    // Taken from the box's own font, so the expected height of eight lines does not depend on
    // which font the platform supplies.
    const int lineHeight = QFontMetrics(preview->font()).lineSpacing();
    const qsizetype narrow = preview->toPlainText().size();
    EXPECT_LT(narrow, full.size());
    EXPECT_EQ(preview->height(), 8 * lineHeight);

    view.resize(1400, 700);
    QApplication::processEvents();
    // At twice the window width the same eight lines have room for more characters, so the held
    // text must grow while remaining a beginning of the whole.
    EXPECT_GT(preview->toPlainText().size(), narrow);
    EXPECT_TRUE(full.startsWith(preview->toPlainText()));
    EXPECT_EQ(preview->height(), 8 * lineHeight);

    preview->selectAll();
    preview->copy();
    // The box holds only part of the preview, yet copying with everything selected has to give the
    // full text and not just the part held.
    EXPECT_EQ(QApplication::clipboard()->text(), full);
    QTextCursor start = preview->textCursor();
    // The first call drops the selection and sets the anchor at 0; the second moves only the
    // cursor, so characters 0 to 3 are selected. Copying such a part must give those four
    // characters and not the whole preview.
    start.setPosition(0);
    start.setPosition(4, QTextCursor::KeepAnchor);
    preview->setTextCursor(start);
    preview->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), full.left(4));
}

// Covers a first generation, copying, and a second generation after the tab has been left and
// opened again.
TEST_F(ExportsViewTest, TheMethodologyTabGeneratesTheReportAndCopiesItsMarkdown)
{
    ExportsView view(session());
    view.resize(1000, 700);
    view.show();
    view.sectionBar()->setCurrentIndex(4);
    QApplication::processEvents();
    MethodologyReportView *report = view.methodologyView();
    ASSERT_NE(report, nullptr);
    // Checked before settle(), while the report is still being generated: the action bar appears
    // only with a finished report.
    EXPECT_FALSE(report->actionBar()->isVisibleTo(report));
    settle();
    ASSERT_EQ(report->state().phase(), MethodologyReportState::Phase::shown);
    EXPECT_TRUE(report->actionBar()->isVisibleTo(report));
    EXPECT_TRUE(report->reportText()->toPlainText().startsWith(QStringLiteral("Pilot\nMethodology Report")));

    QTest::mouseClick(report->copyButton(), Qt::LeftButton);
    // The clipboard gets the Markdown source and not the text on screen: "# Methodology Report:
    // Pilot" against the two plain lines "Pilot" and "Methodology Report".
    EXPECT_EQ(QApplication::clipboard()->text(), report->state().reportMarkdown());
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("# Methodology Report: Pilot\n")));

    // Shown again, the report is generated again from the project as it is now.
    addCode(QStringLiteral("Belonging"));
    // The tab has to be left and opened again, since showing it is what starts a generation.
    // methodologyView() is null while another tab is open, but the view lives on: the same pointer
    // comes back below.
    view.sectionBar()->setCurrentIndex(5);
    QApplication::processEvents();
    EXPECT_EQ(view.methodologyView(), nullptr);
    view.sectionBar()->setCurrentIndex(4);
    settle();
    ASSERT_EQ(view.methodologyView(), report);
    EXPECT_TRUE(report->isVisibleTo(&view));
    EXPECT_THAT(report->reportText()->toPlainText().toStdString(), testing::HasSubstr("Belonging"));
}

// Exports belong to the project window: one started on the exports screen is written and its end shown wherever the
// researcher goes next, also when its save panel is confirmed after the screen has gone.
TEST_F(ExportsViewTest, AnExportFinishesAndIsReportedAfterItsScreenIsLeft)
{
    const Recording interview = addRecording(QStringLiteral("Interview"));
    addLines(interview, { { QStringLiteral("Ana"), QStringLiteral("Hello there") } });
    ProjectView window(*state, std::make_unique<ProjectViewState>(*state, session()));
    ExportsView *screen = showExports(window);
    ASSERT_NE(screen, nullptr);
    // Used on after the screen has been left, which works because the writer belongs to the
    // project and not to the screen.
    ExportWriter &writer = screen->state().writer();
    // The exports screen has a progress strip of its own, which is also a descendant of the
    // window, so only a strip whose direct parent is the window counts.
    const auto windowStrip = [&] {
        for (ExportProgressBar *strip : window.findChildren<ExportProgressBar *>()) {
            if (strip->parentWidget() == &window)
                return strip;
        }
        // The cast gives both returns the same type, as a lambda without a declared return type
        // requires.
        return static_cast<ExportProgressBar *>(nullptr);
    };
    ASSERT_NE(windowStrip(), nullptr);

    // Written while the researcher moves on.
    chooseFor(writer, QStringLiteral("package.zip"));
    screen->state().exportFullPackage();
    // The screen is left before settle(), so the end of the export arrives while the codebook is
    // showing.
    window.state().setSelection(ProjectSidebarItem::codebook());
    settle();
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("package.zip"))));
    EXPECT_TRUE(windowStrip()->isVisibleTo(&window));
    EXPECT_EQ(windowStrip()->statusText(), QStringLiteral("Saved “package.zip”."));

    // The save panel answered after the screen has gone.
    window.state().setSelection(ProjectSidebarItem::exports());
    settle();
    screen = qobject_cast<ExportsView *>(window.router()->currentScreen());
    ASSERT_NE(screen, nullptr);
    std::function<void(const QString &)> confirmPanel;
    // Keeps the callback instead of answering, which leaves the panel open; calling it later plays
    // the researcher confirming.
    writer.setLocationChooser([&](const QString &, const QString &, auto onChosen) { confirmPanel = onChosen; });
    screen->state().exportTranscript(interview.id, ExportsState::ExportFormat::plainText);
    window.state().setSelection(ProjectSidebarItem::researchMemos());
    settle();
    ASSERT_TRUE(confirmPanel);
    confirmPanel(folder.filePath(QStringLiteral("late.txt")));
    settle();
    EXPECT_THAT(read(folder.filePath(QStringLiteral("late.txt"))).toStdString(), testing::HasSubstr("Hello there"));
    EXPECT_EQ(windowStrip()->statusText(), QStringLiteral("Saved “late.txt”."));

    // A failure with no screen left to tell it is the window's alert.
    writer.setLocationChooser([this](const QString &, const QString &, auto onChosen) {
        // The folder named in the path does not exist, so the file cannot be written and the save
        // fails.
        onChosen(folder.filePath(QStringLiteral("no such folder/late.txt")));
    });
    window.state().setSelection(ProjectSidebarItem::exports());
    settle();
    screen = qobject_cast<ExportsView *>(window.router()->currentScreen());
    ASSERT_NE(screen, nullptr);
    screen->state().exportTranscript(interview.id, ExportsState::ExportFormat::plainText);
    window.state().setSelection(ProjectSidebarItem::codebook());
    settle();
    EXPECT_EQ(windowStrip()->statusText(), QStringLiteral("Couldn’t save “late.txt”."));
    ASSERT_TRUE(window.state().loadError().has_value());
    EXPECT_EQ(window.state().loadErrorTitle(), QStringLiteral("Couldn't Export"));
    window.state().dismissLoadError();
}

// The Methodology report tells of its own failed save while it is on screen; once another tab hides it, or the
// researcher leaves the screen, the window does, with the report's own title and the reason.
TEST_F(ExportsViewTest, AReportSaveThatFailsBehindAnotherTabIsReportedByTheWindow)
{
    ProjectView window(*state, std::make_unique<ProjectViewState>(*state, session()));
    ExportsView *screen = showExports(window);
    ASSERT_NE(screen, nullptr);
    enum class Then { stay, hideTheTab, leaveTheScreen };
    // leaveTheScreen has to stay last: screen is fetched once before the loop, and a further round
    // would use it after it has been left.
    for (const Then then : { Then::stay, Then::hideTheTab, Then::leaveTheScreen }) {
        SCOPED_TRACE(then == Then::stay ? "tab shown" : then == Then::hideTheTab ? "tab hidden" : "screen left");
        screen->sectionBar()->setCurrentIndex(4);
        settle();
        MethodologyReportView *report = screen->methodologyView();
        ASSERT_NE(report, nullptr);
        ASSERT_EQ(report->state().phase(), MethodologyReportState::Phase::shown);
        ExportWriter &writer = report->state().writer();
        writer.setLocationChooser([this](const QString &, const QString &, auto onChosen) {
            onChosen(folder.filePath(QStringLiteral("no such folder/Methodology_Report.docx")));
        });
        // Attached before the save starts, because a spy records only signals sent after it was
        // made.
        QSignalSpy failed(&writer, &ExportWriter::failed);

        report->state().saveAsWord();
        // The tab or the screen changes before the failure is delivered, so it arrives with the
        // report already out of sight.
        if (then == Then::hideTheTab)
            screen->sectionBar()->setCurrentIndex(5);
        if (then == Then::leaveTheScreen)
            window.state().setSelection(ProjectSidebarItem::codebook());
        // wait() runs the event loop until the signal comes and returns false on a timeout. The
        // events processed next let the alert appear.
        ASSERT_TRUE(failed.wait());
        QApplication::processEvents();

        if (then == Then::stay) {
            // Told once, by the report itself.
            EXPECT_FALSE(window.state().loadError().has_value());
            QMessageBox *reportAlert = nullptr;
            for (QMessageBox *alert : report->findChildren<QMessageBox *>()) {
                if (alert->isVisible())
                    reportAlert = alert;
            }
            ASSERT_NE(reportAlert, nullptr);
            EXPECT_EQ(reportAlert->text(), QStringLiteral("Couldn't Save Report"));
            // Closes the alert before the next round, which collects the visible message boxes
            // under the whole window and would count this one too.
            reportAlert->done(QMessageBox::Ok);
            continue;
        }
        // Told once, by the window, in the report's own words.
        QStringList shown;
        // The search covers all descendants, so an alert raised by the report itself would be
        // listed as well; exactly one entry shows the failure was not told twice.
        for (QMessageBox *alert : window.findChildren<QMessageBox *>()) {
            if (alert->isVisible())
                shown << alert->text();
        }
        EXPECT_EQ(shown, QStringList { QStringLiteral("Couldn't Save Report") }) << shown.join(u'|').toStdString();
        ASSERT_TRUE(window.state().loadError().has_value());
        EXPECT_EQ(window.state().loadErrorTitle(), QStringLiteral("Couldn't Save Report"));
        EXPECT_THAT(window.state().loadError()->message.toStdString(),
                    testing::HasSubstr("\u201CMethodology_Report.docx\u201D couldn't be saved."));
        // Clears the error so that the next round cannot pass on what this one left behind.
        window.state().dismissLoadError();
    }
}

// Closing the project with an export under way asks first; keeping the project keeps the export.
TEST_F(ExportsViewTest, ClosingWithAnExportUnderWayAsksFirst)
{
    ExportWriter &writer = ExportWriter::of(session());
    chooseFor(writer, QStringLiteral("slow.txt"));
    // Starts at zero, so the worker blocks in acquire() until cancellation releases it. The job
    // and its cancel handler share ownership, which keeps the semaphore alive for whichever uses
    // it last.
    auto gate = std::make_shared<std::binary_semaphore>(0);
    writer.write(nullptr, {}, QStringLiteral("Slow"), QStringLiteral("txt"), [gate](const JobContext &context) {
        const auto opened = context.cancellation().onCancelled([gate] { gate->release(); });
        gate->acquire();
        return QByteArray("done");
    });
    // No settle() here, since it would wait for a job that ends only when it is cancelled.
    ASSERT_TRUE(writer.isWriting());
    // Answers every question at once, as the researcher would: Cancel, then Stop Export.
    struct Asker : ProjectLifecycle::Window
    {
        Asker(AppState &state, const ExportWriter &writer)
            : state(state)
            , writer(writer)
        { }
        virtual ~Asker() = default;
        void ask(ProjectLifecycle::Question question) override
        {
            // Noted before answering, because the answer may close the project within the same
            // call.
            asked << writer.fileName();
            // While stop is false, any question is answered no. Once it is true, only stopExport
            // gets a yes, so a different question would still be refused.
            state.answer(question, stop && question == ProjectLifecycle::Question::stopExport);
        }
        void withdraw(ProjectLifecycle::Question) override { }
        bool isDialogUp() const override { return false; }
        void bringForward() override { }
        void quit() override { }

        AppState &state;
        const ExportWriter &writer;
        QStringList asked;
        bool stop = false;
    } asker(*state, writer);
    state->setWindow(&asker);
    const QString project = session().rootURL();

    state->closeProject();
    EXPECT_EQ(state->currentBundle()->rootURL(), project);
    EXPECT_TRUE(writer.isWriting());
    asker.stop = true;
    state->closeProject();
    EXPECT_FALSE(state->currentBundle());
    // One question for each attempt to close. The second naming the same file shows that the first
    // refusal left the export running.
    EXPECT_EQ(asker.asked, QStringList({ QStringLiteral("slow.txt"), QStringLiteral("slow.txt") }));
    // asker is a local of this test while the state belongs to the fixture and outlives it, so the
    // pointer is taken back.
    state->setWindow(nullptr);
    // The export stopped with its project: its worker has returned and wrote nothing.
    settle();
    // The released job still returned "done", yet no file exists: the result of a stopped export
    // is dropped.
    EXPECT_EQ(state->jobs().activeCount(), 0);
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("slow.txt"))));
}

} // namespace
