/*
 * Turns a run's reported phase into the texts, fraction and checklist shown for it. phaseOverride
 * picks the wording and a step number, and phaseChecklist splits the one shared list of step names
 * around that number. Two phases share step 2, so the checklist stands still between them while
 * the phase line changes.
 */
#include "TranscriptionPhaseDisplay.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("TranscriptionPhaseDisplay", text);
}

// What this build downloads on first use, in megabytes (the Whisper checkpoint's files).
constexpr double speechModelMegabytes = 1600.0;

} // namespace

const QStringList &TranscriptionPhaseDisplay::stepNames()
{
    // Filled once, at the first call, so the names keep the language in force at that moment.
    static const QStringList names { translated("Decode media"), translated("Prepare local models"),
                                     translated("Transcribe speech"), translated("Separate speakers"),
                                     translated("Build transcript") };
    return names;
}

RecordingProgressChecklist TranscriptionPhaseDisplay::phaseChecklist(int currentIndex,
                                                                     const std::optional<QString> &note)
{
    const QStringList &names = stepNames();
    // Steps count from 1 while the list counts from 0. Clamping keeps the lookups below in range:
    // 0 becomes 1 and 9 becomes 5.
    const int current = std::clamp(currentIndex, 1, int(names.size()));
    RecordingProgressChecklist checklist;
    checklist.currentIndex = current;
    checklist.totalCount = int(names.size());
    // At step 3, mid(0, 2) gives the two finished steps, at(2) gives "Transcribe speech" and
    // mid(3) the last two. At step 5 the upcoming list is empty.
    checklist.completedSteps = names.mid(0, current - 1);
    checklist.currentStep = names.at(current - 1);
    checklist.upcomingSteps = names.mid(current);
    checklist.note = note;
    return checklist;
}

RecordingStatusOverride TranscriptionPhaseDisplay::phaseOverride(const TranscriptionPhase &phase)
{
    using Kind = TranscriptionPhase::Kind;
    // There is no default branch: a kind without a case leaves the switch and is shown as
    // starting.
    switch (phase.kind()) {
    case Kind::DownloadingWhisperModel: {
        // Only the megabyte count is limited: 0.5 gives 800 MB, 1.2 gives 1600 MB, and zero or
        // less gives 0, while the override still receives the raw fraction. The "1.6 GB" in the
        // sentence is plain text and must be changed together with speechModelMegabytes.
        const double fraction = phase.fraction();
        // Rounded half away from zero, as std::round does.
        const long long megabytes = fraction > 0.0 ? std::llround(std::min(fraction, 1.0) * speechModelMegabytes) : 0;
        return RecordingStatusOverride::progress(
            translated("Downloading speech model\u2026"),
            translated("Downloading the speech model: %1 MB of about 1.6 GB. This happens once; nothing from your "
                       "project is uploaded.")
                .arg(megabytes),
            fraction, phaseChecklist(2, translated("First run only. The model is cached for future projects.")));
    }
    case Kind::Transcribing:
        return RecordingStatusOverride::progress(
            translated("Transcribing\u2026"),
            translated("Large recordings are split into overlapping chunks and processed in parallel on this "
                       "computer."),
            phase.fraction(), phaseChecklist(3, translated("Usually the longest step. You can cancel safely.")));
    case Kind::DecodingAudio:
        // The two empty values are the detail and the fraction: this phase shows neither, only its
        // note in the checklist.
        return RecordingStatusOverride::progress(
            translated("Decoding audio\u2026"), std::nullopt, std::nullopt,
            phaseChecklist(1, translated("Reading and resampling the media file locally.")));
    case Kind::PreparingDiarizer:
        // Speaker detection here is Quillet's own and needs no download.
        return RecordingStatusOverride::progress(
            translated("Preparing speaker detection\u2026"), std::nullopt, std::nullopt,
            phaseChecklist(2, translated("Preparing local speaker detection. Nothing is downloaded for it.")));
    case Kind::Diarizing:
        return RecordingStatusOverride::progress(
            translated("Separating speakers\u2026"), std::nullopt, std::nullopt,
            phaseChecklist(4, translated("Separating turns into speaker clusters locally.")));
    case Kind::Merging:
        return RecordingStatusOverride::progress(
            translated("Building transcript\u2026"), std::nullopt, std::nullopt,
            phaseChecklist(5, translated("Writing transcript, speaker labels, and timestamps into the project.")));
    }
    return starting();
}

RecordingStatusOverride TranscriptionPhaseDisplay::starting()
{
    // No checklist here, because no phase has yet placed the run at a step.
    return RecordingStatusOverride::progress(translated("Starting\u2026"));
}
