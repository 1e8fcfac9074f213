/*
 * Runs recording imports and deletions against a real project package and checks what is left
 * behind in three places: the media folder, the database and the window. Most imports call the
 * coordinator directly and get a recording or an exception back; the alert cases go through the
 * window's import flow instead, which turns an exception into an alert. The source media is made
 * on the spot, either by copying the fixture's tone under another name or by running ffmpeg.
 * Timing cases stop an import from inside its progress callback, so the state halfway through a
 * copy can be looked at without sleeping.
 */
#include "RecordingTestSupport.h"

#include <services/TranscriptionCoordinatorError.h>

#include <BrevaneData/ProjectReadOnlyError.h>
#include <BrevaneTranscription/AudioConversionError.h>
#include <BrevaneTranscription/TranscriptionCancelled.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <gmock/gmock.h>

#include <chrono>
#include <semaphore>
#include <thread>

using namespace RecordingTest;

namespace {

class RecordingImportTest : public WindowFixture
{
protected:
    // Gives the fixture's WAV another name under sources/, so the extension changes while the
    // bytes do not. QFile::copy does not overwrite: asking twice for one name leaves the first
    // copy there and still returns its path.
    QString copyOfTone(const QString &name)
    {
        const QString path = folder.filePath(QStringLiteral("sources/") + name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile::copy(tonePath, path);
        return path;
    }

    // The window's import of a file, to its end.
    void importThroughWindow(ProjectViewState &window, const QString &path)
    {
        // Returns void because the ASSERT macros need it. A timeout leaves this helper only, and
        // the calling test goes on.
        window.imports().importFile(path);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.imports().progress(); }, 20000));
        // Delivers what was still queued when the progress ended, so that the caller's count of
        // alerts is complete.
        QCoreApplication::processEvents();
    }
};

// Each row goes through one import and is checked from the returned value, the file on disk and
// the stored row. Only the last extension counts: archive.tar.wav is shown as archive.tar and
// stored as original.wav, and the extension keeps its case, as original.MOV shows.
TEST_F(RecordingImportTest, TheCopyIsNamedAfterTheIdAndTheKindAfterTheExtension)
{
    const QString video = folder.filePath(QStringLiteral("sources/Ward visit.mp4"));
    QDir().mkpath(QFileInfo(video).absolutePath());
    // Two generated inputs, a gray picture and a sine tone, make a real video with sound, so that
    // one row has a container that matches its name.
    runFfmpeg({ QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("color=c=gray:s=64x48:d=2"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                QStringLiteral("-i"), QStringLiteral("sine=frequency=300:duration=2"), QStringLiteral("-c:v"),
                QStringLiteral("mpeg4"), QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest"),
                video });
    struct Row
    {
        QString source;
        QString displayName;
        QString copyName;
        SourceKind kind;
        double seconds;
    };
    // FFmpeg reads what a file holds, not what its name claims: a WAV named .MOV imports, as a video.
    const Row rows[] = {
        { copyOfTone(QStringLiteral("Clip.MOV")), QStringLiteral("Clip"), QStringLiteral("original.MOV"),
          SourceKind::video, 1.5 },
        { copyOfTone(QStringLiteral("recording.MP4")), QStringLiteral("recording"), QStringLiteral("original.MP4"),
          SourceKind::video, 1.5 },
        { copyOfTone(QStringLiteral("Interview 3.m4a")), QStringLiteral("Interview 3"), QStringLiteral("original.m4a"),
          SourceKind::audio, 1.5 },
        { copyOfTone(QStringLiteral("archive.tar.wav")), QStringLiteral("archive.tar"), QStringLiteral("original.wav"),
          SourceKind::audio, 1.5 },
        { copyOfTone(QStringLiteral("talk.mkv")), QStringLiteral("talk"), QStringLiteral("original.mkv"),
          SourceKind::audio, 1.5 },
        { video, QStringLiteral("Ward visit"), QStringLiteral("original.mp4"), SourceKind::video, 2.0 },
    };
    const QProjectBundle &bundle = *app->currentBundle();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.source.toStdString());
        const Recording recording = coordinator().importRecording(row.source, bundle);
        // QUuid writes lower case, while the package names its media folders in upper case.
        // Without toUpper() the path would not match on a file system that tells case apart.
        const QString idText = recording.id.toString(QUuid::WithoutBraces).toUpper();
        EXPECT_EQ(recording.originalRelpath, QStringLiteral("media/%1/%2").arg(idText, row.copyName));
        EXPECT_EQ(recording.displayName, row.displayName);
        EXPECT_EQ(recording.sourceKind, row.kind);
        // The tolerance leaves room for encoded media, whose length is a whole number of frames
        // and need not be exactly the length asked for.
        EXPECT_NEAR(recording.durationSeconds, row.seconds, 0.1);
        EXPECT_EQ(recording.status, RecordingStatus::imported);
        EXPECT_FALSE(recording.language);
        EXPECT_FALSE(recording.model);
        EXPECT_EQ(recording.createdAt, recording.updatedAt);
        EXPECT_NE(recording.projectId, recording.id);
        // The exact list also shows that no partly written or temporary file stays beside the
        // copy.
        EXPECT_EQ(QDir(bundle.mediaDirectory(recording.id)).entryList(QDir::Files), QStringList { row.copyName });
        QFile copy(bundle.filePath(recording.originalRelpath)), source(row.source);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly) && source.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), source.readAll());
        // The whole value is compared, so a field that was returned but not stored, or was changed
        // on its way through the database, fails here.
        EXPECT_EQ(database().fetchRecording(recording.id), recording);
    }

    // The same file twice is two recordings, each with its own folder and copy.
    const Recording again = coordinator().importRecording(rows[0].source, bundle);
    // Six rows and the repeat make seven folders.
    EXPECT_EQ(mediaFolders().size(), std::size(rows) + 1);
    EXPECT_TRUE(mediaFolders().contains(again.id.toString(QUuid::WithoutBraces).toUpper()));
}

