/*
 * Runs the transcription engine against fake recognizers and diarizers, so that its order of work,
 * caching, chunking, merging, cancellation and error handling can be checked without real models.
 * A test fills in the shared script, starts a run on a file from the fixture's temporary folder,
 * then compares the returned result, the logged phases and the counters the fakes left in the
 * script. The fixture wires the fakes into the engine through its settings, and both sides hold
 * the script by shared pointer. Script answers are set before a run starts, because the fakes read
 * them without a lock. One engine serves a whole test, so later runs in it see the models that
 * earlier ones loaded.
 */
#include "DialogueFixture.h"

#include <BrevaneTranscription/AudioConversionError.h>
#include <BrevaneTranscription/ModelDownloadError.h>
#include <BrevaneTranscription/TranscriptionCancelled.h>
#include <BrevaneTranscription/TranscriptionEngine.h>
#include <BrevaneTranscription/TranscriptionEngineError.h>

#include "support/TemporaryFolder.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

using QuilletTest::TemporaryFolder;

namespace {

// What the fakes were asked to do, shared between the test and the objects the engine owns.
struct Script
{
    // Guards the lists that the fakes append to during a run. The scripted answers and hooks are
    // read without it, so a test must not change them while a run is going.
    std::mutex lock;
    // Recognizer side.
    QList<RecognizedSegment> segments;
    QList<qsizetype> transcribedSampleCounts;
    QList<int> transcribingInstances;
    // Replaces the recognizer's single default window. The hook sets progress first and then calls
    // the callback, because the value is published only at that call. The instance number lets a
    // hook act differently for each recognizer.
    std::function<void(int instance, double &progress, const SpeechRecognizer::WindowCallback &)> decode;
    std::optional<QString> recognitionFailure;
    std::atomic<int> created = 0;
    std::atomic<int> downloads = 0;
    QStringList createdFromFolders;
    std::function<void()> duringDownload;
    std::optional<QString> downloadFailure;
    // Diarizer side.
    QList<SpeakerSpan> spans;
    QList<std::optional<int>> diarizerSpeakerCounts;
    std::atomic<int> diarizersMade = 0;
    std::atomic<int> processed = 0;
    // Set to false when processing starts and to true when it ends, whether by return or by
    // exception, so a test can tell that the run did not leave the diarizer working behind it.
    std::atomic<bool> diarizationEnded = false;
    // Makes the diarizer spin until its token is cancelled. A run with this set can finish only if
    // something cancels that token; otherwise the test hangs.
    bool diarizationWaitsForCancellation = false;
    std::optional<QString> prepareFailure;
};

class FakeRecognizer : public SpeechRecognizer
{
public:
    FakeRecognizer(std::shared_ptr<Script> script, int instance)
        : m_script(std::move(script))
        , m_instance(instance)
    { }

    // Records the call, plays the decode hook or one default window, then throws the scripted
    // failure or returns the scripted segments. The failure comes after the window callback, so
    // the engine has already had a progress report by then.
    QList<RecognitionResult> transcribe(std::span<const float> samples, const DecodingOptions &,
                                        const WindowCallback &shouldContinue) override
    {
        {
            // The lock covers only the two appends. It is released before the hook runs, so a hook
            // that blocks in one recognizer does not hold up another one.
            std::lock_guard guard(m_script->lock);
            m_script->transcribedSampleCounts.append(qsizetype(samples.size()));
            m_script->transcribingInstances.append(m_instance);
        }
        if (m_script->decode) {
            double progress = 0.0;
            // Wraps the engine's callback so that the hook's progress is stored before the engine
            // is called. A read of progressFraction() from inside the callback then sees the new
            // value, not the one from the window before.
            m_script->decode(m_instance, progress, [&] {
                m_progress = progress;
                return shouldContinue();
            });
        } else {
            m_progress = 1.0;
            // The answer is ignored, so this fake returns its result even when told to stop.
            // Noticing a cancellation is left to the engine.
            shouldContinue();
        }
        if (m_script->recognitionFailure)
            throw TranscriptionError(*m_script->recognitionFailure);
        RecognitionResult result;
        // Only the first recognizer returns the scripted segments. With two chunks the second adds
        // nothing, so the script's segments are not delivered twice.
        result.segments = m_instance == 0 ? m_script->segments : QList<RecognizedSegment>();
        return { result };
    }

