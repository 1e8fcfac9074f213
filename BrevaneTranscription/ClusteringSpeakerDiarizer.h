#pragma once

#include "SpeakerDiarizer.h"

// Our own classical diarizer: energy voice activity, cepstral features normalised per recording, speaker vectors
// over short overlapping windows, agglomerative clustering that stops at the given speaker count or at a
// distance threshold, then a frame-level pass with one Gaussian per speaker to place turn boundaries. It needs
// no model, is deterministic, and keeps no state between calls.
class ClusteringSpeakerDiarizer : public SpeakerDiarizer
{
public:
    explicit ClusteringSpeakerDiarizer(const SpeakerDiarizerConfiguration &configuration);

    // Nothing to load or download.
    void prepareModels(const CancellationToken &cancellation) override;
    QList<SpeakerSpan> process(std::span<const float> samples, const CancellationToken &cancellation) const override;

private:
    SpeakerDiarizerConfiguration m_configuration;
};
