// The window's thread makes no reads of the project while it shows a screen or while the researcher works in one:
// every screen reads on the job runner and every write reads what it needs inside its own transaction, so a large
// study never freezes it. The store's queue reports each read transaction as it begins; the walks below show every
// place of the sidebar and the first row of the list screens, code, split and merge lines in the editor, rename, and
// write in the self-saving editors, and count the reads made on this thread.
#include "../memos/InquiryFixture.h"

#include <app/ProjectSession.h>
#include <cases/InterviewProfileEditor.h>
#include <cases/InterviewProfilesState.h>
#include <cases/InterviewProfilesView.h>
#include <codebook/CodeFormSheet.h>
#include <codebook/CodebookState.h>
#include <codebook/CodebookView.h>
#include <design/AutosaveStatusLabel.h>
#include <design/BrevaneButton.h>
#include <editor/EditorStructure.h>
#include <editor/SplitSegmentSheet.h>
#include <editor/TranscriptEditorState.h>
#include <editor/TranscriptEditorView.h>
#include <editor/TranscriptListView.h>
#include <findings/FindingDetailView.h>
#include <findings/FindingsView.h>
#include <memos/MemoEditor.h>
#include <memos/ResearchMemosView.h>
#include <questions/ResearchQuestionDetail.h>
#include <questions/ResearchQuestionsView.h>
#include <shell/MainWindow.h>
#include <shell/ProjectView.h>
#include <shell/ProjectViewState.h>
#include <shell/RootView.h>
#include <shell/ScreenRouter.h>
#include <shell/TextPromptSheet.h>

#include <BrevaneData/DatabaseQueue.h>
#include <BrevaneData/QProjectBundle.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QThread>

#include <gmock/gmock.h>

#include <atomic>

using namespace QuilletTest;

namespace {

std::atomic<int> windowThreadReads { 0 };

// Typing goes after what the field holds.
void typeAtTheEnd(QPlainTextEdit *field, const QString &typed)
{
    field->setFocus();
    field->moveCursor(QTextCursor::End);
    QTest::keyClicks(field, typed);
}

void countWindowThreadReads()
{
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        ++windowThreadReads;
}

class WindowThreadReadsTest : public testing::Test, public InquiryFixture
{
protected:
    WindowThreadReadsTest()
    {
        question = addQuestion(QStringLiteral("How do nurses hand over a shift?"));
        finding = addFinding(QStringLiteral("Handovers run late"), question.id);
        coded = addCodedInterview(
            QStringLiteral("Interview 01"),
            { QStringLiteral("We hand over at the bedside."), QStringLiteral("It always runs late.") });
        link(finding, coded[0]);
        setCaseLabel(lastRecording.id, QStringLiteral("P01"));
        memo = addMemo(QStringLiteral("Late handovers"), 1, QStringLiteral("Every ward says so."));
        settle(session());
        // From here on, every read the window's thread makes is counted.
        windowThreadReads = 0;
        DatabaseQueue::setReadObserver(&countWindowThreadReads);
    }
    ~WindowThreadReadsTest() override { DatabaseQueue::setReadObserver(nullptr); }

    void showWindow()
    {
        window.resize(1180, 760);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        settle(session());
        QCoreApplication::processEvents();
    }
    ProjectView *project() const { return window.rootView()->projectView(); }
    template<typename Screen> Screen *screen() const
    {
        return qobject_cast<Screen *>(project()->router()->currentScreen());
    }

    // The reads this thread made while `step` ran and while what it started landed.
    template<typename Step> int readsDuring(Step step)
    {
        const int before = windowThreadReads;
        step();
        settle(session());
        QCoreApplication::processEvents();
        return windowThreadReads - before;
    }

    // Shows `destination` and waits for its reads to land; gives the reads this thread made meanwhile.
    int readsGoingTo(const ProjectSidebarItem &destination)
    {
        return readsDuring([&] { project()->state().setSelection(destination); });
    }

    // Shows `destination`, waits for its reads to land and its layout to settle, and then does the same for the
    // first row of each list it shows. Returns the reads this thread made meanwhile.
    int readsShowing(const ProjectSidebarItem &destination)
    {
        int reads = readsGoingTo(destination);
        QWidget *screen = project()->router()->currentScreen();
        if (screen) {
            for (QAbstractItemView *list : screen->findChildren<QAbstractItemView *>()) {
                if (!list->isVisible() || !list->model() || list->model()->rowCount() == 0)
                    continue;
                reads += readsDuring([&] { list->setCurrentIndex(list->model()->index(0, 0)); });
            }
        }
        return reads;
    }

