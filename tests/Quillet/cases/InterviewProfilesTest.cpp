/*
 * Checks the editing of interview profiles, from the editor's draft up to closing the whole
 * window. The editor is tested alone with a recording save function and a timer that fires on
 * demand, then inside the profiles screen on a stored study, where saves, failed writes and
 * changes made elsewhere meet. The last group types into the real line edit and then leaves the
 * screen, closes the project or quits. A pending draft must be written for its own interview
 * before its editor moves on, and a refused write must be reported without losing what was typed
 * unasked.
 */
#include "Quillet/ModelChecks.h"
#include "Quillet/StudyFixture.h"

#include <cases/InterviewProfileEditor.h>
#include <cases/InterviewProfileEditorState.h>
#include <cases/InterviewProfilesState.h>
#include <cases/InterviewProfilesView.h>
#include <shell/MainWindow.h>
#include <shell/ProjectView.h>
#include <shell/RootView.h>
#include <shell/ScreenRouter.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// Fires the autosave countdown when the test says so.
class ManualTimer : public AutosaveTimer
{
public:
    // The slot belongs to the test and is only pointed to, so it has to outlive the timer. A
    // filled slot means that a countdown is running and an empty one that none is.
    explicit ManualTimer(std::function<void()> *fire)
        : m_fire(fire)
    { }
    // The delay is ignored. Starting again overwrites the waiting callback, which is how a
    // restarted countdown behaves: several edits in a row leave one save.
    void start(std::chrono::milliseconds, std::function<void()> timeout) override { *m_fire = std::move(timeout); }
    void cancel() override { *m_fire = nullptr; }
    bool isActive() const override { return bool(*m_fire); }

private:
    std::function<void()> *m_fire;
};

Recording recording(const QString &name, RecordingStatus status = RecordingStatus::transcribed)
{
    Recording made;
    made.id = QUuid::createUuid();
    made.displayName = name;
    made.status = status;
    made.durationSeconds = 600;
    return made;
}

class CaseFileEditorTest : public testing::Test
{
protected:
    CaseFileEditorTest()
        : editor(
            [this](const InterviewProfile &profile) {
                // The profile is noted before the outcome is returned, so saved lists attempts,
                // refused ones included.
                saved.append(profile);
                return saveSucceeds;
            },
            std::make_unique<ManualTimer>(&fire))
    { }

    // The slot is emptied before the callback runs, as a single-shot timer would do. The timer
    // therefore reads as inactive during the save, and a countdown started by the callback is not
    // wiped afterwards.
    void elapse()
    {
        ASSERT_TRUE(fire) << "no save is waiting";
        const std::function<void()> timeout = std::exchange(fire, nullptr);
        timeout();
    }

    // The save function and the timer handed to the editor refer to these members. The editor is
    // declared last so that it is built after them and destroyed before them.
    std::function<void()> fire;
    QList<InterviewProfile> saved;
    bool saveSucceeds = true;
    InterviewProfileEditorState editor;
};

TEST_F(CaseFileEditorTest, OnlyAChangedTrimmedDraftIsSavedAfterTheQuietSecond)
{
    const Recording ward = recording(QStringLiteral("Ward"));
    editor.show(ward, std::nullopt);
    EXPECT_EQ(editor.status(), AutosaveStatus::saved);
    // Drafts are compared in trimmed form: a blank label equals no label, and a field with only a
    // key is left out. The trimmed draft therefore still matches what is stored, and no countdown
    // starts.
    editor.setCaseLabel(QStringLiteral("   "));
    const QUuid field = editor.addField();
    editor.setFieldKey(field, QStringLiteral("role"));
    EXPECT_FALSE(fire) << "blanks, an empty row and a half-filled row save nothing";
    EXPECT_EQ(editor.status(), AutosaveStatus::saved);

    // The value completes the field, so the draft now differs from what is stored. The label edit
    // restarts the same countdown, and both changes arrive in one save.
    editor.setFieldValue(field, QStringLiteral(" night nurse\n"));
    editor.setCaseLabel(QStringLiteral("  P01 "));
    EXPECT_EQ(editor.status(), AutosaveStatus::saving);
    elapse();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].recordingId, ward.id);
    EXPECT_EQ(saved[0].caseLabel, QStringLiteral("P01"));
    ASSERT_EQ(saved[0].attributes.size(), 1);
    EXPECT_EQ(saved[0].attributes[0].value, QStringLiteral("night nurse"));
    EXPECT_EQ(editor.caseLabel(), QStringLiteral("  P01 ")); // the field keeps what was typed
    EXPECT_EQ(editor.status(), AutosaveStatus::saved);
    EXPECT_EQ(editor.caseTitle(), QStringLiteral("  P01 "));

    // Removing a complete field is a change in itself and starts a countdown without any typing.
    editor.removeField(field);
    elapse();
    EXPECT_TRUE(saved.last().attributes.isEmpty());
}