    double progressFraction() const override { return m_progress; }
    int maximumTokenContext() const override { return 224; }

private:
    std::shared_ptr<Script> m_script;
    int m_instance;
    // Atomic so that progress can be read from a thread other than the one that is decoding.
    std::atomic<double> m_progress = 0.0;
};

class FakeProvider : public SpeechRecognizerProvider
{
public:
    explicit FakeProvider(std::shared_ptr<Script> script)
        : m_script(std::move(script))
    { }

    QString modelVariant() const override { return QStringLiteral("fake"); }
    // Relative to the models folder. With the fixture's "Brevane/models" the full path ends in
    // "Brevane/models/models/test/fake", and the doubled "models" is intended.
    QString localModelFolder() const override { return QStringLiteral("models/test/fake"); }
    SpeechRecognizerConfiguration configuration() const override
    {
        SpeechRecognizerConfiguration configuration;
        configuration.model = modelVariant();
        return configuration;
    }
    // Reports 0.5, runs the hook, then either throws or reports 1.0 and creates the folder. Since
    // the folder appears only on success, a failed download leaves the model uninstalled.
    QString downloadModel(const QString &modelsFolder, const FractionCallback &onFraction,
                          const CancellationToken &) const override
    {
        ++m_script->downloads;
        onFraction(0.5);
        // Runs before the failure check, so a test can cancel the token and still have the
        // download fail, with both causes present at once.
        if (m_script->duringDownload)
            m_script->duringDownload();
        if (m_script->downloadFailure) {
            throw ModelDownloadError(*m_script->downloadFailure, ModelDownloadError::Domain::HttpStatus, 500, {});
        }
        onFraction(1.0);
        const QString folder = QDir(modelsFolder).filePath(localModelFolder());
        // An empty folder is enough here, because the engine counts the model as installed once
        // something exists at that path.
        QDir().mkpath(folder);
        return folder;
    }
    std::unique_ptr<SpeechRecognizer>
    createRecognizer(const SpeechRecognizerConfiguration &configuration) const override
    {
        {
            std::lock_guard guard(m_script->lock);
            m_script->createdFromFolders.append(configuration.modelFolder);
        }
        // The post-increment numbers recognizers from 0 while the counter holds how many exist:
        // the first is instance 0 and leaves the count at 1.
        return std::make_unique<FakeRecognizer>(m_script, m_script->created++);
    }

private:
    std::shared_ptr<Script> m_script;
};

class FakeDiarizer : public SpeakerDiarizer
{
public:
    explicit FakeDiarizer(std::shared_ptr<Script> script)
        : m_script(std::move(script))
    { }

    void prepareModels(const CancellationToken &) override
    {
        if (m_script->prepareFailure)
            throw TranscriptionError(*m_script->prepareFailure);
    }

