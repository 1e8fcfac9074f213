// The real pipeline (FFmpeg, pocketsphinx with the package's English model, our diarizer) on short recordings
// with a known answer. The bounds are far looser than what the engine measures (see the pipeline benchmark):
// they are there to catch a broken engine, not to grade a good one.
#include "DialogueFixture.h"

#include <BrevaneTranscription/AudioConverter.h>
#include <BrevaneTranscription/PocketsphinxRecognizer.h>
#include <BrevaneTranscription/PocketsphinxRecognizerProvider.h>
#include <BrevaneTranscription/TranscriptionEngine.h>

#include "support/TemporaryFolder.h"
#include "support/http/TestHttpServer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

using namespace TranscriptionFixtures;
using QuilletTest::TemporaryFolder;

namespace {

// Joins the words of all segments in order, so the error rate does not depend on where the
// recognizer split the speech.
QStringList hypothesisWords(const TranscriptionPipelineResult &result)
{
    QStringList words;
    for (const Segment &segment : result.segments)
        words += normalisedWords(segment.text);
    return words;
}

// Collects progress under a lock, so reports may come from different threads. The callback points
// at this object, which must outlive the run; the tests read the fields without the lock once
// transcribe() has returned.
struct Reports
{
    std::mutex lock;
    QList<double> downloadFractions;
    int transcribing = 0;

    TranscriptionProgressCallback callback()
    {
        return [this](const TranscriptionPhase &phase) {
            std::lock_guard guard(lock);
            if (phase.kind() == TranscriptionPhase::Kind::DownloadingWhisperModel)
                downloadFractions.append(phase.fraction());
            if (phase.kind() == TranscriptionPhase::Kind::Transcribing)
                ++transcribing;
        };
    }
};

class TranscriptionFixtureSuiteTest : public ::testing::Test
{
protected:
    // A skip in SetUp() also keeps the test body from running, so a machine without the speech
    // tools or the model reports these tests as skipped rather than failed.
    void SetUp() override
    {
        if (!toolsAvailable())
            GTEST_SKIP() << "flite and sox are needed for the fixtures";
        if (!QFileInfo(PocketsphinxRecognizerProvider::defaultModelSource().toLocalFile()).isDir())
            GTEST_SKIP() << "the pocketsphinx English model is needed";
    }

