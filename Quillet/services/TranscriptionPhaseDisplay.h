#pragma once

#include "design/RecordingStatusOverride.h"

#include <BrevaneTranscription/TranscriptionPhase.h>

#include <QStringList>

#include <optional>

// What the window shows of a run's phase: the phase line, a detail, the fraction and the five-step checklist.
class TranscriptionPhaseDisplay
{
public:
    TranscriptionPhaseDisplay() = delete;

    // "Decode media", "Prepare local models", "Transcribe speech", "Separate speakers", "Build transcript".
    static const QStringList &stepNames();
    // The override of a reported phase; fractions are passed on as reported, even beyond 1.
    static RecordingStatusOverride phaseOverride(const TranscriptionPhase &phase);
    // The checklist at a step (1 to 5; anything outside is taken to the nearer end).
    static RecordingProgressChecklist phaseChecklist(int currentIndex, const std::optional<QString> &note);
    // The override of a run that has just begun.
    static RecordingStatusOverride starting();
};
