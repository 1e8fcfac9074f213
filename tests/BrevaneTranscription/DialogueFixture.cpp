/*
 * Makes spoken dialogues whose words, voices and turn times are known exactly, and scores
 * transcripts and speaker labels against them. A script's turns are spoken one by one by flite,
 * trimmed by sox, converted to samples and laid on one timeline, which is written as a 16 kHz mono
 * 16-bit WAV file. Turn times are read off that timeline, so they match the file. The two error
 * rates at the end compare a result with this reference. Building needs both tools, so callers
 * check toolsAvailable() first; a failing tool throws.
 */
#include "DialogueFixture.h"

#include <BrevaneTranscription/AudioConverter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numeric>
#include <stdexcept>

namespace TranscriptionFixtures {

namespace {

// Waits up to 60 seconds and throws with the program's error output. A timeout and a program that
// never started both make the wait return false; a crash is tested separately because the exit
// code means nothing then.
void run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        throw std::runtime_error(QStringLiteral("%1 failed: %2")
                                     .arg(program, QString::fromLocal8Bit(process.readAllStandardError()))
                                     .toStdString());
    }
}

} // namespace

// Counts distinct voices, so a voice that speaks in several turns counts once.
int Dialogue::speakerCount() const
{
    QSet<QString> voices;
    for (const PlacedTurn &turn : turns)
        voices.insert(turn.voice);
    return int(voices.size());
}

// Joins the turns in speaking order, normalised by the same function that should be applied to the
// transcript, so case and punctuation do not count as errors.
QStringList Dialogue::referenceWords() const
{
    QStringList words;
    for (const PlacedTurn &turn : turns)
        words += normalisedWords(turn.text);
    return words;
}

bool toolsAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("flite")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty();
}

// Builds the 44 bytes that precede the samples. dataBytes has to be known up front, since it goes
// into two size fields, and the sample data must stay below 4 GiB because those fields have 32
// bits.
QByteArray waveHeader(quint32 dataBytes)
{
    QByteArray header;
    // WAV numbers are little-endian; shifting writes the low byte first whatever the host's order
    // is. 16000, or 0x3E80, becomes 80 3E 00 00.
    const auto put32 = [&header](quint32 value) {
        for (int i = 0; i < 4; ++i)
            header.append(char((value >> (8 * i)) & 0xff));
    };
    const auto put16 = [&header](quint16 value) {
        header.append(char(value & 0xff));
        header.append(char(value >> 8));
    };
    header.append("RIFF");
    // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for the
    // data chunk's header make 36.
    put32(36 + dataBytes);
    header.append("WAVEfmt ");
    put32(16);
    put16(1);
    put16(1);
    put32(16000);
    // Bytes per second must agree with the fields around it: 16000 samples × 1 channel × 2 bytes.
    // The next field is the size of one such sample frame.
    put32(32000);
    put16(2);
    put16(16);
    header.append("data");
    put32(dataBytes);
    return header;
}

QByteArray waveSamples(const float *samples, qsizetype count)
{
    QByteArray data(2 * count, Qt::Uninitialized);
    for (qsizetype i = 0; i < count; ++i) {
        // Without the clamp a sample of 1.2 would scale to 39320, which does not fit 16 bits and
        // would wrap to -26216, a loud click. Full scale maps to ±32767, so both directions are
        // treated alike.
        const auto value = qint16(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
        data[2 * i] = char(value & 0xff);
        data[2 * i + 1] = char((value >> 8) & 0xff);
    }
    return data;
}

void writeWave(const QString &path, const std::vector<float> &samples)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + path.toStdString());
    // Two bytes per sample, the same factor that waveSamples() uses; if they differed, the header
    // would announce the wrong length.
    file.write(waveHeader(quint32(samples.size() * 2)));
    file.write(waveSamples(samples.data(), qsizetype(samples.size())));
}