TEST_F(CaseFileEditorTest, AFailedSaveShowsNotSavedAndTheNextKeystrokeRetries)
{
    editor.show(recording(QStringLiteral("Ward")), std::nullopt);
    saveSucceeds = false;
    editor.setContext(QStringLiteral("Met on the ward"));
    elapse();
    EXPECT_EQ(editor.status(), AutosaveStatus::failed);
    // flush tries the refused draft again and reports the outcome through its result, so a caller
    // can tell whether the writing is still unsaved.
    EXPECT_FALSE(editor.flush());
    saveSucceeds = true;
    editor.setContext(QStringLiteral("Met on the ward."));
    EXPECT_EQ(editor.status(), AutosaveStatus::saving);
    elapse();
    EXPECT_EQ(editor.status(), AutosaveStatus::saved);
    EXPECT_EQ(saved.last().context, QStringLiteral("Met on the ward."));
}

TEST_F(CaseFileEditorTest, SwitchingInterviewsSavesThePreviousDraftForItsOwnInterview)
{
    const Recording ward = recording(QStringLiteral("Ward"));
    const Recording clinic = recording(QStringLiteral("Clinic"), RecordingStatus::failed);
    editor.show(ward, std::nullopt);
    editor.setCaseLabel(QStringLiteral("P01"));
    const InterviewProfile stored { clinic.id, QStringLiteral("P02"), QStringLiteral("Clinic"), {}, {} };
    // The switch itself must save the ward draft, since elapse is not called. The empty slot
    // afterwards matters as much: a countdown left running could fire while the clinic is being
    // shown.
    editor.show(clinic, stored);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].recordingId, ward.id);
    EXPECT_EQ(editor.caseLabel(), QStringLiteral("P02"));
    EXPECT_EQ(editor.status(), AutosaveStatus::saved);
    EXPECT_FALSE(fire);
    EXPECT_EQ(editor.readinessText(), QStringLiteral("INTERVIEW IN PROGRESS"));

    // A draft whose save failed is dropped by the switch; the next interview starts clean.
    saveSucceeds = false;
    editor.setCaseLabel(QStringLiteral("P02b"));
    // The attempt for P02b is the second entry in saved although it was refused. The editor still
    // moves on to ward, with neither the failed status nor the old label carried over.
    editor.show(ward, std::nullopt);
    EXPECT_EQ(saved.size(), 2);
    EXPECT_EQ(editor.status(), AutosaveStatus::saved);
    EXPECT_EQ(editor.caseTitle(), QStringLiteral("Ward"));
    EXPECT_EQ(editor.readinessText(), QStringLiteral("TRANSCRIPT READY"));
}

