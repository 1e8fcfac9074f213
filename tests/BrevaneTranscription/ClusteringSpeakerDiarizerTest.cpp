/*
 * Runs the speaker diarizer on a synthetic two-voice dialogue whose turns are known, and checks
 * the number of speakers, the timing, repeatability and cancellation. The fixture builds the
 * dialogue and converts it to samples before each test, or skips when the speech tools are
 * missing. Labels are compared by count or through an error rate that maps them to voices, since
 * their names need not match.
 */
#include "DialogueFixture.h"

#include <BrevaneTranscription/AudioConverter.h>
#include <BrevaneTranscription/ClusteringSpeakerDiarizer.h>
#include <BrevaneTranscription/TranscriptionCancelled.h>

#include "support/TemporaryFolder.h"

#include <QSet>

#include <gtest/gtest.h>

#include <thread>

using namespace TranscriptionFixtures;

namespace {

QSet<QString> labelsOf(const QList<SpeakerSpan> &spans)
{
    QSet<QString> labels;
    for (const SpeakerSpan &span : spans)
        labels.insert(span.speakerLabel);
    return labels;
}

class ClusteringSpeakerDiarizerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!toolsAvailable())
            GTEST_SKIP() << "flite and sox are needed for the dialogue";
        // Quick alternating turns of two voices, some a single word long.
        m_dialogue = buildDialogue(m_folder.path(), QStringLiteral("quick"), standardScripts()[3].second);
        // The fourth script is picked by its position, so reordering the scripts changes what
        // these tests measure.
        m_samples = AudioConverter().convert(m_dialogue.audioPath);
    }

    QuilletTest::TemporaryFolder m_folder;
    Dialogue m_dialogue;
    std::vector<float> m_samples;
};

TEST_F(ClusteringSpeakerDiarizerTest, FindsTheVoicesAndTheirTurnsWithoutAHint)
{
    const QList<SpeakerSpan> spans = ClusteringSpeakerDiarizer({}).process(m_samples, CancellationToken());

    EXPECT_EQ(labelsOf(spans).size(), 2);
    QList<TimedLabel> truth, guess;
    for (const PlacedTurn &turn : m_dialogue.turns)
        truth.append({ turn.voice, turn.start, turn.end });
    for (const SpeakerSpan &span : spans)
        guess.append({ span.speakerLabel, span.start, span.end });
    EXPECT_LE(diarizationErrorRate(truth, guess), 0.10);
    // Spans must come in time order and must not overlap, though one may start exactly where the
    // last ended.
    for (qsizetype i = 1; i < spans.size(); ++i)
        EXPECT_GE(spans[i].start, spans[i - 1].end);
}

TEST_F(ClusteringSpeakerDiarizerTest, HonoursTheSpeakerCount)
{
    // The recording has two voices, so 1 and 3 show that the requested count overrides what the
    // audio suggests.
    for (const int count : { 1, 2, 3 }) {
        SpeakerDiarizerConfiguration configuration;
        configuration.speakerCount = count;
        EXPECT_EQ(labelsOf(ClusteringSpeakerDiarizer(configuration).process(m_samples, CancellationToken())).size(),
                  count);
    }
}

TEST_F(ClusteringSpeakerDiarizerTest, IsDeterministicAndSafeForTwoRunsAtOnce)
{
    const ClusteringSpeakerDiarizer diarizer({});
    const QList<SpeakerSpan> alone = diarizer.process(m_samples, CancellationToken());
    QList<SpeakerSpan> first, second;
    // Both runs share one diarizer, and each thread writes only its own list; first may be read
    // only after the join.
    std::thread other([&] { first = diarizer.process(m_samples, CancellationToken()); });
    second = diarizer.process(m_samples, CancellationToken());
    other.join();
    EXPECT_EQ(first, alone);
    EXPECT_EQ(second, alone);
}

TEST_F(ClusteringSpeakerDiarizerTest, SilenceHasNoSpeakersAndCancellationStopsIt)
{
    // These 48000 zeros are three seconds of silence; this and an empty recording give an empty
    // result, not an error.
    EXPECT_TRUE(ClusteringSpeakerDiarizer({}).process(std::vector<float>(48000, 0.0f), CancellationToken()).isEmpty());
    EXPECT_TRUE(ClusteringSpeakerDiarizer({}).process({}, CancellationToken()).isEmpty());
    CancellationToken cancelled;
    // Cancelled before the start, the run must throw instead of returning an empty or partial
    // list.
    cancelled.cancel();
    EXPECT_THROW(ClusteringSpeakerDiarizer({}).process(m_samples, cancelled), TranscriptionCancelled);
}

} // namespace
