#pragma once

#include "CancellationToken.h"
#include "SpeakerDiarizerConfiguration.h"
#include "SpeakerSpan.h"

#include <QList>

#include <functional>
#include <memory>
#include <span>

// Finds who spoke when. process() keeps no state between calls, so one prepared diarizer may serve two runs at
// the same time.
class SpeakerDiarizer
{
public:
    virtual ~SpeakerDiarizer() = default;

    // Makes the diarizer ready to process (loading whatever it needs). Throws TranscriptionError.
    virtual void prepareModels(const CancellationToken &cancellation) = 0;

    // The speaker turns of 16 kHz mono samples, in time order; labels are consistent within the call. Throws
    // TranscriptionCancelled between its stages once cancellation is set, TranscriptionError when it fails.
    virtual QList<SpeakerSpan> process(std::span<const float> samples, const CancellationToken &cancellation) const = 0;
};

using SpeakerDiarizerFactory
    = std::function<std::unique_ptr<SpeakerDiarizer>(const SpeakerDiarizerConfiguration &configuration)>;