// Renders the turns into one WAV file in the folder and returns where each turn lies in it. Each
// turn is preceded by its own pause, and the silence at the end belongs to no turn.
Dialogue buildDialogue(const QString &folder, const QString &name, const QList<Turn> &turns,
                       double trailingSilenceSeconds)
{
    Dialogue dialogue;
    dialogue.name = name;
    dialogue.audioPath = QDir(folder).filePath(name + QStringLiteral(".wav"));
    std::vector<float> timeline;
    const AudioConverter converter;
    for (qsizetype i = 0; i < turns.size(); ++i) {
        const Turn &turn = turns[i];
        // Name and index are both in the file name, so dialogues built in the same folder do not
        // overwrite each other's pieces.
        const QString raw = QDir(folder).filePath(QStringLiteral("%1-%2-raw.wav").arg(name).arg(i));
        const QString trimmed = QDir(folder).filePath(QStringLiteral("%1-%2.wav").arg(name).arg(i));
        run(QStringLiteral("flite"),
            { QStringLiteral("-voice"), turn.voice, QStringLiteral("-t"), turn.text, QStringLiteral("-o"), raw });
        // Cut the voice's own leading and trailing silence, so the turn's boundaries are where speech is.
        run(QStringLiteral("sox"),
            { raw, QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"), QStringLiteral("1"), trimmed,
              QStringLiteral("silence"), QStringLiteral("1"), QStringLiteral("0.01"), QStringLiteral("0.5%"),
              QStringLiteral("reverse"), QStringLiteral("silence"), QStringLiteral("1"), QStringLiteral("0.01"),
              QStringLiteral("0.5%"), QStringLiteral("reverse") });
        const std::vector<float> speech = converter.convert(trimmed);
        // The pause goes in before the start is taken, so it stays outside the turn. A pause of
        // 0.5 s adds 8000 zeros; if 32000 samples of speech follow in the first turn, it runs from
        // 0.5 to 2.5 s.
        timeline.resize(timeline.size() + size_t(std::lround(turn.pauseBeforeSeconds * 16000.0)), 0.0f);
        // The end is filled in once the speech has been appended. Both times come from the sample
        // count, so rounded pauses do not add up to a drift over many turns.
        PlacedTurn placed { turn.voice, turn.text, double(timeline.size()) / 16000.0, 0.0 };
        timeline.insert(timeline.end(), speech.begin(), speech.end());
        placed.end = double(timeline.size()) / 16000.0;
        dialogue.turns.append(placed);
        QFile::remove(raw);
        QFile::remove(trimmed);
    }
    timeline.resize(timeline.size() + size_t(std::lround(trailingSilenceSeconds * 16000.0)), 0.0f);
    writeWave(dialogue.audioPath, timeline);
    // Includes the trailing silence, so it can be later than the last turn's end.
    dialogue.durationSeconds = double(timeline.size()) / 16000.0;
    return dialogue;
}

