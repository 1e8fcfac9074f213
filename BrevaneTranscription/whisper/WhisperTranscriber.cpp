/*
 * Turns 16 kHz samples into timed text by moving a 30-s window over the log-mel of a recording.
 * transcribe() encodes a window, decodeWithFallback() retries decodeAt() at successive
 * temperatures until a result passes the thresholds, and filterLogits() applies the token rules
 * before a token is picked. Timestamp tokens then cut the result into segments and decide how far
 * `seek`, counted in mel frames, moves on. With word timestamps, addWordTimings() runs the text
 * through the decoder again on the same encoder output, aligns it to the audio, and may pull
 * `seek` back to the last word's end. The decoder state is shared by these passes, so a pass
 * resets its length to 0 before decoding.
 */
#include "WhisperTranscriber.h"

#include "WhisperKernels.h"

#include "WhisperError.h"
#include "WhisperText.h"
#include "WhisperWordAligner.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace {

// Minus infinity has probability zero, so a forbidden token adds nothing to a log-sum and loses
// against any finite logit.
constexpr float kForbidden = -std::numeric_limits<float>::infinity();
constexpr double kSecondsPerTimestamp = 0.02;
constexpr int kFramesPerAudioPosition = 2;
constexpr double kAudioPositionsPerSecond = 50.0;

// Works on the half-open range [begin, end) of `values`.
double logSumExp(const float *values, int begin, int end)
{
    return WhisperKernels::logSumExp(values + begin, end - begin);
}

// Languages written without spaces between words are split into words at character boundaries only.
bool splitsOnSpaces(const std::string &language)
{
    static const std::set<std::string> withoutSpaces = { "zh", "ja", "th", "lo", "my", "yue" };
    return withoutSpaces.count(language) == 0;
}

// Takes a copy because it sorts. Needs at least one value, which the caller checks; an even count
// gives the mean of the middle two, so {1, 2, 4, 8} gives 3.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// A substring test, so a multi-byte mark matches as a whole and an empty text counts as contained.
bool containedIn(const std::string &text, const std::string &haystack)
{
    return haystack.find(text) != std::string::npos;
}

} // namespace

// `m_model` has to stay the first member declared: the initialisers after it, suppressedTokens()
// included, read the configuration through it. The pointer must not be null.
WhisperTranscriber::WhisperTranscriber(std::shared_ptr<const WhisperModel> model)
    : m_model(std::move(model))
    , m_tokenizer(m_model->folder(), m_model->config())
    , m_logMel(m_model->config().melCount)
    , m_suppressed(suppressedTokens())
{ }

// The set removes duplicates between the configured list and the special tokens. Ids are not
// range-checked here; filterLogits() does that when it uses them.
std::vector<int> WhisperTranscriber::suppressedTokens() const
{
    const WhisperConfig &c = m_model->config();
    std::set<int> tokens(c.suppressTokens.begin(), c.suppressTokens.end());
    for (const int special :
         { c.transcribe, c.translate, c.startOfTranscript, c.startOfPrevious, c.startOfLanguageModel, c.noSpeech })
        tokens.insert(special);
    return { tokens.begin(), tokens.end() };
}

