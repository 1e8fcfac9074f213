#include "PocketsphinxRecognizer.h"

#include "AudioConverter.h"
#include "TranscriptionError.h"
#include "VoiceActivityDetector.h"

#include <QDir>
#include <QFileInfo>

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

constexpr int framesPerSecond = 100;
// Utterances are kept short: the decoder's search and memory grow with their length, and a window callback
// between utterances keeps cancellation prompt.
constexpr float maximumUtteranceSeconds = 20.0f;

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

// The library's log is one global stream; switching it off once, rather than naming a log file per decoder,
// keeps decoders made on different threads from replacing each other's stream.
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
    int decodedFrames = 0;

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
        return TranscriptionError(QStringLiteral("The speech model in %1 is incomplete or damaged.")
                                      .arg(QDir::toNativeSeparators(modelFolder)));
    };
    if (!QFileInfo(QString::fromUtf8(acoustic)).isDir() || !QFileInfo(QString::fromUtf8(language)).isFile()
        || !QFileInfo(QString::fromUtf8(dictionary)).isFile()) {
        throw unusable();
    }

    // Silence is cut by our own detector before decoding; the decoder's own removal would shift word times.
    // The library's default beams: tighter ones were measured to cost many words on synthetic voices.
    m_decoder->config
        = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", acoustic.constData(), "-lm", language.constData(), "-dict",
                      dictionary.constData(), "-remove_silence", "no", "-samprate", "16000", nullptr);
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
        // Each utterance is decoded whole: cepstral mean normalisation then comes from the utterance itself, not
        // from the previous speaker's voice, which was measured to pull word times about 0.1 s early.
        const auto count = size_t(utterance.endSample - utterance.startSample);
        block.resize(count);
        for (size_t i = 0; i < count; ++i) {
            const float scaled = std::clamp(samples[size_t(utterance.startSample) + i], -1.0f, 1.0f) * 32767.0f;
            block[i] = int16(std::lround(scaled));
        }
        if (ps_start_utt(m_decoder->decoder) < 0)
            throw TranscriptionError(QStringLiteral("The speech recognizer could not start decoding."));
        const int processed = ps_process_raw(m_decoder->decoder, block.data(), count, FALSE, TRUE);
        ps_end_utt(m_decoder->decoder);
        if (processed < 0)
            throw TranscriptionError(QStringLiteral("The speech recognizer failed while decoding."));
        m_progress.store(samples.empty() ? 1.0 : double(utterance.endSample) / double(samples.size()));

        const int utteranceFrames = ps_get_n_frames(m_decoder->decoder);

        const float offsetSeconds = float(utterance.startSample) / float(AudioConverter::sampleRate);
        struct Timed
        {
            QByteArray token;
            int startFrame;
            int endFrame;
        };
        std::vector<Timed> timed;
        int lastFrame = 0;
        for (ps_seg_t *segment = ps_seg_iter(m_decoder->decoder); segment; segment = ps_seg_next(segment)) {
            Timed entry { QByteArray(ps_seg_word(segment)), 0, 0 };
            ps_seg_frames(segment, &entry.startFrame, &entry.endFrame);
            lastFrame = std::max(lastFrame, entry.endFrame);
            timed.push_back(entry);
        }
        // A whole utterance decodes with frames counted from its start; the streaming mode of this library
        // version counts them from the decoder's creation instead. Frames past the utterance's own give it away.
        const int frameBase = lastFrame >= utteranceFrames + 1 ? m_decoder->decodedFrames : 0;
        m_decoder->decodedFrames += utteranceFrames;
        QList<RecognizedWord> words;
        for (const Timed &entry : timed) {
            if (isFiller(entry.token))
                continue;
            RecognizedWord word;
            word.text = QLatin1Char(' ') + plainWord(entry.token);
            word.start = offsetSeconds + float(entry.startFrame - frameBase) / framesPerSecond;
            word.end = offsetSeconds + float(entry.endFrame - frameBase + 1) / framesPerSecond;
            words.append(word);
        }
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
    return { result };
}

double PocketsphinxRecognizer::progressFraction() const
{
    return m_progress.load();
}

int PocketsphinxRecognizer::maximumTokenContext() const
{
    return 224;
}
