#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The steps of a transcription run as a progress override carries them: done, under way, still to come.
// Whoever builds one keeps completed + current + upcoming equal to the whole ordered step list.
struct RecordingProgressChecklist
{
    int currentIndex = 1;
    int totalCount = 1;
    QStringList completedSteps;
    QString currentStep;
    QStringList upcomingSteps;
    std::optional<QString> note;

    bool operator==(const RecordingProgressChecklist &) const = default;
};