// Edits one row of logits in place. `sampled` holds the tokens chosen so far in this window
// without the prompt, so an empty list means the first step. The closing comparison of time
// against text must come last, because it has to weigh just the tokens that the earlier rules left
// open.
void WhisperTranscriber::filterLogits(float *logits, const std::vector<int> &sampled,
                                      const WhisperDecodingOptions &options) const
{
    const WhisperConfig &c = m_model->config();
    const int vocabulary = c.vocabularySize, begin = c.timestampBegin;
    // Forbids the half-open range [from, to), with negative bounds raised to 0.
    const auto forbid
        = [logits](int from, int to) { std::fill(logits + std::max(from, 0), logits + std::max(to, 0), kForbidden); };
    // Applies before the first token only, so that the window does not end before it has produced
    // anything; later steps may choose end-of-text freely.
    if (options.suppressBlank && sampled.empty()) {
        logits[220] = kForbidden;
        logits[c.endOfText] = kForbidden;
    }
    if (options.suppressTokens) {
        for (const int token : m_suppressed)
            if (token >= 0 && token < vocabulary)
                logits[token] = kForbidden;
    }
    for (const int token : options.extraSuppressedTokens)
        if (token >= 0 && token < vocabulary)
            logits[token] = kForbidden;
    // The remaining rules concern timestamps, which were already switched off in the prompt in
    // this case.
    if (options.withoutTimestamps)
        return;
    // Timestamps were asked for, so the model may not opt out of them itself.
    logits[c.noTimestamps] = kForbidden;
    const size_t n = sampled.size();
    const bool lastWasTimestamp = n >= 1 && sampled[n - 1] >= begin;
    // With fewer than two tokens this counts as true, so the opening timestamp of a window is
    // treated like a complete pair and text has to follow it.
    const bool penultimateWasTimestamp = n < 2 || sampled[n - 2] >= begin;
    if (lastWasTimestamp) {
        if (penultimateWasTimestamp)
            forbid(begin, vocabulary); // a pair is complete: text or end-of-text must follow
        else
            forbid(0, c.endOfText); // a segment is open: only its closing timestamp or end-of-text
    }
    // The scan keeps the most recent timestamp, which is the lower limit for the next one.
    int lastTimestamp = -1;
    for (const int token : sampled)
        if (token >= begin)
            lastTimestamp = token;
    if (lastTimestamp >= 0) {
        // Time never runs backwards, and a new segment cannot start where the last one ended.
        const int firstAllowed = lastWasTimestamp && !penultimateWasTimestamp ? lastTimestamp : lastTimestamp + 1;
        // If the latest timestamp is 100 steps in and has just closed a segment, step 100 stays
        // allowed, so the next segment may open at that same time. After text, the first one
        // allowed is step 101, which gives a segment a length above zero.
        forbid(begin, firstAllowed);
    }
    // A window has to open with a timestamp. A maximum of 1.0 s gives lround(1.0 / 0.02) = 50, so
    // the 51 timestamps from step 0 to step 50 remain.
    if (n == 0) {
        forbid(0, begin);
        if (options.maxInitialTimestamp) {
            const int lastAllowed = begin + int(std::lround(*options.maxInitialTimestamp / kSecondsPerTimestamp));
            forbid(lastAllowed + 1, vocabulary);
        }
    }
    // When time is more likely than any single text token, time it is.
    const double total = logSumExp(logits, 0, vocabulary);
    // The timestamps' probabilities are added up, while text is represented by its best token.
    // Eight timestamps of 0.05 each make 0.4 and beat a best text token of 0.3, although none of
    // them would win alone.
    const double timestamp = logSumExp(logits, begin, vocabulary) - total;
    const float bestText = WhisperKernels::maximum(logits, begin);
    if (timestamp > double(bestText) - total)
        forbid(0, begin);
}