    // Types into a field of a self-saving editor and waits for the quiet period's save; gives the reads this thread
    // made meanwhile.
    int readsTypingUntilSaved(QPlainTextEdit *field, const QString &typed, AutosaveStatusLabel *status)
    {
        return readsDuring([&] {
            typeAtTheEnd(field, typed);
            EXPECT_NE(status->text(), QStringLiteral("Saved"));
            EXPECT_TRUE(QTest::qWaitFor([&] { return status->text() == QStringLiteral("Saved"); }))
                << status->text().toStdString();
        });
    }

    // Types into a field of a self-saving editor and leaves the screen before its quiet period ends, while the store
    // refuses updates of `table`: the edit is kept on the session. Gives the reads this thread made meanwhile.
    int readsTypingThenLeavingRefused(QPlainTextEdit *field, const QString &typed, const char *table)
    {
        const int reads = readsDuring([&] {
            typeAtTheEnd(field, typed);
            failUpdatesOf(table);
            project()->state().setSelection(ProjectSidebarItem::researchHome());
        });
        restoreUpdatesOf(table);
        return reads;
    }

    ResearchQuestion question;
    ResearchMemo memo;
    Finding finding;
    QList<CodeAssignment> coded;
    MainWindow window { *state };
};

TEST_F(WindowThreadReadsTest, EveryScreenReadsOffTheWindowsThread)
{
    showWindow();
    EXPECT_EQ(windowThreadReads, 0) << "opening the project window";

    const ProjectSidebarItem places[]
        = { ProjectSidebarItem::researchHome(),      ProjectSidebarItem::recording(lastRecording.id),
            ProjectSidebarItem::interviewProfiles(), ProjectSidebarItem::caseComparison(),
            ProjectSidebarItem::researchMemos(),     ProjectSidebarItem::researchQuestions(),
            ProjectSidebarItem::codebook(),          ProjectSidebarItem::findings(),
            ProjectSidebarItem::browseByCode(),      ProjectSidebarItem::semanticSearch(),
            ProjectSidebarItem::exports(),           ProjectSidebarItem::privacyDashboard(),
            ProjectSidebarItem::researchHome() };
    for (const ProjectSidebarItem &place : places) {
        const int reads = readsShowing(place);
        QWidget *screen = project()->router()->currentScreen();
        EXPECT_EQ(reads, 0) << (screen ? screen->metaObject()->className() : "no screen");
    }
}

TEST_F(WindowThreadReadsTest, CodingSplittingAndMergingLinesReadOffTheWindowsThread)
{
    showWindow();
    EXPECT_EQ(readsGoingTo(ProjectSidebarItem::recording(lastRecording.id)), 0) << "opening the transcript";
    auto *editor = screen<TranscriptEditorView>();
    ASSERT_NE(editor, nullptr);
    TranscriptEditorState &transcript = editor->state();
    ASSERT_TRUE(transcript.hasLoaded());
    ASSERT_EQ(transcript.segments().size(), 2);
    const Segment first = transcript.segments().at(0);
    const Segment second = transcript.segments().at(1);
    // The digit keys code whole lines with the codebook's codes in keyboard order.
    const auto digitFor = [&](const QUuid &codeId) {
        for (qsizetype index = 0; index < transcript.codebook().size(); ++index) {
            if (transcript.codebook().at(index).id == codeId)
                return Qt::Key(Qt::Key_1 + index);
        }
        ADD_FAILURE() << "no code " << codeId.toString().toStdString();
        return Qt::Key_0;
    };
    const Code other = transcript.codebook().first().id == coded[1].codeId ? transcript.codebook().last()
                                                                           : transcript.codebook().first();
    const auto pressOn = [&](const Segment &line, Qt::Key key) {
        return readsDuring([&] {
            transcript.setSelectedSegmentId(line.id);
            QTest::keyClick(editor->list(), key);
        });
    };

    EXPECT_EQ(pressOn(second, digitFor(other.id)), 0) << "coding a line";
    EXPECT_EQ(transcript.acceptedCodes(second.id).size(), 2);
    EXPECT_EQ(pressOn(second, digitFor(other.id)), 0) << "uncoding it";
    EXPECT_EQ(transcript.acceptedCodes(second.id).size(), 1);
    // Coding a finding cites goes with its evidence, which the undo brings back.
    EXPECT_EQ(pressOn(first, digitFor(coded[0].codeId)), 0) << "uncoding cited coding";
    EXPECT_TRUE(transcript.acceptedCodes(first.id).isEmpty());
    EXPECT_EQ(readsDuring([&] { editor->action(QStringLiteral("undo"))->trigger(); }), 0) << "undoing the uncoding";
    EXPECT_EQ(transcript.acceptedCodes(first.id).size(), 1);

    // Split from the split sheet, after the third word.
    EXPECT_EQ(readsDuring([&] {
                  transcript.setSplittingSegment(first);
                  QCoreApplication::processEvents();
                  auto *sheet = editor->findChild<SplitSegmentSheet *>();
                  ASSERT_NE(sheet, nullptr);
                  ASSERT_GE(sheet->wordButtons().size(), 4);
                  QTest::mouseClick(sheet->wordButtons().at(2), Qt::LeftButton);
                  QTest::mouseClick(sheet->splitButton(), Qt::LeftButton);
              }),
              0)
        << "splitting a line";
    ASSERT_EQ(transcript.segments().size(), 3);
    const QUuid right = transcript.segments().at(1).id;
    EXPECT_EQ(readsDuring([&] { transcript.structure().performMerge(first.id, right); }), 0) << "merging two lines";
    ASSERT_EQ(transcript.segments().size(), 2);
    EXPECT_EQ(transcript.segments().at(0).text, first.text);
    EXPECT_EQ(readsDuring([&] {
                  transcript.clickLine(first.id, {});
                  transcript.clickLine(second.id, Qt::ShiftModifier);
                  transcript.structure().mergeSelectedLines();
              }),
              0)
        << "merging the selected lines";
    ASSERT_EQ(transcript.segments().size(), 1);
    EXPECT_EQ(readsDuring([&] { editor->action(QStringLiteral("undo"))->trigger(); }), 0) << "undoing the merge";
    EXPECT_EQ(transcript.segments().size(), 2);

    EXPECT_EQ(readsDuring([&] {
                  transcript.beginTextEdit(second.id);
                  ASSERT_TRUE(QTest::qWaitFor([&] { return editor->textEditor()->isVisible(); }));
                  editor->textEditor()->selectAll();
                  QTest::keyClicks(editor->textEditor(), QStringLiteral("It always runs an hour late."));
                  QTest::mouseClick(editor->findChild<QAbstractButton *>(QStringLiteral("saveText")), Qt::LeftButton);
              }),
              0)
        << "correcting a line's text";
    EXPECT_EQ(transcript.segment(second.id)->text, QStringLiteral("It always runs an hour late."));
}

TEST_F(WindowThreadReadsTest, RenamingACodeAndARecordingReadsOffTheWindowsThread)
{
    showWindow();
    EXPECT_EQ(readsGoingTo(ProjectSidebarItem::codebook()), 0) << "opening the codebook";
    auto *codebook = screen<CodebookView>();
    ASSERT_NE(codebook, nullptr);
    ASSERT_FALSE(codebook->state().codes().isEmpty());
    const Code code = codebook->state().codes().first();
    EXPECT_EQ(readsDuring([&] {
                  codebook->state().presentEdit(code);
                  QCoreApplication::processEvents();
                  CodeFormSheet *form = codebook->codeForm();
                  ASSERT_NE(form, nullptr);
                  form->nameField()->selectAll();
                  QTest::keyClicks(form->nameField(), QStringLiteral("Handing over"));
                  QTest::mouseClick(form->saveButton(), Qt::LeftButton);
                  ASSERT_TRUE(QTest::qWaitFor([&] { return codebook->codeForm() == nullptr; }));
              }),
              0)
        << "renaming a code";

    EXPECT_EQ(readsGoingTo(ProjectSidebarItem::recording(lastRecording.id)), 0) << "opening the transcript";
    auto *editor = screen<TranscriptEditorView>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(readsDuring([&] {
                  project()->state().beginRecordingRename(lastRecording);
                  QCoreApplication::processEvents();
                  TextPromptSheet *sheet = project()->recordingRenameSheet();
                  ASSERT_NE(sheet, nullptr);
                  sheet->field()->selectAll();
                  QTest::keyClicks(sheet->field(), QStringLiteral("Ward A, nights"));
                  QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
              }),
              0)
        << "renaming a recording";
    EXPECT_EQ(editor->state().recording().displayName, QStringLiteral("Ward A, nights"));

    DatabaseQueue::setReadObserver(nullptr);
    EXPECT_EQ(store().fetchCode(code.id)->name, QStringLiteral("Handing over"));
    EXPECT_EQ(store().fetchRecording(lastRecording.id)->displayName, QStringLiteral("Ward A, nights"));
}

// Each self-saving editor stores after a quiet period; an edit the store refuses as its screen goes is kept on the
// session and stored as the project closes.
TEST_F(WindowThreadReadsTest, SelfSavingEditorsStoreWithoutReadingOnTheWindowsThread)
{
    showWindow();

    EXPECT_EQ(readsGoingTo(ProjectSidebarItem::researchMemos()), 0);
    auto *memos = screen<ResearchMemosView>();
    ASSERT_NE(memos, nullptr);
    EXPECT_EQ(readsTypingUntilSaved(memos->editor()->bodyEditor(), QStringLiteral(" Nights too."),
                                    memos->editor()->statusLabel()),
              0)
        << "a memo";

    EXPECT_EQ(readsGoingTo(ProjectSidebarItem::researchQuestions()), 0);
    auto *questions = screen<ResearchQuestionsView>();
    ASSERT_NE(questions, nullptr);
    EXPECT_EQ(readsTypingUntilSaved(questions->detail()->focusEditor(), QStringLiteral("Wards"),
                                    questions->detail()->statusLabel()),
              0)
        << "a research question";

    EXPECT_EQ(readsGoingTo(ProjectSidebarItem::findings()), 0);
    auto *findings = screen<FindingsView>();
    ASSERT_NE(findings, nullptr);
    EXPECT_EQ(readsTypingUntilSaved(findings->detail()->claimEditor(), QStringLiteral(" Every night."),
                                    findings->detail()->saveStatusLabel()),
              0)
        << "a finding";

    EXPECT_EQ(readsGoingTo(ProjectSidebarItem::interviewProfiles()), 0);
    auto *profiles = screen<InterviewProfilesView>();
    ASSERT_NE(profiles, nullptr);
    EXPECT_EQ(readsDuring([&] { profiles->state().select(lastRecording.id); }), 0);
    EXPECT_EQ(readsTypingUntilSaved(profiles->editor()->contextField(), QStringLiteral("Night ward"),
                                    profiles->editor()->statusLabel()),
              0)
        << "an interview profile";

    // Refused as each screen goes: kept for the next visit or the close.
    EXPECT_EQ(readsGoingTo(ProjectSidebarItem::researchMemos()), 0);
    memos = screen<ResearchMemosView>();
    ASSERT_NE(memos, nullptr);
    EXPECT_EQ(readsTypingThenLeavingRefused(memos->editor()->bodyEditor(), QStringLiteral(" Kept."), "research_memo"),
              0)
        << "a memo refused";
    EXPECT_EQ(readsGoingTo(ProjectSidebarItem::researchQuestions()), 0);
    questions = screen<ResearchQuestionsView>();
    ASSERT_NE(questions, nullptr);
    EXPECT_EQ(
        readsTypingThenLeavingRefused(questions->detail()->focusEditor(), QStringLiteral(" kept"), "research_question"),
        0)
        << "a research question refused";
    EXPECT_EQ(readsGoingTo(ProjectSidebarItem::findings()), 0);
    findings = screen<FindingsView>();
    ASSERT_NE(findings, nullptr);
    EXPECT_EQ(readsTypingThenLeavingRefused(findings->detail()->claimEditor(), QStringLiteral(" Kept."), "finding"), 0)
        << "a finding refused";

    const QString package = session().rootURL();
    const int beforeClosing = windowThreadReads;
    state->closeProject();
    QCoreApplication::processEvents();
    EXPECT_EQ(windowThreadReads - beforeClosing, 0) << "closing the project with edits kept";

    DatabaseQueue::setReadObserver(nullptr);
    const BrevaneDatabase stored = QProjectBundle::open(package).database();
    EXPECT_EQ(stored.fetchResearchMemo(memo.id)->body, QStringLiteral("Every ward says so. Nights too. Kept."));
    EXPECT_EQ(stored.fetchResearchQuestion(question.id)->focus, QStringLiteral("Wards kept"));
    EXPECT_EQ(stored.fetchFinding(finding.id)->claim, QStringLiteral("Claim of Handovers run late Every night. Kept."));
    EXPECT_EQ(stored.fetchInterviewProfile(lastRecording.id)->context, QStringLiteral("Night ward"));
}

} // namespace
