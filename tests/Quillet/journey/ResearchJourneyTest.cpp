// One study from the first launch to a relaunch, walked through the real main window the way a researcher walks
// it: clicks and keys on the real widgets, two interviews spoken by flite voices and transcribed by the real
// engine with pocketsphinx, the local test server in place of the model server, and every export read back by
// the tools a researcher would open it with. Each step checks what the researcher would check on screen and in
// the files; the point is the seams between screens, which no screen's own tests can see.
#include "Quillet/app/AppTestSupport.h"

#include <DialogueFixture.h>

#include <app/JobRunner.h>
#include <app/ProjectSession.h>
#include <cases/InterviewCaseRow.h>
#include <cases/InterviewProfileEditor.h>
#include <cases/InterviewProfilesState.h>
#include <cases/InterviewProfilesView.h>
#include <codebook/CodeBrowserState.h>
#include <codebook/CodeBrowserView.h>
#include <codebook/CodeFormSheet.h>
#include <codebook/CodeQuoteListModel.h>
#include <codebook/CodebookState.h>
#include <codebook/CodebookView.h>
#include <design/AutosaveStatusLabel.h>
#include <design/BrevaneButton.h>
#include <design/BrevaneEmptyState.h>
#include <design/RailEmptyState.h>
#include <editor/CodeSelectionSheet.h>
#include <editor/EditorLineModel.h>
#include <editor/QuickCodePanel.h>
#include <editor/SpeakerPopover.h>
#include <editor/SplitSegmentSheet.h>
#include <editor/SuggestionState.h>
#include <editor/TranscriptEditorState.h>
#include <editor/TranscriptEditorView.h>
#include <editor/TranscriptLineDelegate.h>
#include <findings/EvidencePickerSheet.h>
#include <findings/EvidencePickerState.h>
#include <findings/FindingDetailView.h>
#include <findings/FindingFormSheet.h>
#include <findings/FindingsView.h>
#include <findings/FindingsWorkspaceState.h>
#include <findings/SegmentedControl.h>
#include <home/ProjectDashboardView.h>
#include <home/ResearchHomeState.h>
#include <memos/MemoEditor.h>
#include <memos/MemoTitleField.h>
#include <memos/ResearchMemosView.h>
#include <models/CodeTreeModel.h>
#include <questions/ResearchQuestionDetail.h>
#include <questions/ResearchQuestionFormSheet.h>
#include <questions/ResearchQuestionsView.h>
#include <recordings/FirstTranscriptionSheet.h>
#include <recordings/TranscriptionFlow.h>
#include <reports/ExportWriter.h>
#include <reports/ExportsState.h>
#include <reports/ExportsView.h>
#include <reports/MethodologyReportState.h>
#include <reports/MethodologyReportView.h>
#include <reports/TranscriptExportList.h>
#include <search/SemanticSearchState.h>
#include <search/SemanticSearchView.h>
#include <services/TranscriptionCoordinator.h>
#include <shell/AppState.h>
#include <shell/MainWindow.h>
#include <shell/ProjectSidebarView.h>
#include <shell/ProjectView.h>
#include <shell/ProjectViewState.h>
#include <shell/RecentProjectRow.h>
#include <shell/RootView.h>
#include <shell/ScreenRouter.h>
#include <shell/StudyFrameEditorSheet.h>
#include <shell/WelcomeGuideView.h>
#include <shell/WelcomeView.h>

#include <BrevaneModel/GraphemeText.h>
#include <BrevaneTranscription/PocketsphinxRecognizerProvider.h>
#include <BrevaneTranscription/TranscriptionEngine.h>

#include "support/http/FakeOllamaServer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeView>

#include <gmock/gmock.h>

// Failures name the texts they compared.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

using namespace TranscriptionFixtures;
using QuilletTest::FakeOllamaServer;
using testing::HasSubstr;

namespace {

// Four minutes in milliseconds, the limit for one transcription and for each round of settle().
// QTest::qWaitFor returns as soon as its condition holds, so a high limit costs time only when
// something has gone wrong.
constexpr int longWait = 240'000;
// Every wait on the screens: long enough for a machine loaded several times over.
constexpr int conditionWait = 30'000;

// What a real tool makes of a file: its standard output, or the test fails.
QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // waitForFinished also returns false when the program could not be started, so a tool that is
    // not installed is reported here just like a timeout. The exit code means nothing after a
    // crash, which is why the exit status is tested before it.
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed on " << arguments.join(u' ').toStdString() << ": "
                      << process.readAllStandardError().toStdString();
        // ADD_FAILURE marks the test as failed but does not leave it. The caller goes on with a
        // null string, and its own checks on the text then fail as well.
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Reads one member without unpacking the archive: -p writes the bare bytes to standard output,
// with no file names around them. The decoding as UTF-8 suits the XML parts of a document; for a
// binary member just the size of the result is of use.
QString zipMember(const QString &archive, const QString &member)
{
    return runTool(QStringLiteral("unzip"), { QStringLiteral("-p"), archive, member });
}

// The dash sends the text to standard output. NFKC turns the single ligature character for fi into
// the letters f and i, and simplified() turns each run of line breaks and spaces into one space,
// so a title wrapped over two lines of the page is still found as one substring.
QString pdfText(const QString &pdf)
{
    // pdftotext breaks lines where the page does, and spells ligatures as one character; the checks read the
    // words, not the layout or the typography.
    return runTool(QStringLiteral("pdftotext"), { pdf, QStringLiteral("-") })
        .normalized(QString::NormalizationForm_KC)
        .simplified();
}

// What the model answers when it picks the n-th code of the list it was shown.
QString modelChoice(int number, const QString &rationale)
{
    // The number counts from 1, so the caller adds one to the code's index in the codebook. The
    // rationale is expected back later as the stored suggestion's aiRationale.
    return QString::fromUtf8(
        QJsonDocument(QJsonObject { { "choice", number }, { "rationale", rationale } }).toJson(QJsonDocument::Compact));
}

// Searches the application's top-level widgets, since a message box is a window of its own. It
// gives null until a box is on screen, which lets qWaitFor poll it directly.
QMessageBox *visibleMessageBox()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

// A null name matches descendants of the type whatever they are called. isVisible() also requires
// the ancestors to be shown, so a sheet kept hidden after use is passed over, and a null result
// can serve as proof that a sheet has closed.
template<typename Widget> Widget *visibleChild(QObject *root, const QString &name = QString())
{
    for (Widget *widget : root->findChildren<Widget *>(name)) {
        if (widget->isVisible())
            return widget;
    }
    return nullptr;
}

// The text must match exactly. isVisibleTo() asks whether the button would show if the given
// widget were shown, so a button on a hidden page inside that widget is skipped. The first match
// wins, and null means there is none.
BrevaneButton *buttonLabelled(QWidget *within, const QString &text)
{
    for (BrevaneButton *button : within->findChildren<BrevaneButton *>()) {
        if (button->text() == text && button->isVisibleTo(within))
            return button;
    }
    return nullptr;
}

// Opens the combo box's list and clicks the item, as a researcher picks from it.
void choose(QComboBox *combo, const QString &text)
{
    // findText gives -1 for a text the list does not offer. The assertions here leave just this
    // function, so after a failure the test itself goes on with the choice not made.
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    combo->showPopup();
    QAbstractItemView *list = combo->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, conditionWait));
    // The popup view shows the combo box's own model, so the row from findText must be joined with
    // the box's model column and the view's root to give the item on screen.
    const QModelIndex item = list->model()->index(index, combo->modelColumn(), list->rootIndex());
    // The item may lie outside the visible part of a long list. Without the scroll its rectangle
    // would be outside the viewport and the click would miss it.
    list->scrollTo(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
    // A click beside the item can close the popup too, so the closing alone proves nothing; the
    // current index is compared afterwards.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); }, conditionWait));
    ASSERT_EQ(combo->currentIndex(), index);
}