// Seconds are rounded to the nearest minute before they are split into hours: 89 is 1.48 minutes
// and gives 1m, 90 is 1.5 and gives 2m, 3570 is 59.5 and becomes 60, hence 1h 0m. A positive
// length that rounds to 0, such as 29, is raised to 1m. Zero, negative and non-finite lengths have
// no size. The largest value is capped at the greatest signed 64-bit number of minutes,
// 9223372036854775807, which is 153722867280912930 hours and 7 minutes.
TEST(CaseFileDuration, WholeMinutesAtLeastOne)
{
    const struct
    {
        double seconds;
        const char *label;
    } cases[] = {
        { 0, "UNSIZED" },
        { -5, "UNSIZED" },
        { std::nan(""), "UNSIZED" },
        { std::numeric_limits<double>::infinity(), "UNSIZED" },
        { 1, "1m" },
        { 29, "1m" },
        { 89, "1m" },
        { 90, "2m" },
        { 3569, "59m" },
        { 3570, "1h 0m" },
        { 5400, "1h 30m" },
        { 36000, "10h 0m" },
        { 1e300, "153722867280912930h 7m" },
    };
    for (const auto &row : cases)
        EXPECT_EQ(InterviewProfileEditorState::shortDuration(row.seconds), QString::fromUtf8(row.label)) << row.seconds;
}

class InterviewProfilesTest : public QuilletTest::StudyFixture
{
protected:
    std::unique_ptr<InterviewProfilesState> screen(ProjectViewState &window)
    {
        // Screens made by one test share the same slot, so it holds only the countdown started
        // last.
        auto state = std::make_unique<InterviewProfilesState>(window, std::make_unique<ManualTimer>(&fire));
        state->appear();
        QuilletTest::settle(session());
        return state;
    }

    void refuseProfileWrites()
    {
        // Inserts and updates are both refused, because a profile may be written either way
        // depending on whether one is stored already. The abort text is what the window's error
        // must carry through.
        execute("CREATE TRIGGER refuse_profiles BEFORE INSERT ON interview_profile BEGIN SELECT RAISE(ABORT, 'the "
                "disk is full'); END");
        execute("CREATE TRIGGER refuse_profile_updates BEFORE UPDATE ON interview_profile BEGIN SELECT RAISE(ABORT, "
                "'the disk is full'); END");
    }

    std::function<void()> fire;
};

TEST_F(InterviewProfilesTest, TheRailShowsEveryInterviewAndASaveUpdatesItsRow)
{
    const Recording ward = addRecording(QStringLiteral("Ward"));
    const Recording clinic = addRecording(QStringLiteral("Clinic"));
    addProfile(clinic, QStringLiteral("  P02\n"), { { "role", "lead" }, { "site", "B" } });
    auto window = openWindow();
    auto profiles = screen(*window);
    EXPECT_EQ(profiles->selectedRecordingID(), ward.id);
    QList<InterviewCaseRow> rows = profiles->rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].title(), QStringLiteral("Ward"));
    EXPECT_EQ(rows[0].subtitle(), QStringLiteral("No profile yet"));
    EXPECT_EQ(rows[0].fieldCountLine(), QString());
    EXPECT_EQ(rows[1].title(), QStringLiteral("P02"));
    EXPECT_EQ(rows[1].subtitle(), QStringLiteral("Clinic"));
    EXPECT_EQ(rows[1].fieldCountLine(), QStringLiteral("2 analytical fields"));

    profiles->editor().setCaseLabel(QStringLiteral("P01"));
    const QUuid field = profiles->editor().addField();
    profiles->editor().setFieldKey(field, QStringLiteral("shift"));
    profiles->editor().setFieldValue(field, QStringLiteral("night"));
    fire();
    rows = profiles->rows();
    EXPECT_EQ(rows[0].title(), QStringLiteral("P01"));
    EXPECT_EQ(rows[0].fieldCountLine(), QStringLiteral("1 analytical field"));
    // Read from the store and not from the screen, since the rows could show the new label without
    // anything having been written.
    const std::optional<InterviewProfile> stored = store().fetchInterviewProfile(ward.id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->caseLabel, QStringLiteral("P01"));

    // Moving on with an edit pending saves it to the interview it was typed for.
    profiles->editor().setContext(QStringLiteral("Night shift, ward B"));
    // No countdown is fired here; choosing another interview has to write the pending context
    // first.
    profiles->select(clinic.id);
    EXPECT_EQ(store().fetchInterviewProfile(ward.id)->context, QStringLiteral("Night shift, ward B"));
    // The editor keeps the label exactly as stored, while the rail's title for the same profile is
    // trimmed to P02.
    EXPECT_EQ(profiles->editor().caseLabel(), QStringLiteral("  P02\n"));
}