    TemporaryFolder m_folder;
};

TEST_F(TranscriptionFixtureSuiteTest, DialoguesAreTranscribedAndSeparatedBySpeaker)
{
    TranscriptionEngine::Settings settings;
    settings.recognizerProvider = std::make_shared<PocketsphinxRecognizerProvider>();
    settings.modelsFolder = m_folder.filePath(QStringLiteral("models"));
    // One engine handles all three dialogues, so only the first may have to install the model; the
    // checks on the download reports depend on this.
    TranscriptionEngine engine(settings);
    const auto scripts = standardScripts();
    // Two voices with pauses, two voices with one-word turns, three voices with short turns.
    const QList<Dialogue> dialogues { buildDialogue(m_folder.path(), scripts[7].first, scripts[7].second),
                                      buildDialogue(m_folder.path(), scripts[3].first, scripts[3].second),
                                      buildDialogue(m_folder.path(), scripts[8].first, scripts[8].second) };

    for (qsizetype d = 0; d < dialogues.size(); ++d) {
        const Dialogue &dialogue = dialogues[d];
        SCOPED_TRACE(dialogue.name.toStdString());
        Reports reports;
        const TranscriptionPipelineResult result
            = engine.transcribe(dialogue.audioPath, QUuid::createUuid(), std::nullopt, reports.callback());

        // The first run installs the model from the package's folder, with progress; later runs find it.
        if (d == 0) {
            ASSERT_FALSE(reports.downloadFractions.isEmpty());
            EXPECT_DOUBLE_EQ(reports.downloadFractions.back(), 1.0);
            EXPECT_TRUE(
                QFileInfo(m_folder.filePath(QStringLiteral("models/models/cmusphinx/pocketsphinx-en-us/en-us/mdef")))
                    .isFile());
        } else {
            EXPECT_TRUE(reports.downloadFractions.isEmpty());
        }
        EXPECT_GT(reports.transcribing, 0);

        const double wer = wordErrorRate(dialogue.referenceWords(), hypothesisWords(result));
        // The rate is measured against the reference length: with 20 reference words, up to 6
        // errors pass. The recognised words are printed on failure so that the mistakes can be
        // seen.
        EXPECT_LE(wer, 0.30) << hypothesisWords(result).join(' ').toStdString();

        // The truth is labelled with voice names and the guess with the diarizer's own cluster
        // labels.
        QList<TimedLabel> truth, guess;
        for (const PlacedTurn &turn : dialogue.turns)
            truth.append({ turn.voice, turn.start, turn.end });
        for (const DiarizationSegment &span : result.diarizationSegments)
            guess.append({ span.clusterLabel, span.start, span.end });
        EXPECT_LE(diarizationErrorRate(truth, guess), 0.20);
        EXPECT_EQ(result.speakers.size(), dialogue.speakerCount());

        // Where each turn's speech starts and ends, the words must start and end too.
        int within = 0, boundaries = 0;
        for (const PlacedTurn &turn : dialogue.turns) {
            QList<Word> inside;
            for (const Segment &segment : result.segments) {
                for (const Word &word : segment.words) {
                    // A word goes to the turn that holds its midpoint, so one that slightly
                    // crosses an edge still counts. For a turn from 1.0 to 3.0 seconds, a word
                    // from 0.95 to 1.35 has its middle at 1.15 and is inside, while one from 2.9
                    // to 3.3 has it at 3.1 and is not.
                    const double middle = (word.start + word.end) / 2.0;
                    if (middle >= turn.start && middle <= turn.end)
                        inside.append(word);
                }
            }
            // A turn without words has no boundaries to measure and is left out of both counts.
            // Its lost words raise the word error rate instead.
            if (inside.isEmpty())
                continue;
            // Compares the first and last word with the turn's edges, each within 0.1 seconds.
            // This relies on the words having been collected in time order.
            within += std::fabs(inside.front().start - turn.start) <= 0.1 ? 1 : 0;
            within += std::fabs(inside.back().end - turn.end) <= 0.1 ? 1 : 0;
            boundaries += 2;
        }
        // Three quarters of the measured edges must fit: with 8 turns that have words there are 16
        // edges, and 12 must be close. Multiplying rather than dividing avoids a division by zero
        // when no turn has words.
        EXPECT_GE(double(within), 0.75 * double(boundaries));

        // Every segment belongs to one of the speakers, in time order.
        for (qsizetype i = 0; i < result.segments.size(); ++i) {
            EXPECT_TRUE(result.segments[i].speakerId.has_value());
            if (i > 0) {
                // Equal starts are allowed; only a step back in time fails.
                EXPECT_GE(result.segments[i].start, result.segments[i - 1].start);
            }
        }
    }
}

TEST_F(TranscriptionFixtureSuiteTest, RealReadSpeechIsRecognised)
{
    const QString folder = QStringLiteral("/usr/share/pocketsphinx/test/data/librivox");
    if (!QFileInfo(folder).isDir())
        GTEST_SKIP() << "pocketsphinx-testdata is needed";
    TranscriptionEngine::Settings settings;
    settings.recognizerProvider = std::make_shared<PocketsphinxRecognizerProvider>();
    settings.modelsFolder = m_folder.filePath(QStringLiteral("models"));
    TranscriptionEngine engine(settings);
    // The last argument is the speaker hint. The clip has one reader, so the result must hold
    // exactly one speaker.
    const TranscriptionPipelineResult result = engine.transcribe(
        folder + QStringLiteral("/sense_and_sensibility_01_austen_64kb-0880.wav"), QUuid::createUuid(), 1);
    const double wer = wordErrorRate(normalisedWords(QStringLiteral("he was not an ill disposed young man")),
                                     hypothesisWords(result));
    // The sentence has 8 words, so at most 4 errors pass (4 / 8 = 0.5, while 5 / 8 = 0.625 is too
    // many).
    EXPECT_LE(wer, 0.6) << hypothesisWords(result).join(' ').toStdString();
    EXPECT_EQ(result.speakers.size(), 1);
}

TEST_F(TranscriptionFixtureSuiteTest, TheModelCanComeFromAnHttpSource)
{
    // The package's model files, served over loopback HTTP as a model host would.
    const QString modelFolder = PocketsphinxRecognizerProvider::defaultModelSource().toLocalFile();
    QuilletTest::TestHttpServer server;
    for (const ModelFile &file : PocketsphinxRecognizerProvider::modelFiles()) {
        // The handler runs later, when the request arrives, so it copies the folder and the file
        // entry instead of referring to the loop variable.
        server.route("GET", QStringLiteral("/hosted/en-us/") + file.relativePath, [modelFolder, file](const auto &) {
            QFile content(QDir(modelFolder).filePath(file.relativePath));
            content.open(QIODevice::ReadOnly);
            return QuilletTest::TestHttpResponse::bytes(content.readAll());
        });
    }
    QUrl source = server.baseUrl();
    // Set without a trailing slash; the provider must put one between this path and each file name
    // to reach the routes above.
    source.setPath(QStringLiteral("/hosted/en-us"));
    TranscriptionEngine::Settings settings;
    settings.recognizerProvider = std::make_shared<PocketsphinxRecognizerProvider>(source);
    // A new temporary folder holds no model yet, so this run has to fetch it from the server.
    settings.modelsFolder = m_folder.filePath(QStringLiteral("models"));
    TranscriptionEngine engine(settings);
    const Dialogue clip
        = buildDialogue(m_folder.path(), QStringLiteral("thanks"),
                        { Turn { QStringLiteral("slt"), QStringLiteral("Thank you for coming in today."), 0.3 } });

    Reports reports;
    const TranscriptionPipelineResult result
        = engine.transcribe(clip.audioPath, QUuid::createUuid(), 1, reports.callback());

    EXPECT_FALSE(reports.downloadFractions.isEmpty());
    // A single request shows that the file was fetched once, with no repeat.
    EXPECT_EQ(server.requestCount(QStringLiteral("/hosted/en-us/en-us.lm.bin")), 1);
    // The sentence has 6 words, so up to 3 errors pass.
    EXPECT_LE(wordErrorRate(clip.referenceWords(), hypothesisWords(result)), 0.5);
    EXPECT_TRUE(engine.isSpeechModelCached());
}

} // namespace