// Decodes one window at one temperature: the prompt goes through the decoder in one pass, then
// tokens follow one at a time, each choice fed back to get the next logits. It judges nothing
// itself; the averages and ratios it fills in are what decodeWithFallback() and transcribe() test.
WhisperTranscriber::Decoding WhisperTranscriber::decodeAt(WhisperModel::DecoderState &state, int languageToken,
                                                          const WhisperDecodingOptions &options, double temperature,
                                                          std::mt19937_64 &generator) const
{
    const WhisperConfig &c = m_model->config();
    const int vocabulary = c.vocabularySize;
    std::vector<int> prefix = { c.startOfTranscript, languageToken, options.translate ? c.translate : c.transcribe };
    if (options.withoutTimestamps)
        prefix.push_back(c.noTimestamps);
    // Starts again at the first text position, which lets decodeWithFallback() pass the same state
    // for another temperature without encoding again.
    state.length = 0;
    const std::vector<float> hidden = m_model->decode(state, prefix.data(), int(prefix.size()));
    // One row of logits per prompt token: the first row serves the no-speech probability, the last
    // one the first sampled token.
    const std::vector<float> prefixLogits = m_model->logits(hidden.data(), int(prefix.size()));
    Decoding result;
    result.temperature = temperature;
    result.language = c.languageCode(languageToken);
    {
        // The no-speech probability is read where the model predicts what follows start-of-transcript.
        const double total = logSumExp(prefixLogits.data(), 0, vocabulary);
        // Read from the unfiltered logits, since the no-speech token is among those that
        // filterLogits() suppresses.
        result.noSpeechProbability = std::exp(double(prefixLogits[size_t(c.noSpeech)]) - total);
    }
    std::vector<float> current(prefixLogits.end() - vocabulary, prefixLogits.end());
    float sum = 0;
    // Prompt and output share the decoder's text positions: with 448 positions and a prompt of 3
    // tokens, at most 445 steps remain, however large `sampleLength` is.
    const int steps = std::min(options.sampleLength, c.textPositions - int(prefix.size()));
    for (int step = 0; step < steps; ++step) {
        filterLogits(current.data(), result.tokens, options);
        int token = 0;
        if (temperature <= 0) {
            // Greedy choice, which draws nothing from the generator.
            token = WhisperKernels::argmax(current.data(), int(current.size()));
        } else {
            // Sampling among the topK best candidates. Weights are taken relative to order[0], so
            // with the best candidate first the exponents stay at or below 0 and cannot overflow.
            // Logits 5 and 4 at temperature 0.5 give weights 1 and exp(-2) = 0.135, so the first
            // is picked about 88 % of the time.
            const std::vector<int> order
                = WhisperKernels::largest(current.data(), int(current.size()), std::max(1, options.topK));
            const size_t keep = order.size();
            std::vector<double> weights;
            for (size_t i = 0; i < keep; ++i) {
                const float logit = current[size_t(order[i])];
                // When the rules leave fewer than topK tokens open, forbidden ones can be among
                // the candidates; weight zero keeps them from being drawn beside an allowed one.
                weights.push_back(logit == kForbidden
                                      ? 0.0
                                      : std::exp((double(logit) - double(current[size_t(order[0])])) / temperature));
            }
            std::discrete_distribution<size_t> pick(weights.begin(), weights.end());
            token = order[pick(generator)];
        }
        // Measured on the filtered logits without the temperature, so the same log-probability
        // thresholds can be applied to attempts at different temperatures.
        const double logProbability = double(current[size_t(token)]) - logSumExp(current.data(), 0, vocabulary);
        // Recorded before the end-of-text check, so `steps` has one entry more than `tokens` when
        // the decoding ended by itself.
        result.steps.push_back({ token, logProbability });
        sum += float(logProbability);
        if (token == c.endOfText) {
            result.endedWithEndOfText = true;
            break;
        }
        result.tokens.push_back(token);
        // No further token will be chosen, so another decoder pass would go unread.
        if (step + 1 == steps)
            break;
        m_model->decodeLogits(state, token, current);
    }
    result.sumLogProbability = sum;
    // The extra 1 stands for end-of-text and also avoids dividing by zero when there are no
    // tokens. It is added even if the step limit ended the loop. Nine tokens with a sum of -5 give
    // -0.5.
    result.averageLogProbability = double(sum) / double(result.tokens.size() + 1);
    result.text = WhisperText::strip(m_tokenizer.decode(result.tokens));
    result.compressionRatio = WhisperText::compressionRatio(result.text);
    return result;
}

// Tries the temperatures in the order given and returns the first acceptable result. If none is
// acceptable the last attempt is returned, not the best one. An unset threshold disables its test.
WhisperTranscriber::Decoding WhisperTranscriber::decodeWithFallback(WhisperModel::DecoderState &state,
                                                                    int languageToken,
                                                                    const WhisperDecodingOptions &options,
                                                                    std::mt19937_64 &generator) const
{
    const std::vector<double> temperatures
        = options.temperatures.empty() ? std::vector<double> { 0.0 } : options.temperatures;
    Decoding result;
    for (const double temperature : temperatures) {
        result = decodeAt(state, languageToken, options, temperature, generator);
        bool fallBack = false;
        // A high compression ratio means the text repeats itself, the usual sign of a decoder
        // caught in a loop.
        if (options.compressionRatioThreshold && result.compressionRatio > *options.compressionRatioThreshold)
            fallBack = true;
        if (options.logProbabilityThreshold && result.averageLogProbability < *options.logProbabilityThreshold)
            fallBack = true;
        if (options.firstTokenLogProbabilityThreshold && !result.steps.empty()
            && result.steps.front().logProbability < *options.firstTokenLogProbabilityThreshold)
            fallBack = true;
        // Silence is not a failure to decode: it is skipped later, not retried hotter.
        if (options.noSpeechThreshold && result.noSpeechProbability > *options.noSpeechThreshold
            && options.logProbabilityThreshold && result.averageLogProbability < *options.logProbabilityThreshold)
            fallBack = false;
        // The silence rule above overrides whichever test asked for a retry. With thresholds of
        // 0.6 and -1.0, a no-speech probability of 0.8 and an average of -1.4 end the attempts
        // here, and transcribe() then skips the window.
        if (!fallBack)
            break;
    }
    return result;
}