TEST_F(InterviewProfilesTest, FailuresAreReportedInTheProjectWindow)
{
    const Recording ward = addRecording(QStringLiteral("Ward"));
    auto window = openWindow();
    auto profiles = screen(*window);
    refuseProfileWrites();
    profiles->editor().setCaseLabel(QStringLiteral("P01"));
    fire();
    EXPECT_EQ(profiles->editor().status(), AutosaveStatus::failed);
    ASSERT_TRUE(window->loadError());
    EXPECT_EQ(window->loadErrorTitle(), QStringLiteral("Couldn't Save Interview Profile"));
    EXPECT_THAT(window->loadError()->message.toStdString(), testing::HasSubstr("the disk is full"));
    // The row shows what is stored, not what was typed, so a refused save leaves it unchanged.
    EXPECT_EQ(profiles->rows()[0].subtitle(), QStringLiteral("No profile yet"));

    // An unreadable profile: the interviews are listed, no interview is chosen.
    window->dismissLoadError();
    // Only the insert trigger is dropped, since the damaged profile is about to be inserted
    // directly. The error was dismissed first so that the title checked below can only come from
    // the new screen.
    execute("DROP TRIGGER refuse_profiles");
    execute("INSERT INTO interview_profile VALUES ('" + ward.id.toString(QUuid::WithoutBraces).toUpper().toUtf8()
            + "', 'P', '', 'not a list', '2025-03-01 09:00:00.000')");
    auto fresh = screen(*window);
    EXPECT_EQ(fresh->recordings().size(), 1);
    EXPECT_FALSE(fresh->selectedRecordingID());
    EXPECT_EQ(window->loadErrorTitle(), QStringLiteral("Couldn't Read Interview Profiles"));
}

TEST_F(InterviewProfilesTest, ChangesElsewhereAreFollowedAndOwnSavesAreNotReadBack)
{
    const Recording ward = addRecording(QStringLiteral("Ward"));
    const Recording clinic = addRecording(QStringLiteral("Clinic"));
    addProfile(clinic, QStringLiteral("P02"));
    auto window = openWindow();
    auto profiles = screen(*window);
    // Attached after the first load, so the counts below cover only later changes.
    QSignalSpy rows(profiles.get(), &InterviewProfilesState::rowsChanged);

    // Renamed elsewhere while a label is being typed: the row and the header follow, the typing stays.
    profiles->editor().setCaseLabel(QStringLiteral("P0"));
    Recording renamed = ward;
    renamed.displayName = QStringLiteral("Ward, night");
    session().updateRecording(renamed);
    QuilletTest::settle(session());
    // The draft P0 is not saved yet, so the row still goes by the display name.
    EXPECT_EQ(profiles->rows()[0].title(), QStringLiteral("Ward, night"));
    EXPECT_EQ(profiles->editor().recording()->displayName, QStringLiteral("Ward, night"));
    EXPECT_EQ(profiles->editor().caseLabel(), QStringLiteral("P0"));
    EXPECT_EQ(rows.count(), 1);

    // The screen's own save is in its rows at once and is not read back.
    fire();
    EXPECT_EQ(profiles->rows()[0].title(), QStringLiteral("P0"));
    QuilletTest::settle(session());
    // Count 1 was the rename and 2 is the save itself. Reading the screen's own save back would
    // bring a third after settling.
    EXPECT_EQ(rows.count(), 2);

    // A profile removed elsewhere.
    session().deleteInterviewProfile(clinic.id);
    QuilletTest::settle(session());
    EXPECT_EQ(profiles->rows()[1].subtitle(), QStringLiteral("No profile yet"));

    // A save made after a read has run but before it is delivered is not undone by it.
    profiles->load();
    // Waiting for the jobs runs the read to its end but leaves its result undelivered. It still
    // carries P0 when P01 is saved, so settling hands over an outdated profile that must not
    // replace the newer one.
    ASSERT_TRUE(session().jobs().waitForIdle(5000));
    profiles->editor().setCaseLabel(QStringLiteral("P01"));
    fire();
    QuilletTest::settle(session());
    EXPECT_EQ(profiles->rows()[0].title(), QStringLiteral("P01"));
    EXPECT_EQ(profiles->profiles().value(ward.id).caseLabel, QStringLiteral("P01"));
}

