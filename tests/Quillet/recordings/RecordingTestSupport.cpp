/*
 * Supplies the recording tests with an engine whose runs they control, a fixture that puts this
 * engine into a real application, and generated media. A run enters transcribe() on a worker,
 * reports its phases and may then stop at a gate, while the test thread watches isWaiting() or
 * runCount() and opens the gate with release(). One mutex guards the last arguments seen and
 * another the gates, so the test can ask about either while runs go on. The fixture's destructor
 * ends the runs before the package folder goes.
 */
#include "RecordingTestSupport.h"

#include <app/JobRunner.h>

#include <BrevaneTranscription/TranscriptionCancelled.h>
#include <BrevaneTranscription/TranscriptionEngineError.h>

#include <DialogueFixture.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <cmath>

namespace RecordingTest {

namespace {

// A function, because the base class needs finished settings in the constructor's initializer
// list.
TranscriptionEngine::Settings settingsWithModelsIn(const QString &modelsFolder)
{
    TranscriptionEngine::Settings settings;
    settings.modelsFolder = modelsFolder;
    return settings;
}

} // namespace

ScriptedEngine::ScriptedEngine(const QString &modelsFolder)
    : TranscriptionEngine(settingsWithModelsIn(modelsFolder))
{ }

// The order is the contract the tests lean on: count the run, note its arguments, check the file,
// report phases, hold, then fail or return. Each step between the phases and the result looks at
// the token, so a cancel wins over a scripted failure.
TranscriptionPipelineResult ScriptedEngine::transcribe(const QString &audioPath, const QUuid &recordingId,
                                                       std::optional<int> speakerCountHint,
                                                       const TranscriptionProgressCallback &onProgress,
                                                       const CancellationToken &cancellation)
{
    // Raised on entry, before the gate, so a test can wait for two runs to have reached the engine
    // even if neither is held yet.
    ++m_runCount;
    {
        // Several runs may be here at once; the values kept are those of the latest one to pass.
        const std::lock_guard lock(m_mutex);
        m_lastHint = speakerCountHint;
        m_lastAudioPath = audioPath;
    }
    if (!QFileInfo::exists(audioPath))
        throw TranscriptionEngineError::audioFileNotFound(audioPath);
    for (const TranscriptionPhase &phase : phases) {
        throwIfCancelled(cancellation);
        if (onProgress)
            onProgress(phase);
    }
    if (waitsForRelease)
        hold(cancellation);
    // hold() returns in the same way for a release and for a cancel. This check tells them apart:
    // without it a cancelled run would return a transcript.
    throwIfCancelled(cancellation);
    if (failure)
        failure();
    // Placed after the last check, so the run still returns its result although its token is now
    // cancelled.
    if (cancelsAfterReturning)
        cancellation.cancel();
    return resultFor(recordingId, segmentText);
}

// A run either uses up a release made in advance or queues a gate and sleeps until that gate is
// opened.
void ScriptedEngine::hold(const CancellationToken &cancellation)
{
    // Shared, because release() takes the gate out of the queue while the sleeping run still has
    // to read it.
    const auto gate = std::make_shared<bool>(false);
    {
        const std::lock_guard lock(m_gateMutex);
        if (m_releasesAhead > 0) {
            --m_releasesAhead;
            return;
        }
        m_heldRuns.push_back(gate);
    }
    // Subscribed without the gates' lock: the callback takes it under the token's own lock.
    const CancellationToken::Subscription wake = cancellation.onCancelled([this, gate] {
        const std::lock_guard lock(m_gateMutex);
        *gate = true;
        // Compares pointers, so only this run's gate goes. Left in the queue, it would use up a
        // later release() meant for another run.
        std::erase(m_heldRuns, gate);
        m_gateOpened.notify_all();
    });
    // Declared after the subscription, so this lock is given up before the subscription ends. The
    // callback takes the two locks in the order token, gates; ending the subscription with the
    // gates locked could turn that order round.
    std::unique_lock lock(m_gateMutex);
    // The condition variable serves every held run, so a run woken by another's gate looks at its
    // own and sleeps again. A gate opened before this point is seen at once.
    m_gateOpened.wait(lock, [&gate] { return *gate; });
}

bool ScriptedEngine::isWaiting() const
{
    const std::lock_guard lock(m_gateMutex);
    return !m_heldRuns.empty();
}

// With runs A and B held in that order, the first call frees A, the second B, and a third is saved
// for the next run that would be held. A test need not know whether a run has reached the gate
// yet.
void ScriptedEngine::release()
{
    const std::lock_guard lock(m_gateMutex);
    if (m_heldRuns.empty()) {
        ++m_releasesAhead;
        return;
    }
    *m_heldRuns.front() = true;
    m_heldRuns.pop_front();
    m_gateOpened.notify_all();
}

std::optional<int> ScriptedEngine::lastHint() const
{
    const std::lock_guard lock(m_mutex);
    return m_lastHint;
}

QString ScriptedEngine::lastAudioPath() const
{
    const std::lock_guard lock(m_mutex);
    return m_lastAudioPath;
}

// Two speakers taking turns: the first speaks from 0 to 2 s with "Fresh words 1", the second from
// 2 to 4 s with "Fresh words 2". The times do not depend on the audio's length. Ids are new on
// each call, so a second transcript of a recording shares none with the first.
TranscriptionPipelineResult ScriptedEngine::resultFor(const QUuid &recordingId, const QString &text)
{
    TranscriptionPipelineResult result;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int index = 0; index < 2; ++index) {
        const QString label = QStringLiteral("SPEAKER_%1").arg(index);
        Speaker speaker { QUuid::createUuid(), recordingId, label, QStringLiteral("Speaker %1").arg(index + 1),
                          index == 0 ? QStringLiteral("#3366cc") : QStringLiteral("#cc6633") };
        result.speakers.append(speaker);
        result.diarizationSegments.append(
            DiarizationSegment { QUuid::createUuid(), recordingId, label, 2.0 * index, 2.0 * index + 2.0 });
        Segment segment;
        segment.id = QUuid::createUuid();
        segment.recordingId = recordingId;
        segment.speakerId = speaker.id;
        segment.start = 2.0 * index;
        segment.end = 2.0 * index + 2.0;
        segment.text = QStringLiteral("%1 %2").arg(text).arg(index + 1);
        segment.orderIndex = index;
        segment.createdAt = now;
        segment.updatedAt = now;
        result.segments.append(segment);
    }
    return result;
}