// Encodes once and makes a single attempt, without the fallback tests. The generator is seeded
// anew on each call, so earlier calls do not influence the draws.
WhisperTranscriber::Decoding WhisperTranscriber::decodeWindow(const float *mel, const WhisperDecodingOptions &options)
{
    const std::vector<float> encoded = m_model->encode(mel);
    WhisperModel::DecoderState state = m_model->startDecoding(encoded);
    int languageToken = m_model->config().languageToken(options.language);
    // A negative id means the options name no language the model knows, so the most probable one
    // is used.
    if (languageToken < 0)
        languageToken = m_model->config().languageToken(detectLanguage(encoded).front().first);
    std::mt19937_64 generator(options.seed);
    const double temperature = options.temperatures.empty() ? 0.0 : options.temperatures.front();
    return decodeAt(state, languageToken, options, temperature, generator);
}

// Feeds the decoder nothing but start-of-transcript and looks at what it predicts next. It starts
// a decoder state of its own, so a caller's state is left alone.
std::vector<std::pair<std::string, double>>
WhisperTranscriber::detectLanguage(const std::vector<float> &encoderOutput) const
{
    const WhisperConfig &c = m_model->config();
    WhisperModel::DecoderState state = m_model->startDecoding(encoderOutput);
    const int start = c.startOfTranscript;
    std::vector<float> logits;
    m_model->decodeLogits(state, start, logits);
    // Relies on the language tokens filling the ids between start-of-transcript and translate.
    // Normalising over just that range makes the probabilities add up to 1 among languages.
    const int first = c.startOfTranscript + 1, end = c.translate;
    const double total = logSumExp(logits.data(), first, end);
    std::vector<std::pair<std::string, double>> probabilities;
    for (int token = first; token < end; ++token)
        probabilities.emplace_back(c.languageCode(token), std::exp(double(logits[size_t(token)]) - total));
    // The stable sort leaves equally probable languages in token order.
    std::stable_sort(probabilities.begin(), probabilities.end(),
                     [](const auto &a, const auto &b) { return a.second > b.second; });
    return probabilities;
}

// Drops end-of-text and the ids above it, timestamps included. The result is not stripped, so a
// leading space survives.
std::string WhisperTranscriber::segmentText(const std::vector<int> &tokens) const
{
    std::vector<int> text;
    for (const int token : tokens)
        if (token < m_model->config().endOfText)
            text.push_back(token);
    return m_tokenizer.decode(text);
}