QAction *actionLabelled(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Holds one application and one home folder for the whole walk. launchApplication() fills app and
// window, and the accessors after it dereference them, so those work from a launch until the
// resets that end it. The helpers act through widgets and then wait on state or on the store, so
// that a step begins when the one before has taken effect.
class ResearchJourneyTest : public testing::Test, public QuilletTest::AppStateFixture
{
protected:
    // HOME is read in the initialiser list, before the body replaces it; the destructor puts that
    // value back for whatever runs later in the same process.
    ResearchJourneyTest()
        : m_savedHome(qgetenv("HOME"))
        , home(folder.filePath(QStringLiteral("home")))
        , studies(folder.filePath(QStringLiteral("home/Studies")))
        , exportsFolder(folder.filePath(QStringLiteral("home/Exports")))
        , speech(folder.filePath(QStringLiteral("speech")))
    {
        // A new user: an empty home folder of the test's own, which the save panels start from.
        QDir().mkpath(studies);
        QDir().mkpath(exportsFolder);
        QDir().mkpath(speech);
        // Qt on Unix takes the home folder from this variable, so it has to be set before the
        // application starts. Step 1 checks that the New Project panel opens there.
        qputenv("HOME", home.toUtf8());
        // One model that generates text and one that makes embeddings. The code suggestions of
        // step 3 need the first and the semantic search of step 6 the second, both after their
        // screens are pointed at this server.
        server.setInstalledModels({ QStringLiteral("qwen2.5:3b"), QStringLiteral("nomic-embed-text:latest") });
    }

    ~ResearchJourneyTest() override
    {
        // The window was built on a reference to the application state, so it goes first. Both are
        // gone before HOME changes back, so their teardown still sees the test's home folder.
        window.reset();
        app.reset();
        qputenv("HOME", m_savedHome);
    }

    // Starts the application as its entry point does: one state on the user's settings, one main window, then
    // the reopening of the project left open at the last quit.
    void launchApplication()
    {
        // Both app and window must be empty or already reset when this runs, because assigning app
        // destroys an earlier state that an old window would still refer to. The test resets them
        // itself before it launches a second time.
        app = launch();
        TranscriptionEngine::Settings settings;
        // The recogniser is the real one, while the models folder lies inside the test's own
        // folder. Both launches name the same folder, so the second finds whatever the first put
        // there.
        settings.recognizerProvider = std::make_shared<PocketsphinxRecognizerProvider>();
        settings.modelsFolder = folder.filePath(QStringLiteral("models"));
        // The engine is put in place before the window exists and before the last project is
        // reopened, so a transcription asked for through the window runs on it.
        app->transcriptionCoordinator().useEngine(std::make_shared<TranscriptionEngine>(settings), QString());
        window = std::make_unique<MainWindow>(*app);
        window->resize(1180, 760);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), conditionWait));
        app->restoreLastProject();
        QuilletTest::landed(*app);
    }

    // Null while the start window is shown, which is how the test tells a closed project from an
    // open one. The window state, the session and the store are all reached by dereferencing, so
    // they need an open project.
    ProjectView *projectView() const { return window->rootView()->projectView(); }
    ProjectViewState &windowState() const { return projectView()->state(); }
    ProjectSession &session() const { return *app->currentSession(); }
    const BrevaneDatabase &store() const { return app->currentBundle()->database(); }
    // The cast gives null when the router shows a screen of another type, so the callers' null
    // checks also prove that the right screen opened. The test asks again after it comes back to a
    // screen and does not use the pointer from the earlier visit.
    template<typename Screen> Screen *screen() const
    {
        return qobject_cast<Screen *>(projectView()->router()->currentScreen());
    }

    // A click on the destination's row in the sidebar.
    void go(const ProjectSidebarItem &destination)
    {
        ProjectSidebarList *list = projectView()->sidebar()->list();
        const QModelIndex index = projectView()->sidebar()->indexFor(destination);
        // The index is invalid when the sidebar has no row for the destination, for example a
        // recording that is not listed. The assertions leave just this function, so a failed move
        // shows up again in the caller's check of the screen.
        ASSERT_TRUE(index.isValid());
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        QCoreApplication::processEvents();
        // The selection is what the window state was asked for and the router's destination is
        // what is on display. Both are compared because one could change without the other.
        ASSERT_EQ(windowState().selection(), destination);
        ASSERT_EQ(projectView()->router()->currentDestination(), destination);
        // Screens read on the job runner: the researcher looks once they show what they read.
        settle();
    }

    // Lets the job runner finish and delivers what its jobs posted.
    void settle() const
    {
        // Delivering a job's result can start another job. Each round waits for the running jobs
        // and then delivers what they posted, so four rounds follow a chain of up to four jobs,
        // such as a save that triggers a reload that triggers a count.
        for (int round = 0; round < 4; ++round) {
            app->jobs().waitForIdle(longWait);
            QCoreApplication::processEvents();
        }
    }

    // Chooses the file through the window's own import panel, then starts the first transcription from its sheet.
    Recording importThroughThePanel(const QString &path)
    {
        QTest::mouseClick(projectView()->sidebar()->importButton(), Qt::LeftButton);
        QFileDialog *panel = nullptr;
        // EXPECT stands here in place of ASSERT, which cannot be used in a function that returns a
        // value. The failing paths return a default Recording instead, and the test stops on its
        // null id.
        EXPECT_TRUE(QTest::qWaitFor([&] { return (panel = visibleChild<QFileDialog>(projectView())) != nullptr; },
                                    conditionWait));
        if (!panel)
            return {};
        panel->selectFile(path);
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        // This ends the panel as its Open button would, with the file selected above.
        QMetaObject::invokeMethod(panel, "accept");
        FirstTranscriptionSheet *sheet = nullptr;
        // The sheet comes after the import itself, which has a whole media file to take in, so
        // this wait is twice as long as conditionWait.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return (sheet = projectView()->firstTranscriptionSheet()) != nullptr; }, 60'000));
        // The sheet alone is not enough: the pending recording tells which file was imported. If
        // either is missing, the window's load error is the most useful thing to report.
        if (!sheet || !windowState().transcriptions().pendingFirstTranscribe()) {
            ADD_FAILURE() << (windowState().loadError() ? windowState().loadError()->message.toStdString()
                                                        : "no transcription sheet after the import");
            return {};
        }
        // Copied before Start is clicked, because the state holds it just while it waits for its
        // first transcription. The copy keeps the status it had at import, so callers fetch the
        // recording again by id to see the outcome.
        const Recording recording = *windowState().transcriptions().pendingFirstTranscribe();
        // The speaker choice stays at its default, the first in the list. Whether two speakers
        // were then found is checked later in the store.
        EXPECT_EQ(sheet->speakerPicker()->currentText(), FirstTranscriptionSheet::speakerChoices().first().first);
        QTest::mouseClick(sheet->startButton(), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const std::optional<Recording> stored = store().fetchRecording(recording.id);
                // The wait ends when the status has left both early stages, not when it reaches
                // transcribed. A failed transcription therefore ends it at once instead of after
                // four minutes, and the test reports the wrong status. The window state must agree
                // as well, so that the screens do not lag behind the store.
                return stored && stored->status != RecordingStatus::imported
                    && stored->status != RecordingStatus::transcribing
                    && !windowState().transcriptions().isTranscribing(recording.id);
            },
            longWait));
        settle();
        return recording;
    }

    // The editor's line list.
    QPoint textPoint(TranscriptEditorView &editor, int row) const
    {
        // Gives a point in viewport coordinates a few pixels inside the line's text, clear of the
        // speaker header and of the row's edges. The scroll has to come first because it moves the
        // row's rectangle.
        TranscriptListView *list = editor.list();
        const QModelIndex index = list->lineModel()->index(row);
        list->scrollTo(index);
        return list->lineDelegate()->textRect(list->visualRect(index), index).topLeft() + QPoint(4, 6);
    }
    void clickLine(TranscriptEditorView &editor, int row, Qt::KeyboardModifiers modifiers = {}) const
    {
        QTest::mouseClick(editor.list()->viewport(), Qt::LeftButton, modifiers, textPoint(editor, row));
    }
    QMenu *openLineMenu(TranscriptEditorView &editor, int row) const
    {
        // QTest's mouse events go straight to the widget and do not produce a context menu event,
        // so one is built by hand. It needs the same point twice, in the viewport for finding the
        // line and on the screen for placing the menu.
        const QPoint point = textPoint(editor, row);
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, editor.list()->viewport()->mapToGlobal(point));
        QApplication::sendEvent(editor.list()->viewport(), &event);
        QMenu *menu = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // The caller deletes the menu after use. The search takes the first menu with this
                // name, so one left over from an earlier line would be returned in place of the
                // new one.
                return (menu = editor.findChildren<QMenu *>(QStringLiteral("lineContextMenu")).value(0)) != nullptr;
            },
            conditionWait));
        return menu;
    }
    // Waits for a visible sheet of the given type. After the timeout the result is null and the
    // failure is already recorded, so callers assert on the pointer before they use it.
    template<typename Sheet> Sheet *waitForSheet(QWidget *within) const
    {
        Sheet *sheet = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (sheet = visibleChild<Sheet>(within)) != nullptr; }, conditionWait));
        return sheet;
    }
    // Waits for the screen's autosave to reach the store.
    void waitForSaved(AutosaveStatusLabel *label) const
    {
        // The label is compared as text, so one that still reads Saved from an earlier edit passes
        // at once. A step that must prove its own save checks for the saving text first.
        EXPECT_TRUE(QTest::qWaitFor([&] { return label->text() == QStringLiteral("Saved"); }, conditionWait))
            << label->text().toStdString();
    }

    // Every export of the exports screen lands in the exports folder under the name it suggested.
    void saveUnderSuggestedNames(ExportWriter &writer)
    {
        // Replaces the save panel. The extension arrives without its dot, which is added here. The
        // name is recorded before onChosen runs, so lastExport in the test can look it up as soon
        // as the click that started the export returns.
        writer.setLocationChooser([this](const QString &suggestedName, const QString &extension,
                                         std::function<void(const QString &)> onChosen) {
            suggestedFiles << suggestedName + u'.' + extension;
            onChosen(QDir(exportsFolder).filePath(suggestedName + u'.' + extension));
        });
    }
    QString exported(const QString &fileName) const
    {
        // A file that does not exist has size 0, so one condition covers both missing and empty.
        // QFileInfo is made anew at each poll because it may cache what it read. A size above zero
        // shows that writing has begun, and settle() then lets the writing job end before the file
        // is read.
        const QString path = QDir(exportsFolder).filePath(fileName);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo(path).size() > 0; }, 60'000)) << fileName.toStdString();
        settle();
        return path;
    }

    QByteArray m_savedHome;
    QString home;
    QString studies;
    QString exportsFolder;
    QString speech;
    // Declared before the application and the window, so it is destroyed after them and stays up
    // while its clients go.
    FakeOllamaServer server;
    // The window depends on this state, so the two stay in this order: members are destroyed in
    // reverse, which takes the window down first, as the destructor does explicitly.
    std::unique_ptr<AppState> app;
    std::unique_ptr<MainWindow> window;
    // One entry for each save, in the order they were asked for, so the last is the export just
    // started.
    QStringList suggestedFiles;
};