    QList<SpeakerSpan> process(std::span<const float>, const CancellationToken &cancellation) const override
    {
        ++m_script->processed;
        m_script->diarizationEnded = false;
        // A destructor sets the flag, so it is also set when throwIfCancelled() below leaves by
        // exception. A plain assignment before the return would miss that path.
        struct EndMark
        {
            Script &script;
            ~EndMark() { script.diarizationEnded = true; }
        } mark { *m_script };
        // Keeps the diarizer busy for as long as the token is live, so that a cancellation or
        // failure elsewhere is sure to find it still running.
        if (m_script->diarizationWaitsForCancellation) {
            while (!cancellation.isCancelled())
                std::this_thread::yield();
        }
        // After the wait above the token is cancelled, so a waiting diarizer leaves here by
        // exception and its spans are not returned.
        cancellation.throwIfCancelled();
        return m_script->spans;
    }

private:
    std::shared_ptr<Script> m_script;
};

SpeakerSpan span(const QString &label, float start, float end)
{
    SpeakerSpan result;
    result.speakerLabel = label;
    result.start = start;
    result.end = end;
    return result;
}

RecognizedWord word(const QString &text, float start, float end)
{
    RecognizedWord result;
    result.text = text;
    result.start = start;
    result.end = end;
    return result;
}

// Takes the times from the first and last word, so the words must be given in time order. Without
// words the optional list stays unset and the times keep their defaults; a test that needs times
// then sets them itself.
RecognizedSegment segment(const QString &text, const QList<RecognizedWord> &words)
{
    RecognizedSegment result;
    result.text = text;
    if (!words.isEmpty()) {
        result.words = words;
        result.start = words.front().start;
        result.end = words.back().end;
    }
    return result;
}

// The phases as compact text, fractions rounded, so a whole run's reports compare in one line.
class PhaseLog
{
public:
    // The returned function holds a pointer to this log, so the log must outlive the run that
    // reports to it.
    TranscriptionProgressCallback callback()
    {
        return [this](const TranscriptionPhase &phase) {
            std::lock_guard guard(m_lock);
            m_phases.append(phase);
            // Called with the log's lock held. A handler must not call kinds(), fractions() or
            // isEmpty(), since the mutex is not recursive and the thread would block on itself.
            if (m_onPhase)
                m_onPhase(phase);
        };
    }

    // Stores the handler without taking the lock, so it must be called before the run starts.
    void onPhase(std::function<void(const TranscriptionPhase &)> handler) { m_onPhase = std::move(handler); }

    // Names in order, repeats of the same kind collapsed.
    QStringList kinds() const
    {
        // Only neighbouring repeats collapse: decoding, transcribing, transcribing, merging gives
        // three names, but a phase that came back after another one would be listed twice and so
        // show up in a comparison.
        std::lock_guard guard(m_lock);
        QStringList names;
        for (const TranscriptionPhase &phase : m_phases) {
            const QString name = nameOf(phase.kind());
            if (names.isEmpty() || names.back() != name)
                names.append(name);
        }
        return names;
    }

    QList<double> fractions(TranscriptionPhase::Kind kind) const
    {
        std::lock_guard guard(m_lock);
        QList<double> values;
        for (const TranscriptionPhase &phase : m_phases) {
            if (phase.kind() == kind)
                values.append(phase.fraction());
        }
        return values;
    }

    bool isEmpty() const
    {
        std::lock_guard guard(m_lock);
        return m_phases.isEmpty();
    }

private:
    static QString nameOf(TranscriptionPhase::Kind kind)
    {
        switch (kind) {
        case TranscriptionPhase::Kind::DownloadingWhisperModel:
            return QStringLiteral("download");
        case TranscriptionPhase::Kind::Transcribing:
            return QStringLiteral("transcribing");
        case TranscriptionPhase::Kind::DecodingAudio:
            return QStringLiteral("decoding");
        case TranscriptionPhase::Kind::PreparingDiarizer:
            return QStringLiteral("preparing");
        case TranscriptionPhase::Kind::Diarizing:
            return QStringLiteral("diarizing");
        case TranscriptionPhase::Kind::Merging:
            return QStringLiteral("merging");
        }
        // Reached only for a value outside the cases above. Leaving out a default case lets the
        // compiler warn when a new phase kind has no name here.
        return {};
    }