// The case file as the window hosts it, typed into: its pending edit must reach the package however it goes.
class CaseFileLifetimeTest : public InterviewProfilesTest
{
protected:
    InterviewProfilesView *openProfiles(ProjectView &projectView)
    {
        projectView.state().setSelection(ProjectSidebarItem::interviewProfiles());
        // Changing the selection makes the router build the screen, which is then taken from it
        // instead of being made here. These screens do not use the fixture's ManualTimer.
        auto *profiles = qobject_cast<InterviewProfilesView *>(projectView.router()->currentScreen());
        EXPECT_TRUE(profiles);
        if (profiles)
            QuilletTest::checkModelsUnder(profiles);
        // On screen, as the researcher sees it.
        QuilletTest::settle(session());
        EXPECT_TRUE(profiles->isVisible());
        return profiles;
    }

    // Keys are added to what the field already holds: typing X after a stored P01 gives P01X. The
    // saving status confirms that an edit is pending, without which the tests that follow would
    // prove nothing.
    void type(InterviewProfilesView *profiles, const QString &label)
    {
        QLineEdit *field = profiles->editor()->caseLabelField();
        field->setFocus();
        QTest::keyClicks(field, label);
        EXPECT_EQ(profiles->state().editor().status(), AutosaveStatus::saving);
    }

    QString storedLabel(const Recording &recording) const
    {
        const std::optional<InterviewProfile> stored = store().fetchInterviewProfile(recording.id);
        // The marker tells a profile that was never written from one stored with an empty label.
        return stored ? stored->caseLabel : QStringLiteral("<none>");
    }
};

TEST_F(CaseFileLifetimeTest, LeavingTheScreenSavesAtOnce)
{
    const Recording ward = addRecording(QStringLiteral("Ward"));
    ProjectView projectView(*state, std::make_unique<ProjectViewState>(*state, session()));
    projectView.show();
    type(openProfiles(projectView), QStringLiteral("P01"));
    // Nothing is settled between leaving and reading the store, so the save must be finished when
    // setSelection returns.
    projectView.state().setSelection(ProjectSidebarItem::codebook());
    EXPECT_EQ(storedLabel(ward), QStringLiteral("P01"));
}