// Each turn gives a voice, the text and the pause in seconds before it. The scripts have two or
// three voices; "quick" and "shortpanel" use short turns with 0.3 s pauses throughout. The order
// is part of the interface, as a script may be picked by index, and the names must be unique
// because they become file names.
QList<QPair<QString, QList<Turn>>> standardScripts()
{
    using T = Turn;
    return {
        { QStringLiteral("nurse"),
          { T { "slt", "Thank you for coming in today. Could you tell me about your work at the hospital?", 0.5 },
            T { "rms", "Sure. I have been a nurse there for twelve years, mostly on the night shift.", 0.7 },
            T { "slt", "What changed when the new manager arrived?", 0.6 },
            T { "rms", "We talked about the budget every week, and the staff felt that nobody was listening.",
                0.8 } } },
        { QStringLiteral("teacher"),
          { T { "awb", "How long have you been teaching at the school?", 0.4 },
            T { "slt", "About six years now. Before that I worked in a small office in the city.", 0.6 },
            T { "awb", "And what do you like most about the job?", 0.5 },
            T { "slt", "The children. They ask the best questions, and every day is different.", 0.7 } } },
        { QStringLiteral("farmer"),
          { T { "kal16", "Tell me about the farm when you were young.", 0.4 },
            T { "slt", "We had cows and a few horses. My father worked from morning until night.", 0.6 },
            T { "kal16", "Did you help him?", 0.5 },
            T { "slt", "Yes, every summer. I still remember the smell of the fields after the rain.", 0.6 } } },
        { QStringLiteral("quick"),
          { T { "rms", "Did you move here for work?", 0.3 }, T { "slt", "Yes.", 0.3 },
            T { "rms", "When was that?", 0.3 }, T { "slt", "In the spring of that year.", 0.3 },
            T { "rms", "Alone?", 0.3 }, T { "slt", "No, with my sister and her two children.", 0.3 },
            T { "rms", "Was it hard?", 0.3 }, T { "slt", "At first, very hard.", 0.3 } } },
        { QStringLiteral("clinic"),
          { T { "slt", "What does a normal day look like for you at the clinic?", 0.5 },
            T { "awb", "I start at eight. I read the notes from the night and then I see the first patients.", 0.6 },
            T { "slt", "How many patients do you see in a day?", 0.5 },
            T { "awb", "Maybe twenty on a quiet day, and more than thirty in the winter.", 0.7 } } },
        { QStringLiteral("panel"),
          { T { "slt", "Welcome to both of you. Let us begin with the project itself.", 0.5 },
            T { "rms", "The project started three years ago with a small group of families.", 0.6 },
            T { "awb", "And I joined a year later, when we moved to the new building.", 0.6 },
            T { "slt", "What was the biggest problem at the start?", 0.5 },
            T { "rms", "Money. We never had enough money for the work we wanted to do.", 0.6 },
            T { "awb", "I would say time. Everyone had another job as well.", 0.6 } } },
        { QStringLiteral("family"),
          { T { "awb", "Where did your family come from?", 0.4 },
            T { "kal16", "My parents came from the north, from a town near the sea.", 0.6 },
            T { "slt", "And my family lived in the city for a very long time.", 0.6 },
            T { "awb", "How did the two of you meet?", 0.5 },
            T { "kal16", "We met at the university, in the first week.", 0.6 },
            T { "slt", "He asked me for directions to the library.", 0.5 } } },
        { QStringLiteral("market"),
          { T { "kal16", "How is business at the market this year?", 0.4 },
            T { "awb", "Better than last year. People are buying more fresh food again.", 0.6 },
            T { "kal16", "What do you sell the most?", 0.5 },
            T { "awb", "Bread in the morning, and fruit in the afternoon.", 0.6 } } },
        { QStringLiteral("shortpanel"),
          { T { "slt", "Who wants to start?", 0.3 }, T { "rms", "I can start.", 0.3 }, T { "awb", "Go ahead.", 0.3 },
            T { "rms", "We worked together for ten years.", 0.3 }, T { "slt", "Both of you?", 0.3 },
            T { "awb", "Yes, in the same office.", 0.3 }, T { "rms", "Until the company closed.", 0.3 } } },
        { QStringLiteral("river"),
          { T { "rms", "What do you remember about the flood?", 0.5 },
            T { "awb", "The water came up very fast in the night. We carried everything we could to the second floor.",
                0.7 },
            T { "rms", "Did anyone help you?", 0.5 },
            T { "awb", "Our neighbours did. They brought food and dry clothes the next morning.", 0.7 } } },
    };
}

// Writes a recording of exactly the given number of minutes by cycling through all scripts with a
// gap after each. The scripts are rendered once and kept in memory, while the long result goes to
// the file piece by piece.
QString repeatedDialogues(const QString &folder, int minutes, const QString &fileName)
{
    QList<std::vector<float>> pieces;
    for (const auto &[name, turns] : standardScripts())
        pieces.append(AudioConverter().convert(buildDialogue(folder, name, turns).audioPath));
    // Widened before multiplying, as the sample count of a long recording can exceed an int. One
    // minute is 960000 samples.
    const qint64 total = qint64(minutes) * 60 * 16000;
    const QString path = QDir(folder).filePath(fileName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + path.toStdString());
    file.write(waveHeader(quint32(total * 2)));
    qint64 written = 0;
    // Two seconds of silence. It also guarantees that each round of the loop below adds samples.
    const std::vector<float> gap(32000, 0.0f);
    for (qsizetype i = 0; written < total; ++i) {
        const std::array<const std::vector<float> *, 2> sources { &pieces[i % pieces.size()], &gap };
        for (const std::vector<float> *source : sources) {
            // The last piece is cut so that the data matches the size already written in the
            // header. If a dialogue fills the file, the gap after it gets a count of zero.
            const auto count = qsizetype(std::min<qint64>(qint64(source->size()), total - written));
            file.write(waveSamples(source->data(), count));
            written += count;
        }
    }
    return path;
}

