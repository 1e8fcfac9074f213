#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Speech recordings with a known answer, built at test time: each turn is spoken by a flite voice, trimmed of
// its own silence with sox, and placed on a 16 kHz time line with a chosen pause before it, so the true speaker
// turns and their boundaries are known to the sample.
namespace TranscriptionFixtures {

struct Turn
{
    QString voice; // a flite voice: slt, awb, rms, kal16
    QString text;
    double pauseBeforeSeconds = 0.6;
};

struct PlacedTurn
{
    QString voice;
    QString text;
    double start = 0.0;
    double end = 0.0;
};

struct Dialogue
{
    QString name;
    QString audioPath; // 16-bit 16 kHz mono WAV
    QList<PlacedTurn> turns;
    double durationSeconds = 0.0;

    int speakerCount() const;
    QStringList referenceWords() const;
};

// Whether flite and sox can be run here.
bool toolsAvailable();

// Builds the dialogue's WAV file in folder. Throws std::runtime_error when a tool fails.
Dialogue buildDialogue(const QString &folder, const QString &name, const QList<Turn> &turns,
                       double trailingSilenceSeconds = 0.5);

// Ten dialogues of two and three voices: interview-like exchanges with pauses, and quick short turns.
QList<QPair<QString, QList<Turn>>> standardScripts();

// Writes samples as a 16-bit 16 kHz mono WAV file.
void writeWave(const QString &path, const std::vector<float> &samples);
// The header of such a file holding dataBytes of samples, and samples in its form (clamped to ±1): for
// files too long to hold in memory at once.
QByteArray waveHeader(quint32 dataBytes);
QByteArray waveSamples(const float *samples, qsizetype count);

// The standard dialogues over and over, with two seconds between them, until the recording lasts `minutes`:
// written as fileName in folder, streamed so that building it never holds the whole recording. Returns its
// path; throws std::runtime_error when a tool fails or the file cannot be written.
QString repeatedDialogues(const QString &folder, int minutes, const QString &fileName);

// Lower-case words without punctuation, as the recognizer spells them.
QStringList normalisedWords(const QString &text);

// Word error rate of hypothesis against reference: (substitutions + deletions + insertions) / reference words.
double wordErrorRate(const QStringList &reference, const QStringList &hypothesis);

struct TimedLabel
{
    QString label;
    double start = 0.0;
    double end = 0.0;
};

// Diarization error rate with the usual 0.25 s collar around reference boundaries: missed speech, false alarm
// and speaker confusion under the best one-to-one mapping of labels, over the scored reference speech.
double diarizationErrorRate(const QList<TimedLabel> &reference, const QList<TimedLabel> &hypothesis,
                            double collarSeconds = 0.25);

} // namespace TranscriptionFixtures