    mutable std::mutex m_lock;
    QList<TranscriptionPhase> m_phases;
    std::function<void(const TranscriptionPhase &)> m_onPhase;
};

class TranscriptionEngineTest : public ::testing::Test
{
protected:
    TranscriptionEngineTest()
        : m_script(std::make_shared<Script>())
    {
        TranscriptionEngine::Settings settings;
        settings.recognizerProvider = std::make_shared<FakeProvider>(m_script);
        // Captures the script itself rather than the fixture, so the factory shares ownership and
        // does not depend on the fixture's lifetime. Recording the speaker count on each call
        // shows both how many diarizers were made and which hint each one got.
        settings.diarizerFactory = [script = m_script](const SpeakerDiarizerConfiguration &configuration) {
            ++script->diarizersMade;
            std::lock_guard guard(script->lock);
            script->diarizerSpeakerCounts.append(configuration.speakerCount);
            return std::make_unique<FakeDiarizer>(script);
        };
        settings.modelsFolder = m_folder.filePath(QStringLiteral("Brevane/models"));
        m_engine = std::make_unique<TranscriptionEngine>(settings);
    }

    // Writes the file only if it is not there yet, so repeated calls with one name reuse it and
    // ignore the sample count. A test that needs another length must pass another name. At 16,000
    // samples a second, silence(16000) lasts one second.
    QString silence(qsizetype samples, const QString &name = QStringLiteral("silence.wav")) const
    {
        const QString path = m_folder.filePath(name);
        if (!QFileInfo::exists(path))
            TranscriptionFixtures::writeWave(path, std::vector<float>(size_t(samples), 0.0f));
        return path;
    }

    TranscriptionPipelineResult run(const QString &path, std::optional<int> hint = std::nullopt,
                                    PhaseLog *log = nullptr, const CancellationToken &token = CancellationToken())
    {
        return m_engine->transcribe(path, m_recordingId, hint, log ? log->callback() : TranscriptionProgressCallback(),
                                    token);
    }