// The five files fail for different reasons, yet each must leave the same state: one alert, no
// row, no media folder, and the window where it was. The rows share one window, so a leftover of
// one row would also show up in the next.
TEST_F(RecordingImportTest, MediaThatCannotBeARecordingGivesOneAlertAndLeavesNothing)
{
    const QString empty = folder.writeFile(QStringLiteral("bad/empty.wav"), {});
    const QString text = folder.writeFile(QStringLiteral("bad/notes.wav"), "Interview notes, not audio.\n");
    // Four bytes are no readable WAV either, but the alert expected is the one about the
    // extension, so that reason comes before any about the content.
    const QString noExtension = folder.writeFile(QStringLiteral("bad/notes"), "RIFF");
    // The -an option leaves out sound: the file is a valid video that can be opened, and fails
    // only for having no audio track.
    const QString silentVideo = folder.filePath(QStringLiteral("bad/silent.mp4"));
    runFfmpeg({ QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("color=c=gray:s=64x48:d=1"), QStringLiteral("-an"), QStringLiteral("-c:v"),
                QStringLiteral("mpeg4"), silentVideo });
    // An interview cut off mid-copy: half the bytes of an AAC recording.
    const QString whole = folder.filePath(QStringLiteral("whole.m4a"));
    runFfmpeg({ QStringLiteral("-i"), tonePath, QStringLiteral("-c:a"), QStringLiteral("aac"), whole });
    QFile wholeFile(whole);
    ASSERT_TRUE(wholeFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = wholeFile.readAll();
    // FFmpeg writes the index of an MP4-family file at its end unless told otherwise, so the first
    // half has sound data but nothing that says where it lies.
    const QString truncated = folder.writeFile(QStringLiteral("bad/cut.m4a"), bytes.left(bytes.size() / 2));

    struct Row
    {
        QString path;
        std::string message;
    };
    const Row rows[] = {
        { empty, "“empty.wav” could not be read as an audio or video file." },
        { text, "“notes.wav” could not be read as an audio or video file." },
        { noExtension, "notes has no file extension, so Quillet doesn't know what kind of media it is." },
        { silentVideo, "“silent.mp4” has no audio track to transcribe." },
        { truncated, "“cut.m4a” could not be read as an audio or video file." },
    };
    auto window = newWindow();
    // A successful import selects its recording. Starting from the codebook makes a wrongly moved
    // selection visible.
    window->setSelection(ProjectSidebarItem::codebook());
    QSignalSpy alerts(window.get(), &ProjectViewState::loadErrorChanged);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        // Drops whatever the previous row's dismissal signalled, so that the count below belongs
        // to this import.
        alerts.clear();
        importThroughWindow(*window, row.path);
        EXPECT_EQ(alerts.count(), 1);
        ASSERT_TRUE(window->loadError());
        EXPECT_EQ(window->loadErrorTitle(), QStringLiteral("Couldn't Import Recording"));
        EXPECT_EQ(window->loadError()->message.toStdString(), row.message);
        EXPECT_TRUE(database().fetchAllRecordings().isEmpty());
        EXPECT_TRUE(window->recordings().isEmpty());
        EXPECT_TRUE(mediaFolders().isEmpty()) << mediaFolders().join(u',').toStdString();
        EXPECT_EQ(window->selection(), ProjectSidebarItem::codebook());
        EXPECT_FALSE(window->transcriptions().pendingFirstTranscribe());
        window->dismissLoadError();
    }
}

