#include "PocketsphinxRecognizer.h"

#include "AudioConverter.h"
#include "TranscriptionError.h"
#include "VoiceActivityDetector.h"

#include <QDir>
#include <QFileInfo>

#include <sphinxbase/err.h>
#include <pocketsphinx.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

constexpr int framesPerSecond = 100;
// Utterances are kept short: the decoder's search and memory grow with their length, and a window callback
// between utterances keeps cancellation prompt.
constexpr float maximumUtteranceSeconds = 20.0f;
// Audio is fed in blocks of this many samples; the window callback runs after each.
constexpr size_t feedBlockSamples = AudioConverter::sampleRate * 2;

bool isFiller(const QByteArray &word)
{
    return word.startsWith('<') || word.startsWith('[') || word.startsWith("++") || word.isEmpty();
}

// "read(2)" is the second pronunciation of "read": the text is the word itself.
QString plainWord(const QByteArray &word)
{
    QByteArray text = word;
    const qsizetype open = text.lastIndexOf('(');
    if (open > 0 && text.endsWith(')'))
        text.truncate(open);
    return QString::fromUtf8(text);
}

void sphinxLoggingOff()
{
    static std::once_flag once;
    std::call_once(once, [] { err_set_logfp(nullptr); });
}

} // namespace

struct PocketsphinxRecognizer::Decoder
{
    cmd_ln_t *config = nullptr;
    ps_decoder_t *decoder = nullptr;
    int frameBase = 0;

    ~Decoder()
    {
        if (decoder)
            ps_free(decoder);
        if (config)
            cmd_ln_free_r(config);
    }
};

PocketsphinxRecognizer::PocketsphinxRecognizer(const QString &modelFolder)
    : m_decoder(std::make_unique<Decoder>())
{
    sphinxLoggingOff();
    const QDir folder(modelFolder);
    const QByteArray acoustic = folder.filePath(QStringLiteral("en-us")).toUtf8();
    const QByteArray language = folder.filePath(QStringLiteral("en-us.lm.bin")).toUtf8();
    const QByteArray dictionary = folder.filePath(QStringLiteral("cmudict-en-us.dict")).toUtf8();
    const auto unusable = [&] {
        return TranscriptionError(
            QStringLiteral("The speech model in %1 is incomplete or damaged.").arg(QDir::toNativeSeparators(modelFolder)));
    };
    if (!QFileInfo(QString::fromUtf8(acoustic)).isDir() || !QFileInfo(QString::fromUtf8(language)).isFile()
        || !QFileInfo(QString::fromUtf8(dictionary)).isFile()) {
        throw unusable();
    }

    // Silence is cut by our own detector before decoding; the decoder's own removal would shift word times.
    // The library's default beams: tighter ones were measured to cost many words on synthetic voices.
    m_decoder->config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", acoustic.constData(), "-lm",
                                    language.constData(), "-dict", dictionary.constData(), "-remove_silence",
                                    "no", "-samprate", "16000", "-logfn", "/dev/null", nullptr);
    if (!m_decoder->config)
        throw unusable();
    m_decoder->decoder = ps_init(m_decoder->config);
    if (!m_decoder->decoder)
        throw unusable();
}

PocketsphinxRecognizer::~PocketsphinxRecognizer() = default;

QList<RecognitionResult> PocketsphinxRecognizer::transcribe(std::span<const float> samples,
                                                            const DecodingOptions &options,
                                                            const WindowCallback &shouldContinue)
{
    m_progress.store(0.0);
    VoiceActivityDetector::Settings settings;
    settings.bridgeSeconds = 0.3f;
    settings.paddingSeconds = 0.15f;
    settings.minimumSpeechSeconds = 0.1f;
    settings.maximumRegionSeconds = maximumUtteranceSeconds;
    const QList<VoiceActivityDetector::Region> utterances = VoiceActivityDetector::detect(samples, settings);

    RecognitionResult result;
    result.language = QStringLiteral("en");
    std::vector<int16> block;
    bool stopped = false;
    int segmentId = 0;
    for (const VoiceActivityDetector::Region &utterance : utterances) {
        if (shouldContinue && !shouldContinue()) {
            stopped = true;
            break;
        }
        if (ps_start_utt(m_decoder->decoder) < 0)
            throw TranscriptionError(QStringLiteral("The speech recognizer could not start decoding."));
        for (int64_t at = utterance.startSample; at < utterance.endSample;) {
            const auto count = size_t(std::min<int64_t>(int64_t(feedBlockSamples), utterance.endSample - at));
            block.resize(count);
            for (size_t i = 0; i < count; ++i) {
                const float scaled = std::clamp(samples[size_t(at) + i], -1.0f, 1.0f) * 32767.0f;
                block[i] = int16(std::lround(scaled));
            }
            if (ps_process_raw(m_decoder->decoder, block.data(), count, FALSE, FALSE) < 0) {
                ps_end_utt(m_decoder->decoder);
                throw TranscriptionError(QStringLiteral("The speech recognizer failed while decoding."));
            }
            at += int64_t(count);
            m_progress.store(samples.empty() ? 1.0 : double(at) / double(samples.size()));
            if (at < utterance.endSample && shouldContinue && !shouldContinue()) {
                stopped = true;
                break;
            }
        }
        ps_end_utt(m_decoder->decoder);
        if (stopped)
            break;
        const int utteranceFrames = ps_get_n_frames(m_decoder->decoder);

        const float offsetSeconds = float(utterance.startSample) / float(AudioConverter::sampleRate);
        QList<RecognizedWord> words;
        for (ps_seg_t *segment = ps_seg_iter(m_decoder->decoder); segment; segment = ps_seg_next(segment)) {
            const QByteArray token(ps_seg_word(segment));
            if (isFiller(token))
                continue;
            int startFrame = 0;
            int endFrame = 0;
            ps_seg_frames(segment, &startFrame, &endFrame);
            startFrame -= m_decoder->frameBase;
            endFrame -= m_decoder->frameBase;
            RecognizedWord word;
            word.text = QLatin1Char(' ') + plainWord(token);
            word.start = offsetSeconds + float(startFrame) / framesPerSecond;
            word.end = offsetSeconds + float(endFrame + 1) / framesPerSecond;
            words.append(word);
        }
        // The decoder numbers word frames from its creation, not from the utterance's start.
        m_decoder->frameBase += utteranceFrames;
        if (words.isEmpty())
            continue;
        RecognizedSegment segment;
        segment.id = segmentId++;
        segment.seek = int(utterance.startSample);
        segment.start = words.front().start;
        segment.end = words.back().end;
        for (const RecognizedWord &word : std::as_const(words))
            segment.text += word.text;
        if (options.wordTimestamps)
            segment.words = words;
        result.text += segment.text;
        result.segments.append(segment);
    }
    if (!stopped)
        m_progress.store(1.0);
    return {result};
}

double PocketsphinxRecognizer::progressFraction() const
{
    return m_progress.load();
}

int PocketsphinxRecognizer::maximumTokenContext() const
{
    return 224;
}