namespace {

TEST_F(TranscriptionFixtureSuiteTest, TheRecognizerStopsWhenTheWindowCallbackSaysSo)
{
    const auto scripts = standardScripts();
    const Dialogue dialogue = buildDialogue(m_folder.path(), scripts[0].first, scripts[0].second);
    // Converts the audio directly, because this test calls the recognizer without the engine
    // around it.
    const std::vector<float> samples = AudioConverter().convert(dialogue.audioPath);
    PocketsphinxRecognizer recognizer(PocketsphinxRecognizerProvider::defaultModelSource().toLocalFile());

    int windows = 0;
    // Answers true on calls 1 and 2 and false on call 3, so the recognizer must stop at the third
    // call.
    const QList<RecognitionResult> stopped
        = recognizer.transcribe(samples, DecodingOptions(), [&] { return ++windows < 3; });

    // Two utterances decoded, then nothing more: the dialogue has four turns, well apart.
    ASSERT_EQ(stopped.size(), 1);
    // Exactly 3 also shows that the callback is not asked again once it has said no.
    EXPECT_EQ(windows, 3);
    EXPECT_EQ(stopped[0].segments.size(), 2);
    // Two of four turns are done, so progress should be near the middle. A recognizer that jumped
    // to 1.0 on stopping would fail here.
    EXPECT_LT(recognizer.progressFraction(), 0.75);
    for (const RecognizedSegment &segment : stopped[0].segments) {
        // An assertion rather than an expectation, because the loop below dereferences the
        // optional list.
        ASSERT_TRUE(segment.words);
        for (const RecognizedWord &word : *segment.words) {
            EXPECT_TRUE(word.text.startsWith(QLatin1Char(' ')));
            // Pocketsphinx marks fillers such as <sil> with angle brackets and alternative
            // pronunciations with a number, as in "the(2)". Neither may reach the text.
            EXPECT_FALSE(word.text.contains(QLatin1Char('<')) || word.text.contains(QLatin1Char('(')));
        }
    }
}

} // namespace