WindowFixture::WindowFixture()
    : ProjectFixture(QStringLiteral("Wards"))
    , engine(std::make_shared<ScriptedEngine>(folder.filePath(QStringLiteral("models"))))
{
    // Installed before any test body runs, so no run of these tests starts on the application's
    // own engine.
    app->transcriptionCoordinator().useEngine(engine, QStringLiteral("models.example"));
    tonePath = writeTone(folder.filePath(QStringLiteral("tone.wav")), 1.5);
}

WindowFixture::~WindowFixture()
{
    // Nothing of a test's runs may outlive its package folder.
    engine->release();
    // release() frees at most one held run; cancelling comes next for the others, then the wait
    // for the workers, and last the delivery of what they posted. The order matters, as a held run
    // would keep the workers from becoming idle.
    app->jobs().cancelAll();
    app->jobs().waitForIdle(20000);
    QCoreApplication::processEvents();
}

std::unique_ptr<ProjectViewState> WindowFixture::newWindow()
{
    // session() is asked for on each call, so after a relaunch the window belongs to the new
    // project session.
    auto window = std::make_unique<ProjectViewState>(*app, session());
    window->loadProject();
    // What the window reads on the job runner is in before the test goes on.
    EXPECT_TRUE(QuilletTest::settle(session()));
    return window;
}

// Imports through the coordinator, so no window flow runs and no transcription sheet opens. The
// name becomes both the file's base name and the recording's display name.
Recording WindowFixture::importTone(const QString &name)
{
    const QString source = folder.filePath(name + QStringLiteral(".wav"));
    // QFile::copy fails when the target exists, so an earlier source of the same name is removed
    // first.
    QFile::remove(source);
    QFile::copy(tonePath, source);
    const Recording recording = coordinator().importRecording(source, *app->currentBundle());
    QuilletTest::settle(session());
    return recording;
}

// Stored in the order of the references: the transcript first, whose first segment the coded
// excerpt points to, then the code, then the assignment. The texts are "Old words 1" and "Old
// words 2", which tells them from a scripted run's.
Recording WindowFixture::addCodedRecording(const QString &name)
{
    const Recording recording = importTone(name);
    const TranscriptionPipelineResult previous = ScriptedEngine::resultFor(recording.id, QStringLiteral("Old words"));
    database().commitTranscriptionResult(recording.id, previous.segments, previous.speakers,
                                         previous.diarizationSegments);
    Code code = newCode(QStringLiteral("Night shifts"));
    code.projectId = QUuid::createUuid();
    database().insertCode(code);
    database().insertCodeAssignment(newAssignment(previous.segments.first().id, code.id, 0, 3));
    QuilletTest::settle(session());
    // Read again, because the copy returned by the import is older than the transcript.
    return *database().fetchRecording(recording.id);
}

// The window's entries go first, then the workers, then the reads that the run's end sets off. The
// time limit applies to each of the first two waits separately.
void WindowFixture::waitForRuns(ProjectViewState &window, int milliseconds)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.activeProgress().isEmpty(); }, milliseconds));
    EXPECT_TRUE(app->jobs().waitForIdle(milliseconds));
    EXPECT_TRUE(QuilletTest::settle(session()));
}

QStringList WindowFixture::mediaFolders() const
{
    // The default order is by name, so two listings can be compared directly. Plain files in the
    // media root are not reported.
    return QDir(app->currentBundle()->mediaRootURL()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

QStringList WindowFixture::segmentTexts(const QUuid &recordingId) const
{
    QStringList texts;
    for (const Segment &segment : database().fetchRecordingSegments(recordingId))
        texts.append(segment.text);
    // Sorted so that comparisons do not hang on the order in which the database returns the
    // segments.
    texts.sort();
    return texts;
}

// A 220 Hz sine at 16,000 samples a second: 1.5 s gives 24,000 samples and 600 s gives 9,600,000.
// The peak of 0.3 stays well inside full scale.
QString writeTone(const QString &path, double seconds)
{
    std::vector<float> samples(size_t(seconds * 16000));
    for (size_t index = 0; index < samples.size(); ++index)
        samples[index] = float(0.3 * std::sin(2.0 * M_PI * 220.0 * double(index) / 16000.0));
    TranscriptionFixtures::writeWave(path, samples);
    return path;
}

void runFfmpeg(const QStringList &arguments)
{
    QProcess ffmpeg;
    // The -y option keeps ffmpeg from stopping to ask about an existing file. The arguments go as
    // a list without a shell, so paths with spaces need no quoting.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList { QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                               QStringLiteral("-y") }
                     + arguments);
    // Also false when ffmpeg could not be started, so it must be on the search path. A failure
    // returns from this helper only, and the calling test goes on.
    ASSERT_TRUE(ffmpeg.waitForFinished(120000)) << "ffmpeg did not finish";
    ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
}

} // namespace RecordingTest