// Keeps a to z and apostrophes, so "don't" stays one word. Other characters become spaces instead
// of vanishing, which splits "well-known" in two; digits are lost, so "12 years" leaves only
// "years".
QStringList normalisedWords(const QString &text)
{
    QString lowered = text.toLower();
    lowered.replace(QRegularExpression(QStringLiteral("[^a-z' ]")), QStringLiteral(" "));
    return lowered.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Word-level edit distance divided by the reference length. For reference "a b c" and hypothesis
// "a c", one deletion gives 1/3. The result can exceed 1: five unrelated words against two cost
// five edits, a rate of 2.5.
double wordErrorRate(const QStringList &reference, const QStringList &hypothesis)
{
    // Avoids dividing by zero; any words heard where none were spoken count as fully wrong.
    if (reference.isEmpty())
        return hypothesis.isEmpty() ? 0.0 : 1.0;
    // Two rows of the distance table are enough. previous[j] holds the cost of turning the first i
    // - 1 reference words into the first j hypothesis words; at the start that is j insertions.
    std::vector<qsizetype> previous(size_t(hypothesis.size() + 1));
    std::vector<qsizetype> current(previous.size());
    std::iota(previous.begin(), previous.end(), 0);
    for (qsizetype i = 1; i <= reference.size(); ++i) {
        // Matching i reference words with no hypothesis words takes i deletions.
        current[0] = i;
        for (qsizetype j = 1; j <= hypothesis.size(); ++j) {
            const qsizetype substitution = previous[size_t(j - 1)] + (reference[i - 1] == hypothesis[j - 1] ? 0 : 1);
            current[size_t(j)] = std::min({ substitution, previous[size_t(j)] + 1, current[size_t(j - 1)] + 1 });
        }
        // The finished row becomes the previous one, which is why the result is read from previous
        // after the loop.
        std::swap(previous, current);
    }
    return double(previous.back()) / double(reference.size());
}

// Splits time into frames of 10 ms and divides the missed, falsely detected and wrongly attributed
// frames by the frames with reference speech. Labels need not match by name: the mapping between
// the two sets that agrees on the most frames is used. Each frame holds one label per side, so
// where spans overlap, the later one in the list wins.
double diarizationErrorRate(const QList<TimedLabel> &reference, const QList<TimedLabel> &hypothesis,
                            double collarSeconds)
{
    const auto toFrame = [](double seconds) { return qsizetype(std::lround(seconds * 100.0)); };
    qsizetype frames = 0;
    // One frame more than the last end, over both lists, so that every span fits the arrays.
    for (const TimedLabel &span : reference)
        frames = std::max(frames, toFrame(span.end) + 1);
    for (const TimedLabel &span : hypothesis)
        frames = std::max(frames, toFrame(span.end) + 1);

    QStringList referenceLabels, hypothesisLabels;
    // Labels are stored as indexes in order of first appearance; -1 means that nobody speaks.
    std::vector<int> truth(size_t(frames), -1), guess(size_t(frames), -1);
    std::vector<bool> scored(size_t(frames), true);
    for (const TimedLabel &span : reference) {
        if (!referenceLabels.contains(span.label))
            referenceLabels.append(span.label);
        for (qsizetype f = toFrame(span.start); f < toFrame(span.end); ++f)
            truth[size_t(f)] = int(referenceLabels.indexOf(span.label));
        const auto collar = toFrame(collarSeconds);
        for (const double boundary : { span.start, span.end }) {
            // Frames near a reference boundary are left out, as the exact moment of a change is
            // uncertain. With a collar of 0.25 s, a boundary at 2.0 s excludes frames 175 to 224.
            // Boundaries of the hypothesis get no such allowance.
            for (qsizetype f = std::max<qsizetype>(0, toFrame(boundary) - collar);
                 f < std::min(frames, toFrame(boundary) + collar); ++f) {
                scored[size_t(f)] = false;
            }
        }
    }
    for (const TimedLabel &span : hypothesis) {
        if (!hypothesisLabels.contains(span.label))
            hypothesisLabels.append(span.label);
        for (qsizetype f = toFrame(span.start); f < toFrame(span.end); ++f)
            guess[size_t(f)] = int(hypothesisLabels.indexOf(span.label));
    }

    // Co-occurrence counts, then the best one-to-one mapping (every permutation: there are few speakers).
    const auto referenceCount = size_t(referenceLabels.size());
    const auto hypothesisCount = size_t(hypothesisLabels.size());
    // Indexed by hypothesis label first, then reference label.
    std::vector<std::vector<qsizetype>> together(hypothesisCount, std::vector<qsizetype>(referenceCount, 0));
    qsizetype speech = 0, missed = 0, falseAlarm = 0, overlapTotal = 0;
    for (qsizetype f = 0; f < frames; ++f) {
        if (!scored[size_t(f)])
            continue;
        const int t = truth[size_t(f)];
        const int g = guess[size_t(f)];
        if (t >= 0)
            ++speech;
        if (t >= 0 && g < 0)
            ++missed;
        if (t < 0 && g >= 0)
            ++falseAlarm;
        if (t >= 0 && g >= 0) {
            ++together[size_t(g)][size_t(t)];
            ++overlapTotal;
        }
    }
    qsizetype bestMatched = 0;
    // Sized for the larger side, so surplus labels can stay unpaired. It must start sorted, or
    // next_permutation would not visit every order.
    std::vector<int> order(std::max(referenceCount, hypothesisCount));
    std::iota(order.begin(), order.end(), 0);
    // Eight labels already mean 40320 orders, and nine would mean 362880. The greedy pairing may
    // miss the best mapping, in which case the rate comes out higher.
    if (order.size() > 8) {
        // Too many labels to try every mapping: pair the largest co-occurrences first.
        std::vector<bool> usedGuess(hypothesisCount), usedTruth(referenceCount);
        while (true) {
            qsizetype best = 0;
            size_t bestG = 0, bestT = 0;
            for (size_t g = 0; g < hypothesisCount; ++g) {
                for (size_t t = 0; t < referenceCount; ++t) {
                    if (!usedGuess[g] && !usedTruth[t] && together[g][t] > best) {
                        best = together[g][t];
                        bestG = g;
                        bestT = t;
                    }
                }
            }
            if (best == 0)
                break;
            bestMatched += best;
            usedGuess[bestG] = usedTruth[bestT] = true;
        }
        // Emptying the order makes the exhaustive search below skip itself.
        order.clear();
    }
    while (!order.empty()) {
        qsizetype matched = 0;
        // order[g] is the reference label given to guess g, and a value past the last reference
        // label means none. With two reference labels and the order 0, 2, 1, guess 1 stays
        // unpaired.
        for (size_t g = 0; g < hypothesisCount; ++g) {
            if (size_t(order[g]) < referenceCount)
                matched += together[g][size_t(order[g])];
        }
        bestMatched = std::max(bestMatched, matched);
        // Returns false after the last permutation, which ends the search.
        if (!std::next_permutation(order.begin(), order.end()))
            break;
    }
    // Frames where both sides have a speaker but the mapping disagrees. For counts of 40 and 10 in
    // the first row and 5 and 45 in the second, the best mapping matches 85 of 100, leaving 15.
    const qsizetype confusion = overlapTotal - bestMatched;
    // Without scored speech there is nothing to divide by, so any false alarm counts as a complete
    // failure.
    if (speech == 0)
        return falseAlarm > 0 ? 1.0 : 0.0;
    return double(missed + falseAlarm + confusion) / double(speech);
}

} // namespace TranscriptionFixtures