// The token is cancelled from inside the first progress report, which puts the stop in the middle
// of the copy on every machine. The import ends with the same exception type as a cancelled
// transcription.
TEST_F(RecordingImportTest, AnImportStoppedMidCopyLeavesNothing)
{
    // Large enough that the copy reports more than once.
    const QString large = writeTone(folder.filePath(QStringLiteral("long.wav")), 600.0);
    CancellationToken cancellation;
    int reports = 0;
    EXPECT_THROW(coordinator().importRecording(
                     large, *app->currentBundle(),
                     [&](double) {
                         if (++reports == 1)
                             cancellation.cancel();
                     },
                     cancellation),
                 TranscriptionCancelled);
    // A second report would mean that the copy went on after the cancel.
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(mediaFolders().isEmpty());
    EXPECT_TRUE(database().fetchAllRecordings().isEmpty());
}

// An import copies first and stores its row after: a process that ends during the copy (a quit that could not wait
// for a stalled share, a crash) leaves a copy that no recording names, which the package's next open removes. An
// import of this process copying as the window opens the package again is not such a leftover.
TEST_F(RecordingImportTest, TheNextOpenRemovesACopyWithNoRecordingButNotOneBeingCopied)
{
    const QString package = packagePath(QStringLiteral("Wards"));
    const Recording kept = importTone(QStringLiteral("Ward A"));
    // The two semaphores form a handshake: the import signals that it is copying, then stays in
    // its callback until goOn is released. That happens once, so the source must be small enough
    // for a single report; a second one would block and join() would not return.
    std::binary_semaphore copying { 0 };
    std::binary_semaphore goOn { 0 };
    std::optional<Recording> imported;
    // The bundle and the source path are captured by value and worked out on this thread, before
    // the import starts, so the worker does not read the application's current bundle while the
    // project is being opened again.
    std::thread importing([&, bundle = *app->currentBundle(), source = copyOfTone(QStringLiteral("Ward B.wav"))] {
        imported = coordinator().importRecording(source, bundle, [&](double) {
            copying.release();
            goOn.acquire();
        });
    });
    ASSERT_TRUE(copying.try_acquire_for(std::chrono::seconds(20)));
    // Two folders: Ward A's finished one and the one Ward B is being copied into, which has no row
    // yet.
    const QStringList whileCopying = mediaFolders();
    ASSERT_EQ(whileCopying.size(), 2);
    ASSERT_TRUE(QuilletTest::landed(*app, app->openProject(package)));
    EXPECT_EQ(mediaFolders(), whileCopying);
    goOn.release();
    // The join comes before imported is read, since the other thread writes it without a lock.
    importing.join();
    ASSERT_TRUE(imported);
    EXPECT_TRUE(QFileInfo::exists(app->currentBundle()->filePath(imported->originalRelpath)));

    // Ends the application before the leftover is planted, so that the launch below meets the
    // folder on a fresh open. The fixture's destructor uses app, so a new one must be in place by
    // the end of the test.
    app.reset();
    // What such a process left: the copy, and no row.
    const QString leftover
        = package + QStringLiteral("/media/") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // The folder's name is a new random id, so no stored recording can match it.
    QDir().mkpath(leftover);
    QFile::copy(tonePath, leftover + QStringLiteral("/original.wav"));
    app = launch();
    // A launch may bring the project back by itself; it is opened by hand only when there is no
    // current bundle.
    ASSERT_TRUE(app->currentBundle() || QuilletTest::landed(*app, app->openProject(package)));
    EXPECT_FALSE(QFileInfo::exists(leftover));
    QStringList recordingFolders;
    for (const Recording &recording : database().fetchAllRecordings())
        recordingFolders.append(recording.id.toString(QUuid::WithoutBraces).toUpper());
    // Folders come sorted by name and rows in the database's order, so they are compared as sets.
    // This proves both directions: no folder without a row, and no row without its folder.
    EXPECT_THAT(mediaFolders(), testing::UnorderedElementsAreArray(recordingFolders));
    EXPECT_EQ(recordingFolders.size(), 2);
    EXPECT_TRUE(recordingFolders.contains(kept.id.toString(QUuid::WithoutBraces).toUpper()));
}