// Handles windows strictly in sequence, because where one starts depends on what was decoded in
// the one before.
WhisperTranscription WhisperTranscriber::transcribe(const float *samples, size_t count,
                                                    const WhisperDecodingOptions &options,
                                                    const std::function<bool(double fraction)> &goOn)
{
    const WhisperConfig &c = m_model->config();
    m_progress = 0.0;
    WhisperTranscription transcription;
    // The log-mel of the whole recording followed by 30 s of silence, so that the last window is computed
    // like every other one; the level clamp is global over all of it.
    const std::vector<float> mel = m_logMel.compute(samples, count, size_t(WhisperLogMel::kWindowSamples));
    // The mel is stored band by band, so this is the distance between the same frame in
    // neighbouring bands. It includes the added silence, which `contentFrames` leaves out.
    const size_t totalFrames = mel.size() / size_t(c.melCount);
    const int contentFrames = int(count / WhisperLogMel::kHop);
    std::vector<float> window(size_t(c.melCount) * WhisperLogMel::kWindowFrames);
    // Copies `frames` columns from `seek` on and leaves the rest of the window at zero. `seek +
    // frames` must stay within `totalFrames`; the added silence ensures this even for a full
    // window at the start of a very short recording.
    const auto fillWindow = [&](int seek, int frames) {
        std::fill(window.begin(), window.end(), 0.0f);
        for (int m = 0; m < c.melCount; ++m)
            std::copy_n(mel.data() + size_t(m) * totalFrames + size_t(seek), frames,
                        window.data() + size_t(m) * WhisperLogMel::kWindowFrames);
    };

    int languageToken = c.languageToken(options.language);
    // Less than one hop of audio leaves nothing to decode, so neither the model nor `goOn` is
    // called.
    if (contentFrames == 0) {
        m_progress = 1.0;
        transcription.language = c.languageCode(languageToken);
        return transcription;
    }
    if (languageToken < 0) {
        // Detection needs an encoder pass before the loop first asks, so `goOn` gets a chance to
        // stop here too. It is asked with 0.0 again at the first window.
        if (goOn && !goOn(0.0)) {
            transcription.stopped = true;
            return transcription;
        }
        // The first 30 s as computed, silence included (not zero columns): the language is decided once,
        // before any window.
        fillWindow(0, WhisperLogMel::kWindowFrames);
        languageToken = c.languageToken(detectLanguage(m_model->encode(window.data())).front().first);
    }
    transcription.language = c.languageCode(languageToken);

    // One generator serves the whole recording, so the draws in a window depend on how many were
    // made before it.
    std::mt19937_64 generator(options.seed);
    std::vector<int> allTokens;
    double lastSpeechEnd = 0.0;
    int seek = 0;
    while (seek < contentFrames) {
        const double fraction = std::min(1.0, double(seek) / double(contentFrames));
        m_progress = fraction;
        if (goOn && !goOn(fraction)) {
            transcription.stopped = true;
            break;
        }
        const double timeOffset = double(seek * WhisperLogMel::kHop) / WhisperLogMel::kSampleRate;
        const int frames = std::min(WhisperLogMel::kWindowFrames, contentFrames - seek);
        // Drops a short remainder, but not the first window, so a short recording is still
        // decoded. With a minimum of 1.0 s, a remainder of 80 frames (0.8 s) ends the loop.
        if (seek > 0 && options.minimumLastWindowSeconds
            && frames * WhisperLogMel::kHop < *options.minimumLastWindowSeconds * WhisperLogMel::kSampleRate)
            break;
        fillWindow(seek, frames);
        const std::vector<float> encoded = m_model->encode(window.data());
        WhisperModel::DecoderState state = m_model->startDecoding(encoded);
        const Decoding result = decodeWithFallback(state, languageToken, options, generator);

        WhisperTranscription::Window record;
        record.seek = seek;
        record.frames = frames;
        record.tokens = result.tokens;
        record.text = options.skipSpecialTokens ? WhisperText::strip(m_tokenizer.decodeWithoutSpecials(result.tokens))
                                                : result.text;
        record.averageLogProbability = result.averageLogProbability;
        record.noSpeechProbability = result.noSpeechProbability;
        record.compressionRatio = result.compressionRatio;
        record.temperature = result.temperature;
        // A confident decoding overrules the no-speech probability: with thresholds of 0.6 and
        // -1.0, 0.7 with an average of -0.4 is kept, while 0.7 with -1.3 is skipped. Without a
        // log-probability threshold the no-speech probability decides alone.
        if (options.noSpeechThreshold && result.noSpeechProbability > *options.noSpeechThreshold
            && !(options.logProbabilityThreshold && result.averageLogProbability > *options.logProbabilityThreshold)) {
            record.skippedAsSilence = true;
            // Skipped windows are recorded too, but yield no segments and leave `lastSpeechEnd` as
            // it was.
            transcription.windows.push_back(record);
            seek += frames;
            continue;
        }
        transcription.windows.push_back(record);

        const std::vector<int> &tokens = result.tokens;
        const int begin = c.timestampBegin;
        const size_t n = tokens.size();
        const auto isTimestamp = [&](size_t i) { return tokens[i] >= begin; };
        // Text followed by a lone closing timestamp: no further segment was opened, so the window
        // counts as finished to its end.
        const bool singleTimestampEnding = n >= 2 && !isTimestamp(n - 2) && isTimestamp(n - 1);
        // Holds the index of the second timestamp of each adjacent pair, which is where one
        // segment ends and the next begins. Writing tN for step N, the tokens t0 a t100 t100 b
        // t250 t250 give {3, 6}.
        std::vector<size_t> consecutive;
        for (size_t i = 1; i < n; ++i)
            if (isTimestamp(i - 1) && isTimestamp(i))
                consecutive.push_back(i);
        std::vector<WhisperTranscription::Segment> current;
        const auto addSegment = [&](double start, double end, std::vector<int> segmentTokens) {
            WhisperTranscription::Segment segment;
            segment.seek = seek;
            segment.start = start;
            segment.end = end;
            segment.text = segmentText(segmentTokens);
            segment.tokens = std::move(segmentTokens);
            segment.temperature = result.temperature;
            segment.averageLogProbability = result.averageLogProbability;
            segment.compressionRatio = result.compressionRatio;
            segment.noSpeechProbability = result.noSpeechProbability;
            current.push_back(std::move(segment));
        };
        if (!consecutive.empty()) {
            std::vector<size_t> slices = consecutive;
            if (singleTimestampEnding)
                slices.push_back(n);
            // Slices {3, 6} of that example become t0 a t100 (0 to 2 s) and t100 b t250 (2 to 5
            // s), relative to the window.
            size_t lastSlice = 0;
            for (const size_t slice : slices) {
                const std::vector<int> piece(tokens.begin() + long(lastSlice), tokens.begin() + long(slice));
                addSegment(timeOffset + (piece.front() - begin) * kSecondsPerTimestamp,
                           timeOffset + (piece.back() - begin) * kSecondsPerTimestamp, piece);
                lastSlice = slice;
            }
            // Otherwise the window moves to the last closing timestamp, 250 * 2 = 500 frames in
            // the example. Tokens after it belong to an unfinished segment; they are left out here
            // and that audio is decoded again in the next window.
            if (singleTimestampEnding)
                seek += frames;
            else
                seek += (tokens[lastSlice - 1] - begin) * kFramesPerAudioPosition;
        } else {
            // Without an adjacent pair the whole window becomes one segment. It ends at the last
            // timestamp if that lies beyond step 0, so t0 a t150 ends after 3.00 s; otherwise it
            // lasts as long as the window's audio.
            double duration = double(frames * WhisperLogMel::kHop) / WhisperLogMel::kSampleRate;
            int lastTimestamp = -1;
            for (const int token : tokens)
                if (token >= begin)
                    lastTimestamp = token;
            if (lastTimestamp >= 0 && lastTimestamp != begin)
                duration = (lastTimestamp - begin) * kSecondsPerTimestamp;
            addSegment(timeOffset, timeOffset + duration, tokens);
            seek += frames;
        }

        if (options.wordTimestamps) {
            // `seek` has already moved on here, but the segments still carry the window's own
            // start. The call may shift segment times, so it comes before the check for empty
            // segments below.
            addWordTimings(current, state, languageToken, frames, options, lastSpeechEnd);
            // Looks from the back for the last segment with words; if there are none, the end of
            // the last segment stands in.
            std::optional<double> lastWordEnd;
            for (auto segment = current.rbegin(); segment != current.rend() && !lastWordEnd; ++segment)
                if (!segment->words.empty())
                    lastWordEnd = segment->words.back().end;
            if (!lastWordEnd && !current.empty())
                lastWordEnd = current.back().end;
            // Continues at the end of the last word instead of the position chosen above: 27.34 s
            // becomes frame 2734. The comparison with `timeOffset` keeps a word end at or before
            // the window's start from holding the loop in place.
            if (!singleTimestampEnding && lastWordEnd && *lastWordEnd > timeOffset)
                seek = int(std::nearbyint(*lastWordEnd * 100.0));
            if (lastWordEnd)
                lastSpeechEnd = *lastWordEnd;
        }
        // Empty segments stay in the list so that ids match positions, but their cleared tokens
        // add nothing to the full text.
        for (WhisperTranscription::Segment &segment : current) {
            if (segment.start == segment.end || WhisperText::strip(segment.text).empty()) {
                segment.text.clear();
                segment.tokens.clear();
                segment.words.clear();
            }
            segment.id = int(transcription.segments.size());
            allTokens.insert(allTokens.end(), segment.tokens.begin(), segment.tokens.end());
            transcription.segments.push_back(std::move(segment));
        }
    }
    // A stopped run keeps the fraction it had reached.
    if (!transcription.stopped)
        m_progress = 1.0;
    // Decodes the tokens of all segments together, so a character whose bytes are split between
    // two segments comes out whole.
    transcription.text = m_tokenizer.decode(allTokens);
    return transcription;
}