TEST_F(CaseFileLifetimeTest, ClosingTheProjectSavesFirstAndAFailureAsksBeforeTheWritingGoes)
{
    const Recording ward = addRecording(QStringLiteral("Ward"));
    MainWindow mainWindow(*state);
    mainWindow.show();
    auto *projectView = mainWindow.findChild<ProjectView *>();
    ASSERT_TRUE(projectView);
    type(openProfiles(*projectView), QStringLiteral("P01"));
    state->closeProject();
    EXPECT_FALSE(state->currentBundle());
    // Closing took the session away, so the project is opened again to read what was stored.
    ASSERT_TRUE(QuilletTest::landed(*state, state->openProject(packagePath(QStringLiteral("Study")))));
    EXPECT_EQ(storedLabel(ward), QStringLiteral("P01"));
    // Views waiting for deferred deletion are removed here, so that the search below does not come
    // upon the one from the closed project.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    projectView = nullptr;
    for (ProjectView *candidate : mainWindow.findChildren<ProjectView *>())
        projectView = candidate;
    ASSERT_TRUE(projectView);
    InterviewProfilesView *profiles = openProfiles(*projectView);
    refuseProfileWrites();
    type(profiles, QStringLiteral("X"));
    // The failed save is reported, and once its alert is read the close asks before the writing goes: Cancel keeps
    // the project.
    state->closeProject();
    // The refused save has to stop the close: the project stays open, and its alert comes up once
    // events run.
    QCoreApplication::processEvents();
    ASSERT_TRUE(state->currentBundle());
    ASSERT_TRUE(projectView->state().loadError());
    EXPECT_EQ(projectView->state().loadErrorTitle(), QStringLiteral("Couldn't Save Interview Profile"));
    ASSERT_TRUE(projectView->errorAlert());
    projectView->errorAlert()->close();
    QCoreApplication::processEvents();
    // The answer is arranged before events run, so it is ready when the question appears. The text
    // of the question is filled in at that moment and may be read only afterwards.
    auto asked = QuilletTest::answerTheNextQuestion(QStringLiteral("Cancel"));
    QCoreApplication::processEvents();
    EXPECT_THAT(asked->toStdString(), testing::HasSubstr("Discard Unsaved Writing?"));
    ASSERT_TRUE(state->currentBundle());
    // Cancel keeps the draft as well as the project: P01 was loaded from the store and X was typed
    // after it.
    EXPECT_EQ(profiles->state().editor().caseLabel(), QStringLiteral("P01X"));
    // Discard lets the writing go with the project.
    asked = QuilletTest::answerTheNextQuestion(QStringLiteral("Discard"));
    state->closeProject();
    QCoreApplication::processEvents();
    EXPECT_THAT(asked->toStdString(), testing::HasSubstr("Discard Unsaved Writing?"));
    EXPECT_FALSE(state->currentBundle());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(CaseFileLifetimeTest, ARefusedCaseFileIsReportedOnceAndHoldsNoCloseItWasReportedBefore)
{
    addRecording(QStringLiteral("Ward"));
    MainWindow mainWindow(*state);
    mainWindow.show();
    auto *projectView = mainWindow.findChild<ProjectView *>();
    ASSERT_TRUE(projectView);
    // The signal may also announce that an error was cleared, so only emissions with an error
    // present are added.
    int reported = 0;
    QObject::connect(&projectView->state(), &ProjectViewState::loadErrorChanged,
                     [&reported, projectView] { reported += bool(projectView->state().loadError()); });
    InterviewProfilesView *profiles = openProfiles(*projectView);
    refuseProfileWrites();
    type(profiles, QStringLiteral("P01"));
    profiles->state().editor().flush(); // the autosave, a second later
    EXPECT_EQ(reported, 1);
    ASSERT_TRUE(projectView->errorAlert());
    projectView->errorAlert()->close();

    // Tried again as the screen goes and at the close: refused the same way, told once; the close asks only whether
    // to let the writing go.
    projectView->state().setSelection(ProjectSidebarItem::codebook());
    EXPECT_EQ(reported, 1);
    const auto asked = QuilletTest::answerTheNextQuestion(QStringLiteral("Discard"));
    state->closeProject();
    QCoreApplication::processEvents();
    EXPECT_FALSE(asked->isEmpty());
    EXPECT_FALSE(state->currentBundle());
    EXPECT_EQ(reported, 1);
    // Deferred deletions run while reported and the window are still in scope, since the connected
    // lambda writes to reported.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(CaseFileLifetimeTest, QuittingSavesFirst)
{
    const Recording ward = addRecording(QStringLiteral("Ward"));
    auto mainWindow = std::make_unique<MainWindow>(*state);
    mainWindow->show();
    type(openProfiles(*mainWindow->findChild<ProjectView *>()), QStringLiteral("P07"));
    // close returns true only if the window accepted it, so the pending edit was saved without
    // holding up the quit.
    EXPECT_TRUE(mainWindow->close());
    EXPECT_EQ(storedLabel(ward), QStringLiteral("P07"));
}

} // namespace