TEST_F(RecordingImportTest, AnImportIntoAProjectThatCannotBeWrittenSaysWhyAndCopiesNothing)
{
    // A read-only disk as the package finds it: root included, whom no permission bit keeps out.
    class ReadOnlyDisk : public ProjectFileSystem
    {
    public:
        // Gives the same refusal for whatever path is asked about, which makes the whole package
        // read-only without touching permissions.
        std::optional<ProjectReadOnlyError::Reason> writeRefusal(const QString &) const override
        {
            return ProjectReadOnlyError::Reason::readOnlyVolume;
        }
    };
    const ReadOnlyDisk disk;
    // Opens the same root as the writable project, so the folder and database checks below look at
    // the package the import was aimed at.
    const QProjectBundle readOnly = QProjectBundle::open(app->currentBundle()->rootURL(), disk);
    ASSERT_TRUE(readOnly.readOnly());
    int copyReports = 0;
    try {
        coordinator().importRecording(copyOfTone(QStringLiteral("Ward B.wav")), readOnly,
                                      [&](double) { ++copyReports; });
        // Reached only when nothing was thrown. The catch is written out because the message is
        // compared too, which EXPECT_THROW cannot do.
        ADD_FAILURE() << "the import was not refused";
    } catch (const ProjectReadOnlyError &error) {
        EXPECT_EQ(error.message(), readOnly.readOnly()->message());
    }
    // No report at all means that the refusal came before the copying began.
    EXPECT_EQ(copyReports, 0);
    EXPECT_TRUE(mediaFolders().isEmpty());
    EXPECT_TRUE(database().fetchAllRecordings().isEmpty());
}

// Ward A is refused while its run is held and deleted at the end with its media gone; Ward B is
// deleted in the ordinary way in between.
TEST_F(RecordingImportTest, DeletionRemovesRowsAndMediaButNeverFromUnderARun)
{
    auto window = newWindow();
    const Recording kept = importTone(QStringLiteral("Ward A"));
    const Recording removed = importTone(QStringLiteral("Ward B"));
    const QString removedMedia = app->currentBundle()->mediaDirectory(removed.id);

    engine->waitsForRelease = true;
    window->transcriptions().runTranscription(kept, false, std::nullopt);
    // The delete must meet a run that is surely in progress, so the test waits until the engine
    // stands at its gate.
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->isWaiting(); }, 10000));
    window->recordingEdits().deleteRecording(kept);
    ASSERT_TRUE(window->loadError());
    EXPECT_EQ(window->loadErrorTitle(), QStringLiteral("Couldn't Delete Recording"));
    EXPECT_EQ(window->loadError()->message,
              QStringLiteral("Ward A is being transcribed. Cancel its transcription before deleting it."));
    EXPECT_TRUE(database().fetchRecording(kept.id));
    EXPECT_TRUE(QFileInfo::exists(app->currentBundle()->mediaDirectory(kept.id)));
    window->dismissLoadError();
    // Opens the gate and lets the run finish; from here on Ward A has no run and can be deleted.
    engine->release();
    waitForRuns(*window);

    window->recordingEdits().deleteRecording(removed);
    // Checked straight after the call, without turning the event loop: the row, the media and the
    // window's list are expected to be up to date when the delete returns.
    EXPECT_FALSE(window->loadError());
    EXPECT_FALSE(database().fetchRecording(removed.id));
    EXPECT_FALSE(QFileInfo::exists(removedMedia));
    EXPECT_EQ(window->recordings().size(), 1);

    // Media already gone: the deletion still succeeds.
    QDir(app->currentBundle()->mediaDirectory(kept.id)).removeRecursively();
    window->recordingEdits().deleteRecording(kept);
    EXPECT_FALSE(window->loadError());
    EXPECT_TRUE(window->recordings().isEmpty());
}

} // namespace