// Finds word times by letting the decoder read the known text and following its attention over the
// audio. Changes the segments in place: fills their words and may move their start and end.
// `lastSpeechEnd` comes in from the previous window and goes out updated for the next. `state`
// must belong to the window the segments came from.
void WhisperTranscriber::addWordTimings(std::vector<WhisperTranscription::Segment> &segments,
                                        WhisperModel::DecoderState &state, int languageToken, int frames,
                                        const WhisperDecodingOptions &options, double &lastSpeechEnd) const
{
    const WhisperConfig &c = m_model->config();
    if (segments.empty())
        return;
    std::vector<std::vector<int>> textTokensPerSegment;
    std::vector<int> textTokens;
    for (const WhisperTranscription::Segment &segment : segments) {
        std::vector<int> text;
        for (const int token : segment.tokens)
            if (token < c.endOfText)
                text.push_back(token);
        textTokens.insert(textTokens.end(), text.begin(), text.end());
        textTokensPerSegment.push_back(std::move(text));
    }

    // Alignment pass: the text without timestamps, read by the decoder in one go.
    std::vector<WhisperWordAligner::Timing> alignment;
    std::vector<int> sequence
        = { c.startOfTranscript, languageToken, options.translate ? c.translate : c.transcribe, c.noTimestamps };
    // One less than the four prompt tokens, on purpose: a position predicts the token after it, so
    // row 3, the no-timestamps token, is the one that predicts the first text token.
    const int prefixLength = 3;
    sequence.insert(sequence.end(), textTokens.begin(), textTokens.end());
    sequence.push_back(c.endOfText);
    std::vector<std::string> words;
    std::vector<std::vector<int>> wordTokens;
    // End-of-text forms the closing group of the split; the loops below stop before it, and it is
    // why more than one group is needed to go on.
    std::vector<int> withEnd = textTokens;
    withEnd.push_back(c.endOfText);
    WhisperWordAligner::splitWords(m_tokenizer, c.endOfText, withEnd, splitsOnSpaces(c.languageCode(languageToken)),
                                   words, wordTokens);
    // Without words, or with more text than the decoder has positions for, `alignment` stays
    // empty, the segments get no words, and transcribe() falls back on segment ends.
    if (wordTokens.size() > 1 && int(sequence.size()) <= c.textPositions) {
        state.length = 0;
        std::vector<std::vector<float>> scores;
        const std::vector<float> hidden = m_model->decode(state, sequence.data(), int(sequence.size()), &scores);
        const int textCount = int(textTokens.size());
        // Limited to the ids below end-of-text, so a token's probability is measured among
        // ordinary tokens.
        const std::vector<float> logits
            = m_model->logits(hidden.data() + size_t(prefixLength) * size_t(c.modelWidth), textCount, c.endOfText);
        std::vector<double> tokenProbabilities(static_cast<size_t>(textCount));
        for (int i = 0; i < textCount; ++i) {
            const float *row = logits.data() + size_t(i) * size_t(c.endOfText);
            tokenProbabilities[size_t(i)]
                = std::exp(double(row[textTokens[size_t(i)]]) - logSumExp(row, 0, c.endOfText));
        }
        // Two mel frames make one audio position, so zero padding after the real frames is left
        // out of the alignment.
        const int columns = frames / 2;
        const int rows = int(sequence.size());
        const std::vector<double> matrix
            = WhisperWordAligner::alignmentMatrix(scores, rows, c.audioPositions, columns, c.medianFilterWidth);
        // Rows of start-of-transcript, language and task, and of the final end-of-text do not take part.
        const int alignedRows = rows - prefixLength - 1;
        // Negated because the warp looks for the cheapest path, which makes strong attention
        // cheap. The remaining rows are the no-timestamps token and the text tokens, one more than
        // there are text tokens.
        std::vector<double> cost(size_t(alignedRows) * size_t(columns));
        for (size_t i = 0; i < cost.size(); ++i)
            cost[i] = -matrix[size_t(prefixLength) * size_t(columns) + i];
        const auto [rowIndices, timeIndices] = WhisperWordAligner::dynamicTimeWarp(cost, alignedRows, columns);
        // Takes the time at which the path first enters a row. Rows {0, 0, 1, 2, 2} with times {0,
        // 5, 6, 6, 9} give 0.00, 0.12 and 0.12 s. Entry i is the start of text token i, and the
        // extra last entry is the end of the last token.
        std::vector<double> jumpTimes;
        for (size_t k = 0; k < rowIndices.size(); ++k)
            if (k == 0 || rowIndices[k] != rowIndices[k - 1])
                jumpTimes.push_back(double(timeIndices[k]) / kAudioPositionsPerSecond);
        // Running token counts: words of 2 and 1 tokens give {0, 2, 3}, so word w covers the
        // tokens from boundaries[w] up to boundaries[w + 1].
        std::vector<size_t> boundaries = { 0 };
        for (size_t w = 0; w + 1 < wordTokens.size(); ++w)
            boundaries.push_back(boundaries.back() + wordTokens[w].size());
        const auto jumpAt = [&jumpTimes](size_t index) {
            return jumpTimes.empty() ? 0.0 : jumpTimes[std::min(index, jumpTimes.size() - 1)];
        };
        for (size_t w = 0; w + 1 < boundaries.size(); ++w) {
            WhisperWordAligner::Timing timing;
            timing.word = words[w];
            timing.tokens = wordTokens[w];
            timing.start = jumpAt(boundaries[w]);
            timing.end = jumpAt(boundaries[w + 1]);
            double probability = 0;
            for (size_t t = boundaries[w]; t < boundaries[w + 1]; ++t)
                probability += tokenProbabilities[t];
            // The word's probability is the mean over its tokens.
            timing.probability = probability / double(boundaries[w + 1] - boundaries[w]);
            alignment.push_back(std::move(timing));
        }
    }

    // Words of zero length are left out, as they would drag the median down. The cap of 0.7 s
    // limits `maxDuration` to 1.4 s.
    std::vector<double> durations;
    for (const auto &timing : alignment)
        if (timing.end - timing.start != 0)
            durations.push_back(timing.end - timing.start);
    const double medianDuration = durations.empty() ? 0.0 : std::min(0.7, median(durations));
    const double maxDuration = medianDuration * 2;
    if (!durations.empty()) {
        // Sentence marks do not last long: a long one was given the pause after (or before) it.
        const std::string sentenceEnds = ".\u3002!\uff01?\uff1f";
        // Starts at 1 because the word before is examined too. With a maximum of 0.6 s, a full
        // stop from 3.0 to 5.0 is cut to 3.0–3.6, and a word with those times right after a mark
        // becomes 4.4–5.0.
        for (size_t i = 1; i < alignment.size(); ++i)
            if (alignment[i].end - alignment[i].start > maxDuration) {
                if (containedIn(alignment[i].word, sentenceEnds))
                    alignment[i].end = alignment[i].start + maxDuration;
                else if (containedIn(alignment[i - 1].word, sentenceEnds))
                    alignment[i].start = alignment[i].end - maxDuration;
            }
    }
    // Comes after the loop above, which needs the marks as words of their own.
    WhisperWordAligner::mergePunctuations(alignment, options.prependPunctuations, options.appendPunctuations);

    // Taken from the segments, since the caller's `seek` already points at the next window.
    const double timeOffset = double(segments.front().seek * WhisperLogMel::kHop) / WhisperLogMel::kSampleRate;
    size_t wordIndex = 0;
    for (size_t s = 0; s < segments.size(); ++s) {
        WhisperTranscription::Segment &segment = segments[s];
        size_t savedTokens = 0;
        std::vector<WhisperTranscription::Word> segmentWords;
        // Deals the words out by counting tokens until the segment's own text tokens are used up.
        // A word that crosses the border goes whole to the earlier segment. Words with empty text
        // are passed over, but still move the index on.
        while (wordIndex < alignment.size() && savedTokens < textTokensPerSegment[s].size()) {
            const WhisperWordAligner::Timing &timing = alignment[wordIndex];
            if (!timing.word.empty())
                segmentWords.push_back({ timing.word, timing.tokens,
                                         WhisperText::roundToHundredths(timeOffset + timing.start),
                                         WhisperText::roundToHundredths(timeOffset + timing.end), timing.probability });
            savedTokens += timing.tokens.size();
            ++wordIndex;
        }
        if (!segmentWords.empty()) {
            WhisperTranscription::Word &first = segmentWords.front();
            // A first word that starts long after the speech before it and lasts too long most likely
            // swallowed a pause: pull its start towards its end.
            if (first.end - lastSpeechEnd > medianDuration * 4
                && (first.end - first.start > maxDuration
                    || (segmentWords.size() > 1 && segmentWords[1].end - first.start > maxDuration * 2))) {
                // If the second word is too long as well, the border between the two moves first:
                // a second word from 14.0 to 16.0 with a maximum of 0.6 s gives 15.4. Half the end
                // time wins only for words ending within twice `maxDuration` of the recording's
                // start.
                if (segmentWords.size() > 1 && segmentWords[1].end - segmentWords[1].start > maxDuration) {
                    const double boundary = std::max(segmentWords[1].end / 2, segmentWords[1].end - maxDuration);
                    first.end = boundary;
                    segmentWords[1].start = boundary;
                }
                // With a median of 0.3 s and earlier speech ending at 10.0, a first word from 10.2
                // to 14.0 now starts at 13.4.
                first.start = std::max(0.0, first.end - maxDuration);
            }
            // The segment's own start wins if the word begins more than 0.5 s before it and
            // reaches past it: for a segment start of 5.0 and a median of 0.2, a word from 4.2 to
            // 5.3 is cut to start at 5.0. Otherwise the segment takes over the word's start.
            if (segment.start < first.end && segment.start - 0.5 > first.start)
                first.start = std::max(0.0, std::min(first.end - medianDuration, segment.start));
            else
                segment.start = first.start;
            WhisperTranscription::Word &last = segmentWords.back();
            // The same rule at the other end: with a segment end of 8.0, a last word from 7.6 to
            // 9.0 is cut to end at 8.0. The median keeps a minimum length for the word.
            if (segment.end > last.start && segment.end + 0.5 < last.end)
                last.end = std::max(last.start + medianDuration, segment.end);
            else
                segment.end = last.end;
            // The pause test of the next segment measures from here; a segment without words
            // leaves the value unchanged.
            lastSpeechEnd = segment.end;
        }
        segment.words = std::move(segmentWords);
    }
}