// The steps form one test because each needs what the ones before it stored: the evidence of step
// 5 points to codings of step 3, and the relaunch expects all of it. ASSERT guards what later
// lines dereference or click, and EXPECT is for findings the walk can go on without.
TEST_F(ResearchJourneyTest, AStudyGoesFromTwoRecordingsToAnExportedFindingAndSurvivesARelaunch)
{
    // Checked before anything slow starts. The other tools, ffmpeg, unzip and pdftotext, have no
    // check here; runTool reports them when a call fails.
    ASSERT_TRUE(toolsAvailable()) << "flite and sox make the interviews of this test";
    ASSERT_TRUE(QFileInfo(PocketsphinxRecognizerProvider::defaultModelSource().toLocalFile()).isDir())
        << "the pocketsphinx English model (pocketsphinx-en-us) is needed";
    QElapsedTimer clock;
    clock.start();

    // Two interviews, spoken at test time: the nurse's as a WAV, the clinic's inside an MP4 video.
    const auto scripts = standardScripts();
    // The base name given here matters: it becomes the recording's display name, which later steps
    // look for in the store, in the search results and in the export names.
    const Dialogue nurse = buildDialogue(speech, QStringLiteral("Ward night interview"), scripts[0].second);
    const Dialogue clinic = buildDialogue(speech, QStringLiteral("clinic"), scripts[4].second);
    const QString clinicVideo = QDir(speech).filePath(QStringLiteral("Clinic day interview.mp4"));
    // The picture is a plain grey frame generated for the length of the dialogue, and -shortest
    // ends the video with the shorter of the two inputs. At five frames a second one frame lasts
    // 0.2 seconds, the same as the tolerance in the duration check below.
    runTool(QStringLiteral("ffmpeg"),
            { QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
              QStringLiteral("-i"), QStringLiteral("color=c=gray:s=64x48:r=5:d=%1").arg(clinic.durationSeconds),
              QStringLiteral("-i"), clinic.audioPath, QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
              QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest"), clinicVideo });

    // 1. First launch: the start window, New Project through its panel, which starts in the home folder.
    launchApplication();
    ASSERT_NE(window->rootView()->welcomeView(), nullptr);
    EXPECT_TRUE(window->rootView()->welcomeView()->isVisible());
    // The list is absent, not merely empty. After the relaunch in step 9 the same accessor must
    // give a list.
    EXPECT_EQ(window->rootView()->welcomeView()->recentProjectsList(), nullptr) << "a new user has no recent project";
    QTest::mouseClick(window->rootView()->welcomeView()->newProjectButton(), Qt::LeftButton);
    QFileDialog *newPanel = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (newPanel = visibleChild<QFileDialog>(window.get())) != nullptr; },
                                conditionWait));
    // Compared as canonical paths, since a temporary folder may be reached through a symbolic link
    // and the two spellings would then differ for the same folder.
    EXPECT_EQ(QDir(newPanel->directory()).canonicalPath(), QDir(home).canonicalPath());
    const QString package = QDir(studies).filePath(QStringLiteral("Night Shift Study.qproj"));
    newPanel->selectFile(package);
    QMetaObject::invokeMethod(newPanel, "accept");
    ASSERT_TRUE(QTest::qWaitFor([&] { return projectView() != nullptr && projectView()->isVisible(); }, conditionWait));
    settle();
    // A project is a folder on disk, and its title is that folder's name without the .qproj
    // suffix.
    EXPECT_TRUE(QFileInfo(package).isDir());
    EXPECT_EQ(windowState().projectTitle(), QStringLiteral("Night Shift Study"));
    EXPECT_EQ(projectView()->windowTitle(), QStringLiteral("Night Shift Study"));
    // Without a recording the window guides to the first import.
    auto *guide = screen<WelcomeGuideView>();
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(guide->importButton()->isVisible());

    // 2. Both interviews through the import panel, transcribed with the speakers found.
    const Recording nurseRecording = importThroughThePanel(nurse.audioPath);
    ASSERT_FALSE(nurseRecording.id.isNull());
    const Recording clinicRecording = importThroughThePanel(clinicVideo);
    ASSERT_FALSE(clinicRecording.id.isNull());
    // The message is evaluated just when the check fails, that is when there is a load error to
    // dereference.
    EXPECT_FALSE(windowState().loadError()) << windowState().loadError()->message.toStdString();
    ASSERT_EQ(windowState().recordings().size(), 2);
    for (const auto &[recording, dialogue] :
         { std::pair { nurseRecording, &nurse }, std::pair { clinicRecording, &clinic } }) {
        SCOPED_TRACE(recording.displayName.toStdString());
        // Read again from the store, because the recording returned by the import still has its
        // earlier status. The relative path is resolved against the session's root, so the
        // original file must be found inside the project.
        const Recording stored = *store().fetchRecording(recording.id);
        EXPECT_EQ(stored.status, RecordingStatus::transcribed);
        EXPECT_NEAR(stored.durationSeconds, dialogue->durationSeconds, 0.2);
        EXPECT_TRUE(QFileInfo::exists(QDir(session().rootURL()).filePath(stored.originalRelpath)));
        EXPECT_EQ(store().fetchRecordingSpeakers(recording.id).size(), 2);
        QStringList words;
        for (const Segment &segment : store().fetchRecordingSegments(recording.id))
            words += normalisedWords(segment.text);
        // The rate counts wrong, missing and extra words against the length of the reference, so
        // with 40 reference words 20 errors would still pass. Recognition of synthetic voices is
        // not exact, and for that reason later steps search for a line typed in by hand and not
        // for recognised words.
        EXPECT_LE(wordErrorRate(dialogue->referenceWords(), words), 0.5) << words.join(u' ').toStdString();
    }
    EXPECT_EQ(store().fetchRecording(clinicRecording.id)->sourceKind, SourceKind::video);
    EXPECT_EQ(store().fetchRecording(nurseRecording.id)->displayName, QStringLiteral("Ward night interview"));

    // 1 (continued). The study frame, which Research Home asks for once there is something to study.
    go(ProjectSidebarItem::researchHome());
    auto *home = screen<ProjectDashboardView>();
    ASSERT_NE(home, nullptr);
    // The label of this button tells which step the study has reached. The test meets it three
    // times: here, then as Build your codebook once the frame is saved, and as Review your
    // findings in step 7.
    ASSERT_EQ(home->button(QStringLiteral("nextStepButton"))->text(), QStringLiteral("Define Study Frame"));
    QTest::mouseClick(home->button(QStringLiteral("nextStepButton")), Qt::LeftButton);
    StudyFrameEditorSheet *frameSheet = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (frameSheet = projectView()->studyFrameSheet()) != nullptr; }, conditionWait));
    QTest::keyClicks(frameSheet->researchQuestionEditor(), QStringLiteral("How do night nurses keep work going?"));
    QTest::keyClicks(frameSheet->scopeEditor(), QStringLiteral("Two interviews: a ward and a clinic"));
    QTest::keyClicks(frameSheet->workingLensEditor(), QStringLiteral("Workarounds as knowledge"));
    QTest::mouseClick(frameSheet->saveButton(), Qt::LeftButton);
    // Saving is taken as done when the window state says the editing has ended. The frame is then
    // read from that state, and the dashboard is fetched again before its button is read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !windowState().isEditingStudyFrame(); }, conditionWait));
    EXPECT_EQ(windowState().studyFrame().researchQuestion, QStringLiteral("How do night nurses keep work going?"));
    home = screen<ProjectDashboardView>();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->button(QStringLiteral("nextStepButton"))->text(), QStringLiteral("Build your codebook"));

    // 3. The nurse's transcript in the editor.
    window->activateWindow();
    // The steps from here on send keys and check the focus. A widget reports hasFocus() just in
    // the active window, so these checks would fail with the window in the background.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), conditionWait));
    go(ProjectSidebarItem::recording(nurseRecording.id));
    auto *editor = screen<TranscriptEditorView>();
    ASSERT_NE(editor, nullptr) << "a transcribed recording opens in the transcript editor";
    TranscriptEditorState &transcript = editor->state();
    ASSERT_TRUE(QTest::qWaitFor([&] { return transcript.hasLoaded(); }, conditionWait));
    // The row numbers below rest on this count: 0 is the opening line, 1 the nurse's line, 2 the
    // question about the manager and 3 the long last line.
    ASSERT_EQ(transcript.segments().size(), 4) << "one line per speaker turn";
    // Returns a copy of the segment, so longLine further down keeps the text and id from before
    // the split. It reads the state of this visit to the editor; codedLine takes its place after
    // the return from the codebook.
    const auto line = [&](int row) { return transcript.segments().at(row); };
    // Reads the database afresh at each call, so the checks compare what was saved with what the
    // editor shows. An unknown id fails the test and gives a default segment.
    const auto storedLine = [&](const QUuid &id) {
        for (const Segment &segment : store().fetchRecordingSegments(nurseRecording.id)) {
            if (segment.id == id)
                return segment;
        }
        ADD_FAILURE() << "no stored line " << id.toString().toStdString();
        return Segment();
    };

    // The first speaker is named from the header of the first line.
    {
        TranscriptListView *list = editor->list();
        const QModelIndex first = list->lineModel()->index(0);
        list->scrollTo(first);
        const QRect row = list->visualRect(first);
        std::optional<QPoint> header;
        // Where the speaker's name is drawn is known to the delegate alone, so the row is probed
        // on a grid, every 4 pixels across and every 2 down, until the delegate reports a speaker.
        // The test on header in both loops stops the search at the first hit.
        for (int y = row.top(); y < row.bottom() && !header; y += 2) {
            for (int x = row.left(); x < row.right() && !header; x += 4) {
                if (list->lineDelegate()->hitTest(row, first, QPoint(x, y)).kind
                    == TranscriptLineDelegate::Hit::Kind::speaker)
                    header = QPoint(x, y);
            }
        }
        ASSERT_TRUE(header) << "the first line shows its speaker";
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, *header);
        auto *popover = waitForSheet<SpeakerPopover>(editor);
        ASSERT_NE(popover, nullptr);
        // The field opens with the present name in it; selecting it all makes the typed name
        // replace it instead of being added to it.
        popover->nameField()->selectAll();
        QTest::keyClicks(popover->nameField(), QStringLiteral("Interviewer"));
        QTest::keyClick(popover->nameField(), Qt::Key_Return);
    }
    // Kept as an id because a rename belongs to the speaker and not to the line. The same id is
    // looked up again after the relaunch. The loop below makes sure that the other speaker did not
    // get the new name.
    const QUuid interviewer = *line(0).speakerId;
    EXPECT_EQ(transcript.speakerLookup().value(interviewer).displayName, QStringLiteral("Interviewer"));
    for (const Speaker &speaker : store().fetchRecordingSpeakers(nurseRecording.id)) {
        if (speaker.id == interviewer)
            EXPECT_EQ(speaker.displayName, QStringLiteral("Interviewer"));
        else
            EXPECT_NE(speaker.displayName, QStringLiteral("Interviewer"));
    }

    // A misheard line corrected in the line's text editor.
    const QString managerLine = QStringLiteral("What changed when the new manager arrived?");
    clickLine(*editor, 2);
    {
        QAbstractButton *edit = editor->lineActions()->findChild<QAbstractButton *>(QStringLiteral("editLine"));
        ASSERT_TRUE(edit && edit->isVisible());
        QTest::mouseClick(edit, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor->textEditor()->isVisible(); }, conditionWait));
        EXPECT_TRUE(editor->textEditor()->hasFocus());
        editor->textEditor()->selectAll();
        QTest::keyClicks(editor->textEditor(), managerLine);
        QTest::mouseClick(editor->findChild<QAbstractButton *>(QStringLiteral("saveText")), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->textEditor()->isVisible(); }, conditionWait));
    }
    EXPECT_EQ(line(2).text, managerLine);
    // The editor's state and the store are checked separately: the first could show the new text
    // although the save had failed. The edited flag marks the line as changed by hand.
    EXPECT_EQ(storedLine(line(2).id).text, managerLine);
    EXPECT_TRUE(storedLine(line(2).id).edited);

    // The long last line split in two, the halves merged again, and both undone: the line is as it was.
    const Segment longLine = line(3);
    {
        QMenu *menu = openLineMenu(*editor, 3);
        ASSERT_NE(menu, nullptr);
        actionLabelled(menu, QStringLiteral("Split Segment\u2026"))->trigger();
        delete menu;
        auto *sheet = waitForSheet<SplitSegmentSheet>(editor);
        ASSERT_NE(sheet, nullptr);
        ASSERT_GE(sheet->wordButtons().size(), 4);
        // The fourth word, index 3, hence the size check above. The test does not depend on which
        // half this word falls into: the two halves, joined with one space, must give back the
        // original text.
        QTest::mouseClick(sheet->wordButtons().at(3), Qt::LeftButton);
        QTest::mouseClick(sheet->splitButton(), Qt::LeftButton);
    }
    ASSERT_EQ(editor->list()->model()->rowCount(), 5);
    EXPECT_EQ(store().fetchRecordingSegments(nurseRecording.id).size(), 5);
    EXPECT_EQ(line(3).text + u' ' + line(4).text, longLine.text);
    clickLine(*editor, 3);
    // The shift-click extends the selection from row 3 to row 4. The menu is then opened on row 4,
    // inside the selection, which has to survive it because the merge acts on the selected lines.
    clickLine(*editor, 4, Qt::ShiftModifier);
    {
        QMenu *menu = openLineMenu(*editor, 4);
        ASSERT_NE(menu, nullptr);
        QAction *merge = actionLabelled(menu, QStringLiteral("Merge Selected Lines"));
        ASSERT_NE(merge, nullptr);
        merge->trigger();
        delete menu;
    }
    ASSERT_EQ(editor->list()->model()->rowCount(), 4);
    EXPECT_EQ(line(3).text, longLine.text);
    QAction *undo = editor->action(QStringLiteral("undo"));
    // The tooltip names the action that the next undo would take back. Undo runs backwards, so
    // first the merge goes and five lines return, then the split goes and four are left.
    EXPECT_EQ(undo->toolTip(), QStringLiteral("Undo Merge 2 Lines"));
    QTest::keyClick(editor->list(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(store().fetchRecordingSegments(nurseRecording.id).size(), 5);
    EXPECT_EQ(undo->toolTip(), QStringLiteral("Undo Split Segment"));
    QTest::keyClick(editor->list(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(editor->list()->model()->rowCount(), 4);
    // Undoing the split must bring back the same line and not a new one with equal text, since
    // lines are looked up by id here and in the store.
    EXPECT_EQ(line(3).id, longLine.id);
    EXPECT_EQ(storedLine(longLine.id).text, longLine.text);

    // Without codes the editor points to the codebook, where the first two are made.
    QWidget *noCodes = editor->findChild<QWidget *>(QStringLiteral("noCodesBanner"));
    ASSERT_TRUE(noCodes && noCodes->isVisible());
    QTest::mouseClick(buttonLabelled(noCodes, QStringLiteral("Open Codebook")), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(windowState().selection(), ProjectSidebarItem::codebook());
    auto *codebook = screen<CodebookView>();
    ASSERT_NE(codebook, nullptr);
    // Captures the codebook pointer by reference, so it still works in step 4 after the pointer
    // has been set to the screen opened there. The first code is made from the empty state's
    // button and later ones from the regular button, whichever is on display.
    const auto newCode = [&](const QString &name, const QString &parentName) {
        QTest::mouseClick(codebook->emptyState()->isVisible() ? codebook->emptyState()->actionButton()
                                                              : codebook->newCodeButton(),
                          Qt::LeftButton);
        CodeFormSheet *form = codebook->codeForm();
        ASSERT_NE(form, nullptr);
        QTest::keyClicks(form->nameField(), name);
        if (!parentName.isEmpty())
            choose(form->parentPicker(), parentName);
        QTest::mouseClick(form->saveButton(), Qt::LeftButton);
        // The form counts as closed when the screen no longer has one. The settling after it lets
        // the new code reach the list, so the next call finds the right button and the parent
        // picker can offer the code.
        ASSERT_TRUE(QTest::qWaitFor([&] { return codebook->codeForm() == nullptr; }, conditionWait));
        settle();
    };
    newCode(QStringLiteral("Night work"), QString());
    newCode(QStringLiteral("Not heard"), QString());
    EXPECT_EQ(codebook->model()->rowCount(), 2);

    // Back in the transcript: the palette finds a code by its first letters, digits code whole lines.
    go(ProjectSidebarItem::recording(nurseRecording.id));
    editor = screen<TranscriptEditorView>();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->state().hasLoaded(); }, conditionWait));
    // A new visit to the editor with its own state. The references transcript and line belong to
    // the earlier visit and are not used from here on.
    TranscriptEditorState &coding = editor->state();
    const auto codedLine = [&](int row) { return coding.segments().at(row); };
    ASSERT_EQ(coding.codebook().size(), 2) << "the editor reads the codes made in the codebook";
    EXPECT_FALSE(editor->findChild<QWidget *>(QStringLiteral("noCodesBanner"))->isVisible());
    // Takes the view as an argument so that it serves both transcripts. The C key opens the
    // palette for the clicked line, and Return applies what was found: nigh leads to Night work.
    // Unheard, typed later in the clinic's transcript, matches no code, so Return makes a new one
    // and applies it.
    const auto applyFromPalette = [&](TranscriptEditorView &view, int row, const QString &typed) {
        clickLine(view, row);
        QTest::keyClick(view.list(), Qt::Key_C);
        QuickCodePanel *palette = view.quickCodePanel();
        ASSERT_NE(palette, nullptr);
        QTest::keyClicks(palette->searchField(), typed);
        QTest::keyClick(palette->searchField(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.quickCodePanel() == nullptr; }, conditionWait));
    };
    // The key follows the code's place in the codebook: index 0 is the key 1, index 1 the key 2.
    // It is worked out from the state so that the test does not fix an order of codes, and it
    // holds for the first nine.
    const auto digitFor = [](const TranscriptEditorState &state, const QString &name) {
        for (qsizetype index = 0; index < state.codebook().size(); ++index) {
            if (state.codebook()[index].name == name)
                return Qt::Key(Qt::Key_1 + index);
        }
        ADD_FAILURE() << "no code " << name.toStdString();
        return Qt::Key_0;
    };
    // The local model suggests a code for the opening line, which is accepted, and for the nurse's line, which
    // is not: Suggest is offered on lines without a code of their own, so this comes before the coding by hand.
    auto *suggestions = editor->findChild<SuggestionState *>();
    ASSERT_NE(suggestions, nullptr);
    suggestions->setServer(server.baseUrl());
    suggestions->probeAIEnvironment();
    // A completed probe is not sufficient, since it can also end without a usable environment.
    // Both are needed before a suggestion can be asked for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return suggestions->aiProbeCompleted() && suggestions->aiEnvironment(); },
                                conditionWait));
    // The model answers with a place in the list it was shown, counted from 1. If Not heard is the
    // second code, its index is 1 and the answer is 2. A result of 0 means the code was not found,
    // which the assertion below rejects.
    const qsizetype notHeardChoice = [&] {
        for (qsizetype index = 0; index < coding.codebook().size(); ++index) {
            if (coding.codebook()[index].name == QStringLiteral("Not heard"))
                return index + 1;
        }
        return qsizetype(0);
    }();
    ASSERT_GT(notHeardChoice, 0);
    // Both questions get this one answer, so the accepted and the rejected card suggest the same
    // code and differ just in what is done with them.
    server.answerEveryGenerate(modelChoice(int(notHeardChoice), QStringLiteral("Nobody asked the staff.")));
    const QUuid opening = codedLine(0).id;
    const QUuid nightShift = codedLine(1).id;
    // Asked from the line's menu (the hover strip's Suggest, which follows the pointer); the answer is drawn as
    // a card under the line.
    const auto askAbout = [&](int row) {
        // The suggestion is tracked by line id. The action is found by its object name and its
        // label is checked apart, so a changed label is reported as that and not as a missing
        // action.
        const QUuid id = codedLine(row).id;
        clickLine(*editor, row);
        QMenu *menu = openLineMenu(*editor, row);
        ASSERT_NE(menu, nullptr);
        QAction *suggest = menu->findChild<QAction *>(QStringLiteral("suggestFromMenu"));
        ASSERT_TRUE(suggest && suggest->isEnabled());
        EXPECT_EQ(suggest->text(), QStringLiteral("Suggest a Code"));
        suggest->trigger();
        delete menu;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const std::optional<SuggestionUIState> card = suggestions->stateFor(id);
                return card && card->kind == SuggestionUIState::Kind::suggested;
            },
            conditionWait));
        // The card adds height below the line. The list has to finish its layout and bring the
        // line into view before cardButtonRect can give a place that a click reaches.
        editor->list()->settle();
        editor->list()->scrollTo(editor->list()->lineModel()->indexOf(id));
    };
    const auto clickCard = [&](const QUuid &id, TranscriptLineDelegate::CardButton button) {
        const QRect rect = editor->list()->cardButtonRect(id, button);
        ASSERT_FALSE(rect.isEmpty()) << "the card shows its button";
        QTest::mouseClick(editor->list()->viewport(), Qt::LeftButton, {}, rect.center());
    };
    // Both lines are asked about before either card is answered, so the two cards are open
    // together and each click must reach the card of its own line.
    askAbout(0);
    askAbout(1);
    clickCard(opening, TranscriptLineDelegate::CardButton::accept);
    clickCard(nightShift, TranscriptLineDelegate::CardButton::reject);
    // Leaves out codings made by hand, so the counts below concern just the model's suggestions.
    // Rejected ones are included, because a rejection stays in the store with its own status.
    const auto suggested = [&](const QUuid &lineId) {
        QList<CodeAssignment> found;
        for (const CodeAssignment &assignment : store().fetchCodeAssignments(lineId)) {
            if (assignment.source == CodeAssignmentSource::aiSuggested)
                found.append(assignment);
        }
        return found;
    };
    ASSERT_EQ(suggested(opening).size(), 1);
    EXPECT_EQ(suggested(opening).first().status, CodeAssignmentStatus::accepted);
    EXPECT_EQ(suggested(opening).first().aiRationale, QStringLiteral("Nobody asked the staff."));
    ASSERT_EQ(suggested(nightShift).size(), 1);
    EXPECT_EQ(suggested(nightShift).first().status, CodeAssignmentStatus::rejected);
    EXPECT_EQ(coding.acceptedCodes(opening).size(), 1);
    EXPECT_TRUE(coding.acceptedCodes(nightShift).isEmpty()) << "a rejected suggestion adds no code";

    applyFromPalette(*editor, 1, QStringLiteral("nigh"));
    // value(0) gives a default code when the line has none, so a missing coding fails the
    // comparison instead of reading past the end of the list.
    EXPECT_EQ(coding.acceptedCodes(codedLine(1).id).value(0).name, QStringLiteral("Night work"));
    clickLine(*editor, 3);
    QTest::keyClick(editor->list(), digitFor(coding, QStringLiteral("Not heard")));
    EXPECT_EQ(coding.acceptedCodes(codedLine(3).id).value(0).name, QStringLiteral("Not heard"));
    EXPECT_EQ(store().fetchCodeAssignments(codedLine(3).id).size(), 1);

    // Two words of the corrected line coded from the phrase sheet.
    clickLine(*editor, 2);
    // The strip of line actions follows the pointer, so the pointer is placed over the line before
    // the strip's button is looked for.
    QTest::mouseMove(editor->list()->viewport(), textPoint(*editor, 2));
    QString phrase;
    {
        auto *codeSelection = editor->lineActions()->findChild<QAbstractButton *>(QStringLiteral("codeSelection"));
        ASSERT_TRUE(codeSelection && codeSelection->isVisible());
        QTest::mouseClick(codeSelection, Qt::LeftButton);
        auto *sheet = waitForSheet<CodeSelectionSheet>(editor);
        ASSERT_NE(sheet, nullptr);
        // Matches by prefix, so a word is found even if its button carries punctuation after it.
        // In the corrected line exactly one word begins with new and one with manager.
        const auto wordButton = [&](const QString &word) -> QAbstractButton * {
            for (QAbstractButton *button : sheet->wordButtons()) {
                if (button->text().startsWith(word))
                    return button;
            }
            return nullptr;
        };
        ASSERT_TRUE(wordButton(QStringLiteral("new")) && wordButton(QStringLiteral("manager")));
        QTest::mouseClick(wordButton(QStringLiteral("new")), Qt::LeftButton);
        QTest::mouseClick(wordButton(QStringLiteral("manager")), Qt::LeftButton);
        ASSERT_TRUE(sheet->phrase());
        // The text is copied now because the sheet closes once a code is chosen. The two clicks
        // mark the range from the first word to the second, here the two neighbouring words.
        phrase = sheet->phrase()->text;
        QAbstractButton *notHeard = nullptr;
        for (QAbstractButton *button : sheet->codeButtons()) {
            if (button->text().contains(QStringLiteral("Not heard")))
                notHeard = button;
        }
        ASSERT_NE(notHeard, nullptr);
        QTest::mouseClick(notHeard, Qt::LeftButton);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return visibleChild<CodeSelectionSheet>(editor) == nullptr; }, conditionWait));
    }
    EXPECT_EQ(phrase, QStringLiteral("new manager"));
    ASSERT_EQ(coding.acceptedAssignments(codedLine(2).id).size(), 1);
    // Kept for later: its id becomes the first piece of evidence in step 5, and the line's id is
    // what the search in step 6 must find. quotedText is given the whole line and has to return
    // just the coded words.
    const CodeAssignment phraseCoding = coding.acceptedAssignments(codedLine(2).id).first();
    const QUuid managerLineId = codedLine(2).id;
    EXPECT_EQ(phraseCoding.quotedText(managerLine), phrase);

    // The clinic's transcript: the codes made in the nurse's reach it, and whole lines are coded by digit.
    go(ProjectSidebarItem::recording(clinicRecording.id));
    auto *clinicEditor = screen<TranscriptEditorView>();
    ASSERT_NE(clinicEditor, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinicEditor->state().hasLoaded(); }, conditionWait));
    TranscriptEditorState &clinicTranscript = clinicEditor->state();
    ASSERT_EQ(clinicTranscript.segments().size(), 4);
    ASSERT_EQ(clinicTranscript.codebook().size(), 2);
    // A copy of the lines, used in step 4 after this editor has been left.
    const QList<Segment> clinicLines = clinicTranscript.segments();
    clickLine(*clinicEditor, 1);
    QTest::keyClick(clinicEditor->list(), digitFor(clinicTranscript, QStringLiteral("Night work")));
    clickLine(*clinicEditor, 2);
    QTest::keyClick(clinicEditor->list(), digitFor(clinicTranscript, QStringLiteral("Not heard")));
    EXPECT_EQ(clinicTranscript.acceptedCodes(clinicLines[1].id).value(0).name, QStringLiteral("Night work"));
    EXPECT_EQ(clinicTranscript.acceptedCodes(clinicLines[2].id).value(0).name, QStringLiteral("Not heard"));
    // A near-twin of a code, made from the palette here and folded into its twin in the codebook later.
    applyFromPalette(*clinicEditor, 3, QStringLiteral("Unheard"));
    EXPECT_EQ(clinicTranscript.acceptedCodes(clinicLines[3].id).value(0).name, QStringLiteral("Unheard"));
    EXPECT_EQ(store().fetchAllCodes().size(), 3);
    // Taken while the line is still coded Unheard. The merge in step 4 must keep this coding and
    // change just its code, since step 5 attaches the same id as evidence.
    const CodeAssignment clinicUnheard = clinicTranscript.acceptedAssignments(clinicLines[3].id).value(0);

    // 4. The codebook: a child code, the near-twin merged into its twin, and Browse by Code reading the quotes.
    go(ProjectSidebarItem::codebook());
    codebook = screen<CodebookView>();
    ASSERT_NE(codebook, nullptr);
    EXPECT_EQ(codebook->model()->rowCount(), 3) << "the code made from the clinic's palette is listed";
    newCode(QStringLiteral("Budget talk"), QStringLiteral("Not heard"));
    // Searches the tree from its first row, column 0, for an exact name. The recursion is needed
    // for child codes such as Budget talk, which are not among the top-level rows. The index is
    // invalid when nothing matches.
    const auto codeRow = [](QAbstractItemModel *model, const QString &name) {
        return model->match(model->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly | Qt::MatchRecursive)
            .value(0);
    };
    {
        const QModelIndex parent = codeRow(codebook->model(), QStringLiteral("Not heard"));
        const QModelIndex child = codeRow(codebook->model(), QStringLiteral("Budget talk"));
        ASSERT_TRUE(parent.isValid() && child.isValid());
        EXPECT_EQ(child.data(CodeTreeModel::DepthRole).toInt(), parent.data(CodeTreeModel::DepthRole).toInt() + 1);
        EXPECT_EQ(child.parent(), parent) << "a child is listed under its parent";
    }
    // Asks the store each time, so it can be polled while the merge runs; an empty result there
    // means the code is gone.
    const auto storedCode = [&](const QString &name) {
        for (const Code &code : store().fetchAllCodes()) {
            if (code.name == name)
                return std::optional<Code>(code);
        }
        return std::optional<Code>();
    };
    ASSERT_TRUE(storedCode(QStringLiteral("Budget talk")));
    EXPECT_EQ(storedCode(QStringLiteral("Budget talk"))->parentId, storedCode(QStringLiteral("Not heard"))->id);
    {
        // The row's context menu, built as a right-click builds it.
        std::unique_ptr<QMenu> menu(codebook->contextMenuFor(codeRow(codebook->model(), QStringLiteral("Unheard"))));
        ASSERT_NE(menu, nullptr);
        QMenu *mergeInto = actionLabelled(menu.get(), QStringLiteral("Merge Into\u2026"))->menu();
        ASSERT_NE(mergeInto, nullptr);
        actionLabelled(mergeInto, QStringLiteral("Not heard"))->trigger();
        QMessageBox *confirmation = nullptr;
        // trigger() has to return while the question is still open, so the confirmation must not
        // block in exec(). If it did, this line would not be reached and nothing could press the
        // button.
        ASSERT_TRUE(QTest::qWaitFor([&] { return (confirmation = visibleMessageBox()) != nullptr; }, conditionWait));
        EXPECT_EQ(confirmation->text(), QStringLiteral("Merge Codes?"));
        EXPECT_NE(confirmation->defaultButton()->text(), QStringLiteral("Merge")) << "Cancel is the default";
        for (QAbstractButton *button : confirmation->buttons()) {
            if (button->text() == QStringLiteral("Merge"))
                QTest::mouseClick(button, Qt::LeftButton);
        }
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !storedCode(QStringLiteral("Unheard")); }, conditionWait));
    settle();
    // rowCount() without a parent counts top-level rows alone: Night work and Not heard. Budget
    // talk sits under Not heard, so the store holds three codes in all.
    EXPECT_EQ(codebook->model()->rowCount(), 2) << "two top-level codes, one with a child";
    // The coding made with Unheard now points to the code it was merged into, still on the same
    // line.
    EXPECT_EQ(store().fetchCodeAssignments(clinicLines[3].id).value(0).codeId,
              storedCode(QStringLiteral("Not heard"))->id);

    go(ProjectSidebarItem::browseByCode());
    auto *browser = screen<CodeBrowserView>();
    ASSERT_NE(browser, nullptr);
    {
        const QModelIndex notHeardRow = codeRow(browser->codeList()->model(), QStringLiteral("Not heard"));
        ASSERT_TRUE(notHeardRow.isValid());
        browser->codeList()->scrollTo(notHeardRow);
        QTest::mouseClick(browser->codeList()->viewport(), Qt::LeftButton, {},
                          browser->codeList()->visualRect(notHeardRow).center());
    }
    settle();
    ASSERT_EQ(browser->state().selectedCodeId(), storedCode(QStringLiteral("Not heard"))->id);
    EXPECT_EQ(browser->detailPage(), QStringLiteral("quotes"));
    QStringList quoted;
    QSet<QUuid> quotedInterviews;
    for (const CodeQuote &quote : browser->state().shownQuotes()) {
        quoted << quote.text;
        quotedInterviews << quote.recordingId;
    }
    EXPECT_EQ(browser->quoteModel()->rowCount(), browser->state().shownQuotes().size());
    EXPECT_THAT(quoted, testing::Contains(phrase));
    EXPECT_TRUE(std::any_of(quoted.cbegin(), quoted.cend(), [&](const QString &text) {
        return text.contains(clinicLines[3].text);
    })) << "the merged code's quote moved with it";
    EXPECT_EQ(quotedInterviews.size(), 2);

    // 5. A research question, a finding answering it with evidence in two roles, a memo and a case profile.
    const QString question = QStringLiteral("How do night staff experience management change?");
    go(ProjectSidebarItem::researchQuestions());
    auto *questions = screen<ResearchQuestionsView>();
    ASSERT_NE(questions, nullptr);
    QTest::mouseClick(questions->emptyWorkspaceButton(), Qt::LeftButton);
    ASSERT_NE(questions->newQuestionSheet(), nullptr);
    QTest::keyClicks(questions->newQuestionSheet()->questionEditor(), question);
    // Return in this editor submits the question instead of starting a new line, so the store is
    // read straight after it.
    QTest::keyClick(questions->newQuestionSheet()->questionEditor(), Qt::Key_Return);
    ASSERT_EQ(store().fetchAllResearchQuestions().size(), 1);
    const ResearchQuestion storedQuestion = store().fetchAllResearchQuestions().first();
    EXPECT_EQ(storedQuestion.question, question);

    const QString findingTitle = QStringLiteral("Night staff stop speaking up after the manager changes");
    go(ProjectSidebarItem::findings());
    settle(); // the findings screen reads on the job runner
    auto *findings = screen<FindingsView>();
    ASSERT_NE(findings, nullptr);
    QTest::mouseClick(findings->newFindingButton(), Qt::LeftButton);
    auto *findingForm = qobject_cast<FindingFormSheet *>(findings->presentedSheet());
    ASSERT_NE(findingForm, nullptr);
    QTest::keyClicks(findingForm->titleField(), findingTitle);
    QTest::keyClicks(findingForm->claimEditor(), QStringLiteral("After a new manager, nurses feel unheard."));
    EXPECT_GE(findingForm->height(), findingForm->layout()->totalHeightForWidth(findingForm->width()))
        << "the sheet is tall enough for its wrapped texts";
    // The question written a moment ago is offered.
    choose(findingForm->questionMenu(), question);
    QTest::mouseClick(findingForm->createButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return findings->presentedSheet() == nullptr; }, conditionWait));
    ASSERT_EQ(store().fetchAllFindings().size(), 1);
    const Finding finding = store().fetchAllFindings().first();
    EXPECT_EQ(finding.title, findingTitle);
    EXPECT_EQ(finding.researchQuestionId, storedQuestion.id);
    EXPECT_EQ(findings->state().selectedFindingId(), finding.id);
    EXPECT_EQ(findings->detail()->titleField()->text(), findingTitle);

    // The role index is the segment's position in the control: 0 is stored as supports and 1 as
    // complicates, as the checks after the two calls show. shownRow is negative when the coding is
    // not on offer, and the selection is compared before anything is attached.
    const auto attachEvidence = [&](const QUuid &assignmentId, int roleIndex, const QString &note) {
        ASSERT_TRUE(findings->detail()->addEvidenceButton()->isEnabled())
            << findings->detail()->addEvidenceButton()->toolTip().toStdString();
        QTest::mouseClick(findings->detail()->addEvidenceButton(), Qt::LeftButton);
        settle(); // the options are read as the picker opens
        auto *picker = qobject_cast<EvidencePickerSheet *>(findings->presentedSheet());
        ASSERT_NE(picker, nullptr);
        const int position = picker->state().shownRow(assignmentId);
        ASSERT_GE(position, 0) << "the excerpt is offered";
        const QModelIndex row = picker->optionList()->model()->index(position, 0);
        picker->optionList()->scrollTo(row);
        QTest::mouseClick(picker->optionList()->viewport(), Qt::LeftButton, {},
                          picker->optionList()->visualRect(row).center());
        ASSERT_EQ(picker->state().selectedID(), assignmentId);
        QTest::mouseClick(picker->roleControl()->segment(roleIndex), Qt::LeftButton);
        QTest::keyClicks(picker->noteField(), note);
        QTest::mouseClick(picker->attachButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return findings->presentedSheet() == nullptr; }, conditionWait));
    };
    attachEvidence(phraseCoding.id, 0, QStringLiteral("Names the turning point"));
    attachEvidence(clinicUnheard.id, 1, QStringLiteral("The clinic counts patients, not voices"));
    {
        QList<FindingEvidence> links = store().fetchEvidence(finding.id);
        ASSERT_EQ(links.size(), 2);
        // Sorted by role so that the checks do not depend on the order in which the store returns
        // the links; supports comes before complicates.
        std::sort(links.begin(), links.end(),
                  [](const FindingEvidence &a, const FindingEvidence &b) { return int(a.role) < int(b.role); });
        EXPECT_EQ(links[0].assignmentId, phraseCoding.id);
        EXPECT_EQ(links[0].role, FindingEvidence::Role::supports);
        EXPECT_EQ(links[0].note, QStringLiteral("Names the turning point"));
        EXPECT_EQ(links[1].assignmentId, clinicUnheard.id);
        EXPECT_EQ(links[1].role, FindingEvidence::Role::complicates);
    }

    // The question's page now shows the finding that answers it.
    go(ProjectSidebarItem::researchQuestions());
    questions = screen<ResearchQuestionsView>();
    ASSERT_NE(questions, nullptr);
    settle();
    // No question is clicked here: with one question stored, the screen must open on its page by
    // itself.
    EXPECT_EQ(questions->detailStack()->currentWidget(), questions->detail());
    EXPECT_EQ(questions->detail()->findingList()->model()->rowCount(), 1);

    const QString memoBody = QStringLiteral("Both interviews tie silence to who runs the ward.");
    go(ProjectSidebarItem::researchMemos());
    auto *memos = screen<ResearchMemosView>();
    ASSERT_NE(memos, nullptr);
    settle();
    QTest::mouseClick(memos->railEmptyState()->actionButton(), Qt::LeftButton);
    MemoEditor *memo = memos->editor();
    ASSERT_EQ(memos->detail()->currentWidget(), memo);
    // The new memo's title takes the keyboard, selected, so typing replaces "Untitled memo".
    ASSERT_EQ(window->focusWidget(), memo->titleField());
    QTest::keyClicks(memo->titleField(), QStringLiteral("Silence and management"));
    memo->bodyEditor()->setFocus();
    QTest::keyClicks(memo->bodyEditor(), memoBody);
    choose(memo->findingMenu(), findingTitle);
    // Checked first, so that the saved text waited for on the next line belongs to these edits.
    // Without it a label still unchanged from before could satisfy the wait.
    EXPECT_EQ(memo->statusLabel()->text(), QStringLiteral("Saving\u2026"));
    waitForSaved(memo->statusLabel());
    ASSERT_EQ(store().fetchAllResearchMemos().size(), 1);
    const ResearchMemo storedMemo = store().fetchAllResearchMemos().first();
    EXPECT_EQ(storedMemo.title, QStringLiteral("Silence and management"));
    EXPECT_EQ(storedMemo.body, memoBody);
    EXPECT_EQ(storedMemo.focusedFindingId, finding.id);

    go(ProjectSidebarItem::interviewProfiles());
    auto *profiles = screen<InterviewProfilesView>();
    ASSERT_NE(profiles, nullptr);
    settle();
    {
        const QList<InterviewCaseRow> rows = profiles->state().rows();
        ASSERT_EQ(rows.size(), 2);
        const auto nurseRow = std::find_if(rows.cbegin(), rows.cend(), [&](const InterviewCaseRow &row) {
            return row.recording.id == nurseRecording.id;
        });
        ASSERT_NE(nurseRow, rows.cend());
        // The rail lists the cases in the order of rows(), so the distance from the start of the
        // list is the row to click. The selected recording is compared afterwards and would expose
        // a different order.
        const QModelIndex row = profiles->rail()->model()->index(int(nurseRow - rows.cbegin()), 0);
        QTest::mouseClick(profiles->rail()->viewport(), Qt::LeftButton, {}, profiles->rail()->visualRect(row).center());
    }
    ASSERT_EQ(profiles->state().selectedRecordingID(), nurseRecording.id);
    InterviewProfileEditor *caseFile = profiles->editor();
    QTest::keyClicks(caseFile->caseLabelField(), QStringLiteral("Ward nurse"));
    QTest::keyClicks(caseFile->contextField(), QStringLiteral("Twelve years of nights"));
    ASSERT_TRUE(caseFile->addFieldButton()->isVisible() && caseFile->addFieldButton()->isEnabled());
    QTest::mouseClick(caseFile->addFieldButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !caseFile->keyFields().isEmpty(); }, conditionWait));
    // Asks the window for its focus widget. Both lists of fields are read again at each use
    // because the button has just added to them, and the new field is the last.
    EXPECT_EQ(window->focusWidget(), caseFile->keyFields().last()) << "the new field takes the keyboard";
    QTest::keyClicks(caseFile->keyFields().last(), QStringLiteral("Shift"));
    QTest::keyClicks(caseFile->valueFields().last(), QStringLiteral("Night"));
    waitForSaved(caseFile->statusLabel());
    {
        const std::optional<InterviewProfile> profile = store().fetchInterviewProfile(nurseRecording.id);
        ASSERT_TRUE(profile);
        EXPECT_EQ(profile->caseLabel, QStringLiteral("Ward nurse"));
        EXPECT_EQ(profile->context, QStringLiteral("Twelve years of nights"));
        ASSERT_EQ(profile->attributes.size(), 1);
        EXPECT_EQ(profile->attributes.first().key, QStringLiteral("Shift"));
        EXPECT_EQ(profile->attributes.first().value, QStringLiteral("Night"));
    }

    // 6. Semantic search finds the corrected line by what it means and opens it in its transcript.
    const QString searchQuery = QStringLiteral("a new boss took over");
    // The query and the corrected line are given one and the same vector, so the line should rank
    // first although its wording differs from the query. Both are registered with the server
    // before the search screen opens.
    const QList<double> meaning { 0, 0, 0, 0, 0, 0, 0, 0, 50 };
    server.setEmbedding(searchQuery, meaning);
    server.setEmbedding(managerLine, meaning);
    go(ProjectSidebarItem::semanticSearch());
    auto *search = screen<SemanticSearchView>();
    ASSERT_NE(search, nullptr);
    search->state().setServer(server.baseUrl());
    search->state().setRequestTimeouts(std::chrono::milliseconds(30'000), std::chrono::milliseconds(30'000));
    // The probe is repeated once the server and the time limits are set, so that the idle state
    // waited for comes from the test server. Idle is the state in which a query can be typed.
    search->state().probeAgain();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return search->state().didProbe() && search->state().content() == SemanticSearchState::Content::idle; },
        conditionWait));
    auto *searchField = search->findChild<QLineEdit *>(QStringLiteral("searchField"));
    ASSERT_NE(searchField, nullptr);
    QTest::keyClicks(searchField, searchQuery);
    QTest::mouseClick(search->findChild<BrevaneButton *>(QStringLiteral("searchButton")), Qt::LeftButton);
    // Both conditions are needed: a search not yet started is not searching either, and one under
    // way has no results to read.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return search->state().hasSearched() && !search->state().isSearching(); }, 30'000));
    ASSERT_EQ(search->state().content(), SemanticSearchState::Content::results)
        << (search->state().searchError() ? search->state().searchError()->message.toStdString() : "");
    // A copy, because the click below leaves the search screen and the line id is still needed in
    // the transcript.
    const SemanticSearchState::DisplayResult top = search->state().results().first();
    EXPECT_EQ(top.text, managerLine);
    EXPECT_EQ(top.segmentId, managerLineId);
    EXPECT_EQ(top.recordingName, QStringLiteral("Ward night interview"));
    {
        auto *results = search->findChild<QListView *>(QStringLiteral("resultList"));
        ASSERT_NE(results, nullptr);
        // The link takes up part of the result's row. The delegate works out its area from the
        // row's rectangle, so the click lands on the link and not on the middle of the row.
        const QRect row = results->visualRect(results->model()->index(0, 0));
        QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, SearchResultDelegate::openLinkRect(row).center());
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return windowState().selection() == ProjectSidebarItem::recording(nurseRecording.id); }, conditionWait));
    editor = screen<TranscriptEditorView>();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor->state().flashedSegmentId() == top.segmentId; }, conditionWait))
        << "the transcript opens at the line found";

    // 7. Research Home names the step the study is at now.
    go(ProjectSidebarItem::researchHome());
    // Its statistics are counted off the window's thread; the page follows when they arrive.
    settle();
    home = screen<ProjectDashboardView>();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->button(QStringLiteral("nextStepButton"))->text(), QStringLiteral("Review your findings"));
    EXPECT_EQ(home->state().stats().findingCount, 1);
    EXPECT_EQ(home->state().stats().memoCount, 1);
    // Night work, Not heard and Budget talk. Unheard was merged away and no longer counts.
    EXPECT_EQ(home->state().stats().codeCount, 3);
    EXPECT_EQ(home->state().startedStageCount(), 4);

    // 8. Exports, each under the name it suggests, read back as a researcher would open them.
    go(ProjectSidebarItem::exports());
    auto *exportsView = screen<ExportsView>();
    ASSERT_NE(exportsView, nullptr);
    saveUnderSuggestedNames(exportsView->state().writer());
    // The tab number is the section's place in sections(), so the test does not fix an order of
    // tabs. The selected section is then compared, which shows that the click reached the right
    // one.
    const auto showSection = [&](ExportsState::ReportSection section) {
        const int tab = int(ExportsState::sections().indexOf(section));
        QTest::mouseClick(exportsView->sectionBar(), Qt::LeftButton, {},
                          exportsView->sectionBar()->tabRect(tab).center());
        QCoreApplication::processEvents();
        ASSERT_EQ(exportsView->state().selectedSection(), section);
    };
    // Relies on the chooser having run by the time the export's click or trigger returns, so that
    // the last suggested name is that of the export just started. With no name recorded, value()
    // gives an empty one and the check above it fails.
    const auto lastExport = [&] {
        EXPECT_FALSE(suggestedFiles.isEmpty());
        return exported(suggestedFiles.value(suggestedFiles.size() - 1));
    };

    showSection(ExportsState::ReportSection::transcripts);
    auto *transcripts = exportsView->findChild<TranscriptExportList *>();
    ASSERT_NE(transcripts, nullptr);
    const QModelIndex nurseRow = transcripts->rows()->indexOf(nurseRecording.id);
    // Makes sure that the row belongs to the nurse's interview before its menu is used. The same
    // menu serves both formats.
    ASSERT_EQ(nurseRow.data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("Save Ward night interview as"));
    QMenu *formats = transcripts->saveMenu(nurseRow);
    actionLabelled(formats, QStringLiteral("Word (.docx)"))->trigger();
    const QString transcriptDocx = lastExport();
    actionLabelled(formats, QStringLiteral("SRT (.srt)"))->trigger();
    const QString transcriptSrt = lastExport();
    EXPECT_THAT(QFileInfo(transcriptDocx).fileName().toStdString(), HasSubstr("Ward night interview"));
    EXPECT_TRUE(transcriptSrt.endsWith(QStringLiteral(".srt")));

    showSection(ExportsState::ReportSection::codebook);
    QTest::mouseClick(buttonLabelled(exportsView, QStringLiteral("Export Word")), Qt::LeftButton);
    const QString codebookDocx = lastExport();

    showSection(ExportsState::ReportSection::methodology);
    MethodologyReportView *report = exportsView->methodologyView();
    ASSERT_NE(report, nullptr);
    // The report is composed after its section opens, so its text and its save menu are used once
    // the phase says it is shown.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return report->state().phase() == MethodologyReportState::Phase::shown; }, 60'000));
    EXPECT_THAT(report->reportText()->toPlainText().toStdString(), HasSubstr(findingTitle.toStdString()));
    // The report saves through the writer of its own state, which needs the chooser too; otherwise
    // its exports would not be recorded in suggestedFiles.
    saveUnderSuggestedNames(report->state().writer());
    actionLabelled(report->saveMenu(), QStringLiteral("PDF"))->trigger();
    const QString reportPdf = lastExport();
    actionLabelled(report->saveMenu(), QStringLiteral("Word (.docx)"))->trigger();
    const QString reportDocx = lastExport();

    showSection(ExportsState::ReportSection::fullPackage);
    QTest::mouseClick(buttonLabelled(exportsView, QStringLiteral("Export Full Package")), Qt::LeftButton);
    const QString packageZip = lastExport();
    EXPECT_TRUE(packageZip.endsWith(QStringLiteral(".zip")));

    // A .docx is a zip archive with its main text in word/document.xml. The search runs on the raw
    // XML, so the line must stand there in one piece, with no markup between its words. None of
    // the texts looked for has a character that XML would escape.
    const QString transcriptXml = zipMember(transcriptDocx, QStringLiteral("word/document.xml"));
    EXPECT_THAT(transcriptXml.toStdString(), HasSubstr(managerLine.toStdString())) << "the corrected words";
    EXPECT_THAT(transcriptXml.toStdString(), HasSubstr("Interviewer")) << "the renamed speaker";
    QFile srt(transcriptSrt);
    ASSERT_TRUE(srt.open(QIODevice::ReadOnly));
    const QString subtitles = QString::fromUtf8(srt.readAll());
    EXPECT_THAT(subtitles.toStdString(), HasSubstr(" --> "));
    EXPECT_THAT(subtitles.toStdString(), HasSubstr(managerLine.toStdString()));
    const QString codebookXml = zipMember(codebookDocx, QStringLiteral("word/document.xml"));
    for (const char *name : { "Night work", "Not heard", "Budget talk" })
        EXPECT_THAT(codebookXml.toStdString(), HasSubstr(name));
    // Looks for an element whose whole text is Unheard, so the word inside a longer sentence would
    // not fail the check.
    EXPECT_THAT(codebookXml.toStdString(), testing::Not(HasSubstr(">Unheard<"))) << "the merged code is gone";
    const QString reportWords = pdfText(reportPdf);
    EXPECT_THAT(reportWords.toStdString(), HasSubstr(findingTitle.toStdString()));
    EXPECT_THAT(reportWords.toStdString(), HasSubstr(question.toStdString()));
    EXPECT_THAT(zipMember(reportDocx, QStringLiteral("word/document.xml")).toStdString(),
                HasSubstr(findingTitle.toStdString()));
    const QString members = runTool(QStringLiteral("unzip"), { QStringLiteral("-l"), packageZip });
    for (const char *member : { "README.txt", "Methodology Report.pdf", "Codebook.docx", "Matrices.xlsx",
                                "Quotations.docx", "Coded Quotes (Audit Trail).csv" })
        EXPECT_THAT(members.toStdString(), HasSubstr(member));
    // One entry for each of the two interviews. A separate entry for the folder itself, or a
    // second file for an interview, would raise the count.
    EXPECT_EQ(members.count(QStringLiteral("Transcripts/")), 2);
    EXPECT_THAT(zipMember(packageZip, QStringLiteral("Quotations.docx")).size(), testing::Gt(0));
    {
        // The quotations document inside the package holds the words coded from the phrase sheet.
        const QString inner = QDir(exportsFolder).filePath(QStringLiteral("Quotations.docx"));
        // The quotations file is an archive inside an archive, so it is unpacked to disk before
        // its own text can be read. With -o an existing file is overwritten without a question,
        // which nobody would be there to answer.
        runTool(QStringLiteral("unzip"),
                { QStringLiteral("-o"), QStringLiteral("-q"), packageZip, QStringLiteral("Quotations.docx"),
                  QStringLiteral("-d"), exportsFolder });
        EXPECT_THAT(zipMember(inner, QStringLiteral("word/document.xml")).toStdString(),
                    HasSubstr(phrase.toStdString()));
        EXPECT_THAT(pdfText(reportPdf).toStdString(), HasSubstr(findingTitle.toStdString()));
    }

    // 9. Close Project, quit, start again: the start window lists the study, which opens with everything in it.
    QTest::mouseClick(projectView()->sidebar()->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return projectView() == nullptr; }, conditionWait));
    EXPECT_TRUE(window->rootView()->welcomeView()->isVisible());
    // The spy is attached before close(), which sends its signal during the call. Exactly one
    // signal is expected.
    QSignalSpy closed(window.get(), &MainWindow::closed);
    window->close();
    EXPECT_EQ(closed.count(), 1);
    // The window goes before the state it refers to. From here on nothing is left in memory, so
    // the checks below read what reached the disk. Pointers to earlier screens are dangling now,
    // and those used again are assigned anew first.
    window.reset();
    app.reset();

    launchApplication();
    ASSERT_EQ(projectView(), nullptr) << "a project closed before quitting is not reopened";
    WelcomeView *welcome = window->rootView()->welcomeView();
    ASSERT_NE(welcome->recentProjectsList(), nullptr);
    // Just one project was ever opened in this home folder, so the first row is the study. The
    // paths are compared in canonical form for the same reason as in step 1.
    RecentProjectRow *recent = welcome->recentProjectsList()->findChild<RecentProjectRow *>();
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(QFileInfo(recent->entry().path).canonicalFilePath(), QFileInfo(package).canonicalFilePath());
    QTest::mouseClick(recent, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return projectView() != nullptr && projectView()->isVisible(); }, conditionWait));
    settle();
    EXPECT_EQ(windowState().projectTitle(), QStringLiteral("Night Shift Study"));
    ASSERT_EQ(windowState().recordings().size(), 2);
    EXPECT_EQ(windowState().studyFrame().researchQuestion, QStringLiteral("How do night nurses keep work going?"));

    go(ProjectSidebarItem::researchHome());
    settle();
    EXPECT_EQ(screen<ProjectDashboardView>()->button(QStringLiteral("nextStepButton"))->text(),
              QStringLiteral("Review your findings"));
    go(ProjectSidebarItem::recording(nurseRecording.id));
    editor = screen<TranscriptEditorView>();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->state().hasLoaded(); }, conditionWait));
    ASSERT_EQ(editor->state().segments().size(), 4);
    EXPECT_EQ(editor->state().segments().at(2).text, managerLine);
    // Looked up by the speaker id taken before the relaunch, so the id has to be stable across
    // sessions as well as the name.
    EXPECT_EQ(editor->state().speakerLookup().value(interviewer).displayName, QStringLiteral("Interviewer"));
    // The phrase is cut from the reloaded line by the reloaded coding, which shows that its
    // position in the line was stored and not just its code.
    EXPECT_EQ(editor->state().acceptedAssignments(editor->state().segments().at(2).id).value(0).quotedText(managerLine),
              phrase);
    go(ProjectSidebarItem::findings());
    settle();
    findings = screen<FindingsView>();
    ASSERT_NE(findings, nullptr);
    // Nothing is clicked in the list: the screen has to open with the single finding selected.
    EXPECT_EQ(findings->detail()->titleField()->text(), findingTitle);
    EXPECT_EQ(findings->detail()->titleField()->cursorPosition(), 0) << "a long title opens at its first words";
    EXPECT_EQ(store().fetchEvidence(finding.id).size(), 2);
    EXPECT_EQ(store().fetchAllResearchMemos().value(0).body, memoBody);
    EXPECT_EQ(store().fetchInterviewProfile(nurseRecording.id)->caseLabel, QStringLiteral("Ward nurse"));
    EXPECT_EQ(store().fetchAllCodes().size(), 3);

    // The time includes making the two interviews, since the clock started before them. It is
    // printed for information and no check depends on it.
    std::cout << "[journey] walked in " << clock.elapsed() << " ms" << std::endl;
}

} // namespace