    // Declared before the engine, so it is destroyed after it: the temporary folder is still there
    // while the engine shuts down.
    TemporaryFolder m_folder;
    std::shared_ptr<Script> m_script;
    std::unique_ptr<TranscriptionEngine> m_engine;
    QUuid m_recordingId = QUuid::createUuid();
};

TEST_F(TranscriptionEngineTest, AMissingFileFailsWithItsPathBeforeAnyReport)
{
    // The path is left unnormalised on purpose: the error must carry it exactly as the caller gave
    // it, not a cleaned form without "gone/..".
    const QString path = m_folder.filePath(QStringLiteral("gone/../nowhere.m4a"));
    PhaseLog log;
    try {
        run(path, std::nullopt, &log);
        FAIL() << "the run succeeded";
    } catch (const TranscriptionEngineError &error) {
        EXPECT_EQ(error.kind(), TranscriptionEngineError::Kind::AudioFileNotFound);
        EXPECT_EQ(error.path(), path);
    }
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(TranscriptionEngineTest, ACancelledRunStopsBeforeDecoding)
{
    PhaseLog log;
    CancellationToken token;
    // Cancelled before the run starts, so even the decoding phase must not be reported.
    token.cancel();
    EXPECT_THROW(run(silence(16000), std::nullopt, &log, token), TranscriptionCancelled);
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(TranscriptionEngineTest, AnUnreadableFileFailsAfterDecodingStartsAndBeforeDiarization)
{
    PhaseLog log;
    // The file exists, so the missing-file check passes and the failure has to come from the
    // conversion. That is why one decoding phase is logged here, while a missing file logs none.
    const QString path = m_folder.writeFile(QStringLiteral("notes.txt"), "not a recording");
    EXPECT_THROW(run(path, std::nullopt, &log), AudioConversionError);
    EXPECT_EQ(log.kinds(), QStringList({ "decoding" }));
    EXPECT_EQ(m_script->diarizersMade, 0);
}

TEST_F(TranscriptionEngineTest, OnlyTheFirstRunLoadsModelsAndAHintAlwaysPreparesAFreshDiarizer)
{
    const QString path = silence(16000);
    PhaseLog first, second, hinted, afterHint;
    EXPECT_FALSE(m_engine->isSpeechModelCached());

    run(path, std::nullopt, &first);
    run(path, std::nullopt, &second);
    // A hint needs a diarizer configured for that count, so the cached one cannot serve it. The
    // recognizer does not depend on the hint and is reused, hence no download phase.
    run(path, 3, &hinted);
    run(path, std::nullopt, &afterHint);

    EXPECT_EQ(first.kinds(),
              QStringList({ "decoding", "preparing", "download", "transcribing", "diarizing", "merging" }));
    EXPECT_EQ(first.fractions(TranscriptionPhase::Kind::DownloadingWhisperModel), QList<double>({ 0.5, 1.0 }));
    EXPECT_EQ(second.kinds(), QStringList({ "decoding", "transcribing", "diarizing", "merging" }));
    EXPECT_EQ(hinted.kinds(), QStringList({ "decoding", "preparing", "transcribing", "diarizing", "merging" }));
    // The run after the hint shows no preparing phase: the unhinted diarizer from the first run is
    // still cached, and the one made for 3 speakers has not replaced it.
    EXPECT_EQ(afterHint.kinds(), second.kinds());
    // Two entries for four runs: one diarizer without a hint, shared by the first, second and
    // fourth runs, and one for the hinted run.
    EXPECT_EQ(m_script->diarizerSpeakerCounts, QList<std::optional<int>>({ std::nullopt, 3 }));
    EXPECT_EQ(m_script->downloads, 1);
    EXPECT_EQ(m_script->created, 1);
    EXPECT_TRUE(m_engine->isSpeechModelCached());
}

TEST_F(TranscriptionEngineTest, RecordingsOf180SecondsOrMoreAreRecognisedInTwoOverlappingChunks)
{
    struct Row
    {
        qsizetype samples;
        QList<qsizetype> chunkLengths;
    };
    // 180 seconds at 16,000 samples a second is 2,880,000 samples, so one sample less stays whole.
    // At the limit the chunks add up to 1,760,000 + 1,440,000 = 3,200,000 samples, which is
    // 320,000 more than the recording: an overlap of 20 seconds.
    const std::vector<Row> rows {
        { 2'879'999, { 2'879'999 } },
        { 2'880'000, { 1'760'000, 1'440'000 } },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.samples);
        m_script->transcribedSampleCounts.clear();
        run(silence(row.samples, QStringLiteral("%1.wav").arg(row.samples)));
        QList<qsizetype> lengths = m_script->transcribedSampleCounts;
        // The recognizers may record their calls in either order, so the lengths are sorted,
        // longest first, to match the rows.
        std::sort(lengths.begin(), lengths.end(), std::greater<>());
        EXPECT_EQ(lengths, row.chunkLengths);
        // The engine keeps its recognizers between runs, so this goes from 1 to 2 as the rows
        // proceed. The single-chunk row comes first for that reason.
        EXPECT_EQ(m_engine->loadedRecognizerCount(), row.chunkLengths.size());
    }
    // The second recognizer came from the installed model, without a second download.
    EXPECT_EQ(m_script->downloads, 1);
    EXPECT_EQ(m_script->createdFromFolders.size(), 2);
    EXPECT_EQ(m_script->createdFromFolders[0], m_script->createdFromFolders[1]);
}

TEST_F(TranscriptionEngineTest, TwoChunkProgressIsWeightedByChunkLength)
{
    // Gives the recognizers different progress so that the weighting shows. Had the half-done
    // recognizer held the shorter chunk, the total would be 1,440,000 × 0.5 / 3,200,000 = 0.225
    // instead.
    m_script->decode = [](int instance, double &progress, const SpeechRecognizer::WindowCallback &window) {
        progress = instance == 0 ? 0.5 : 0.0;
        window();
    };
    PhaseLog log;
    run(silence(2'880'000), std::nullopt, &log);

    const QList<double> fractions = log.fractions(TranscriptionPhase::Kind::Transcribing);
    // Chunk 0 (1,760,000 samples) half done, chunk 1 not started: 1,760,000 × 0.5 / 3,200,000.
    EXPECT_TRUE(std::any_of(fractions.begin(), fractions.end(), [](double f) { return std::abs(f - 0.275) < 1e-9; }))
        << fractions.size();
}

TEST_F(TranscriptionEngineTest, BuildsSpeakersDiarizationAndSegmentsFromBothResults)
{
    // The spans are out of time order on purpose. Speakers must be sorted by first start (S0 at 0,
    // S1 at 2, S9 at 10), while the diarization segments must keep the order given here.
    m_script->spans = { span("S1", 2.0f, 4.0f), span("S0", 0.0f, 2.0f), span("S9", 10.0f, 10.5f) };
    m_script->segments = {
        segment(QStringLiteral("\t Hello there. "), { word(" Hello", 0.2f, 0.8f), word(" there.", 0.8f, 1.5f) }),
        segment(QStringLiteral(" Yes"), { word(" Yes", 2.5f, 3.0f) }),
        segment(QStringLiteral("   "), {}),
        segment(QStringLiteral(" Later\n"), { word(" Later", 20.0f, 21.0f) }),
    };
    // A segment without words gets no times from the helper. From 5 to 6 seconds it falls in the
    // gap between S1's end at 4 and S9's start at 10, so no speaker can overlap it.
    m_script->segments[2].start = 5.0f;
    m_script->segments[2].end = 6.0f;

    const TranscriptionPipelineResult result = run(silence(16000));

    // Speakers by first appearance in time; a label that wins no word still becomes a speaker.
    ASSERT_EQ(result.speakers.size(), 3);
    EXPECT_EQ(result.speakers[0].clusterLabel, QStringLiteral("S0"));
    EXPECT_EQ(result.speakers[0].displayName, QStringLiteral("Speaker 1"));
    EXPECT_EQ(result.speakers[1].clusterLabel, QStringLiteral("S1"));
    EXPECT_EQ(result.speakers[2].displayName, QStringLiteral("Speaker 3"));
    for (const Speaker &speaker : result.speakers) {
        EXPECT_EQ(speaker.recordingId, m_recordingId);
        EXPECT_EQ(speaker.colorHex, QStringLiteral("#808080"));
    }
    // Diarization segments in the diarizer's own order.
    ASSERT_EQ(result.diarizationSegments.size(), 3);
    EXPECT_EQ(result.diarizationSegments[0].clusterLabel, QStringLiteral("S1"));
    // Floats widen to double exactly, and 2.0 and 10.5 have exact float forms, so plain equality
    // is enough.
    EXPECT_EQ(result.diarizationSegments[0].start, 2.0);
    EXPECT_EQ(result.diarizationSegments[2].end, 10.5);

    ASSERT_EQ(result.segments.size(), 4);
    const Segment &hello = result.segments[0];
    EXPECT_EQ(hello.text, QStringLiteral("Hello there."));
    EXPECT_EQ(hello.speakerId, result.speakers[0].id);
    ASSERT_EQ(hello.words.size(), 2);
    // Trimming applies to the segment's text only; a word keeps its leading space.
    EXPECT_EQ(hello.words[0].text, QStringLiteral(" Hello"));
    EXPECT_DOUBLE_EQ(hello.words[1].end, double(1.5f));
    EXPECT_EQ(result.segments[1].speakerId, result.speakers[1].id);
    // A blank segment is kept with empty text rather than dropped, so the result still has four
    // segments.
    EXPECT_EQ(result.segments[2].text, QString());
    EXPECT_FALSE(result.segments[2].speakerId); // overlaps no span
    // The leading space goes but the line break stays: trimming removes spaces and tabs, not
    // newlines.
    EXPECT_EQ(result.segments[3].text, QStringLiteral("Later\n"));
    for (qsizetype i = 0; i < result.segments.size(); ++i) {
        const Segment &s = result.segments[i];
        EXPECT_EQ(s.orderIndex, i);
        EXPECT_EQ(s.recordingId, m_recordingId);
        EXPECT_FALSE(s.edited);
        // All segments of a run share one creation time, so the time must be taken once and not
        // for each segment.
        EXPECT_EQ(s.createdAt, result.segments[0].createdAt);
        EXPECT_EQ(s.updatedAt, s.createdAt);
    }
}

TEST_F(TranscriptionEngineTest, EmptyDiarizationOrRecognitionStillGivesTheOtherHalf)
{
    m_script->segments = { segment(QStringLiteral(" words"), { word(" words", 0.1f, 0.5f) }) };
    const TranscriptionPipelineResult noSpeakers = run(silence(16000));
    EXPECT_TRUE(noSpeakers.speakers.isEmpty());
    EXPECT_TRUE(noSpeakers.diarizationSegments.isEmpty());
    ASSERT_EQ(noSpeakers.segments.size(), 1);
    EXPECT_FALSE(noSpeakers.segments[0].speakerId);

    // The engine is the same as above; only the script changes, now with spans and no segments.
    m_script->segments.clear();
    m_script->spans = { span("S0", 0.0f, 1.0f) };
    const TranscriptionPipelineResult noWords = run(silence(16000));
    EXPECT_TRUE(noWords.segments.isEmpty());
    EXPECT_EQ(noWords.speakers.size(), 1);
    EXPECT_EQ(noWords.diarizationSegments.size(), 1);
}

// Wherever the run notices the cancellation, it ends with the cancellation error, and only after the
// diarization it started has stopped.
TEST_F(TranscriptionEngineTest, CancellationAtEachCheckEndsTheDiarizationFirst)
{
    enum class Where { AfterDecoding, DuringRecognition, AfterRecognition, WhileDiarizing };
    const std::vector<std::pair<const char *, Where>> rows {
        { "after decoding", Where::AfterDecoding },
        { "during recognition", Where::DuringRecognition },
        { "after recognition", Where::AfterRecognition },
        { "while diarizing", Where::WhileDiarizing },
    };
    const QString path = silence(16000);
    for (const auto &[name, where] : rows) {
        SCOPED_TRACE(name);
        CancellationToken token;
        m_script->processed = 0;
        m_script->diarizationEnded = false;
        // In the last three rows the diarizer can stop only through its token, so it is certain to
        // be running when the cancellation comes. In the first row it must not start at all.
        m_script->diarizationWaitsForCancellation = where != Where::AfterDecoding;
        std::atomic<bool> recognitionStopped = false;
        // Refers to this iteration's token and flag, so each row installs its own hook before its
        // run. The row's value is copied into the lambda.
        m_script->decode = [&, where = where](int, double &, const SpeechRecognizer::WindowCallback &window) {
            if (where == Where::DuringRecognition) {
                token.cancel();
                // The token is cancelled before the callback is asked, so the callback must answer
                // false in this very window.
                recognitionStopped = !window();
            } else if (where == Where::AfterRecognition) {
                window();
                // Cancels after the last window was allowed. The fake then returns a normal
                // result, so the engine has to check the token again once recognition is over.
                token.cancel();
            } else {
                window();
            }
        };
        PhaseLog log;
        log.onPhase([&, where = where](const TranscriptionPhase &phase) {
            if ((where == Where::AfterDecoding && phase.kind() == TranscriptionPhase::Kind::DecodingAudio)
                || (where == Where::WhileDiarizing && phase.kind() == TranscriptionPhase::Kind::Diarizing)) {
                token.cancel();
            }
        });

        EXPECT_THROW(run(path, std::nullopt, &log, token), TranscriptionCancelled);

        if (where == Where::AfterDecoding) {
            EXPECT_EQ(m_script->processed, 0);
        } else {
            // Exactly one diarization began, and its end mark was set before the run threw; a run
            // that threw without waiting could fail the next check.
            EXPECT_EQ(m_script->processed, 1);
            EXPECT_TRUE(m_script->diarizationEnded);
        }
        if (where == Where::DuringRecognition) {
            EXPECT_TRUE(recognitionStopped);
        }
        EXPECT_FALSE(log.kinds().contains(QStringLiteral("merging")));
    }
}

TEST_F(TranscriptionEngineTest, ARecognitionFailureStopsTheDiarizationAndPassesOn)
{
    // The test cancels no token itself, so the run can end only if the engine stops the diarizer
    // after the recognizer throws.
    m_script->diarizationWaitsForCancellation = true;
    m_script->recognitionFailure = QStringLiteral("The decoder broke.");
    try {
        run(silence(16000));
        FAIL() << "the run succeeded";
    } catch (const TranscriptionError &error) {
        // The diarizer ends with a cancellation, but the caller must get the recognizer's own
        // error, since that is the cause.
        EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("The decoder broke."));
    }
    EXPECT_TRUE(m_script->diarizationEnded);
}

TEST_F(TranscriptionEngineTest, ADiarizerThatCannotBePreparedStopsTheRunBeforeRecognition)
{
    m_script->prepareFailure = QStringLiteral("No diarizer.");
    EXPECT_THROW(run(silence(16000)), TranscriptionError);
    // The diarizer is prepared before the speech model is downloaded, so its failure must leave no
    // recognizer created.
    EXPECT_EQ(m_script->created, 0);
    EXPECT_EQ(m_script->processed, 0);
}

TEST_F(TranscriptionEngineTest, AnyLocalModelFolderCountsAsInstalled)
{
    // Even a plain file in the folder's place: nothing is downloaded, and the recognizer is made from it.
    m_folder.writeFile(QStringLiteral("Brevane/models/models/test/fake"), "");
    EXPECT_TRUE(m_engine->isSpeechModelCached());
    run(silence(16000));
    EXPECT_EQ(m_script->downloads, 0);
    EXPECT_EQ(m_script->createdFromFolders,
              QStringList({ QDir(m_folder.filePath(QStringLiteral("Brevane/models")))
                                .filePath(QStringLiteral("models/test/fake")) }));
}

TEST_F(TranscriptionEngineTest, AFailedDownloadIsTheDownloadsErrorUnlessTheRunWasCancelled)
{
    m_script->downloadFailure = QStringLiteral("The speech model could not be downloaded.");
    EXPECT_THROW(run(silence(16000)), ModelDownloadError);
    // A failed download leaves nothing loaded, so the next run has to try the download again. The
    // cancellation below relies on that, because its hook runs inside the download.
    EXPECT_EQ(m_engine->loadedRecognizerCount(), 0);

    CancellationToken token;
    // The scripted failure is still set, so the download both fails and finds its run cancelled;
    // the cancellation must win.
    m_script->duringDownload = [&token] { token.cancel(); };
    EXPECT_THROW(run(silence(16000), std::nullopt, nullptr, token), TranscriptionCancelled);
    EXPECT_FALSE(m_engine->isSpeechModelCached());
}

TEST_F(TranscriptionEngineTest, TwoRunsAtOnceShareOneDownloadAndOneDiarizer)
{
    // The file is written before the second thread starts, so the two runs do not both try to
    // create it.
    const QString path = silence(16000);
    std::atomic<int> finished = 0;
    std::thread other([&] {
        run(path);
        ++finished;
    });
    run(path);
    ++finished;
    other.join();
    // Each run counts itself only after returning, so 2 means that neither was lost while waiting
    // for the other's models.
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(m_script->downloads, 1);
    EXPECT_EQ(m_script->created, 1);
}

} // namespace
