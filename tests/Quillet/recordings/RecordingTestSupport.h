#pragma once

#include "Quillet/ProjectFixture.h"

#include <app/ProjectSession.h>
#include <recordings/RecordingEditFlow.h>
#include <recordings/RecordingImportFlow.h>
#include <recordings/TranscriptionFlow.h>
#include <services/TranscriptionCoordinator.h>
#include <shell/ProjectViewState.h>

#include <BrevaneTranscription/TranscriptionEngine.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace RecordingTest {

// An engine whose run the test writes: the phases it reports, whether it waits for the test (or a cancel)
// before returning, and how it ends. It returns a two-speaker transcript of the recording it was given.
class ScriptedEngine : public TranscriptionEngine
{
public:
    // Models are looked for in `modelsFolder`, never in the user's own folder.
    explicit ScriptedEngine(const QString &modelsFolder);

    QList<TranscriptionPhase> phases { TranscriptionPhase::decodingAudio(), TranscriptionPhase::transcribing(0.5) };
    // Hold each run after the phases until release() or its own cancel.
    bool waitsForRelease = false;
    // Thrown after the phases (and the wait), instead of returning.
    std::function<void()> failure;
    // The run's own token is cancelled just before the result is returned: a cancel too late to stop it.
    bool cancelsAfterReturning = false;
    QString segmentText = QStringLiteral("Fresh words");

    TranscriptionPipelineResult transcribe(const QString &audioPath, const QUuid &recordingId,
                                           std::optional<int> speakerCountHint,
                                           const TranscriptionProgressCallback &onProgress,
                                           const CancellationToken &cancellation) override;

    // Whether a run is held.
    bool isWaiting() const;
    // Lets the run held longest go on; when none is held, the next run to be held goes on at once.
    void release();
    int runCount() const { return m_runCount; }
    std::optional<int> lastHint() const;
    QString lastAudioPath() const;

    static TranscriptionPipelineResult resultFor(const QUuid &recordingId, const QString &text);

private:
    void hold(const CancellationToken &cancellation);

    mutable std::mutex m_mutex;
    std::optional<int> m_lastHint;
    QString m_lastAudioPath;
    std::atomic<int> m_runCount = 0;
    // Each held run waits at a gate of its own, opened by release() or by that run's own cancel. One shared by all
    // would let one run's cancel wake another, which then returns its result as if it had never been stopped.
    mutable std::mutex m_gateMutex;
    std::condition_variable m_gateOpened;
    // The gates of the runs held, longest held first.
    std::deque<std::shared_ptr<bool>> m_heldRuns;
    // release() calls made while no run was held.
    int m_releasesAhead = 0;
};

// A created project with one window state on it and the scripted engine in the application's coordinator.
class WindowFixture : public testing::Test, public QuilletTest::ProjectFixture
{
protected:
    WindowFixture();
    ~WindowFixture() override;

    const BrevaneDatabase &database() const { return store(); }
    TranscriptionCoordinator &coordinator() const { return app->transcriptionCoordinator(); }
    std::unique_ptr<ProjectViewState> newWindow();
    // A recording as an import leaves it, with its media in place.
    Recording importTone(const QString &name = QStringLiteral("Ward A"));
    // Stores a transcript, a code and a coded excerpt on it, as a finished and coded interview.
    Recording addCodedRecording(const QString &name);
    // Waits (running the event loop) until the window has no run left, and the workers are idle.
    void waitForRuns(ProjectViewState &window, int milliseconds = 20000);
    QStringList mediaFolders() const;
    QStringList segmentTexts(const QUuid &recordingId) const;

    std::unique_ptr<AppState> &app = state;
    std::shared_ptr<ScriptedEngine> engine;
    QString tonePath;
};

// Media made at test time.
QString writeTone(const QString &path, double seconds);
// Runs ffmpeg with the arguments; the test fails when it does not succeed.
void runFfmpeg(const QStringList &arguments);

} // namespace RecordingTest
