/*
 * Builds phase reports through named factories, since the constructor is private. Downloading and
 * transcribing store the caller's fraction as given, while the other four pass 0.0. Because
 * equality compares both fields, transcribing at 0.25 and at 0.5 differ, but two merging reports
 * are equal.
 */
#include "TranscriptionPhase.h"

TranscriptionPhase::TranscriptionPhase(Kind kind, double fraction)
    : m_kind(kind)
    , m_fraction(fraction)
{ }

TranscriptionPhase TranscriptionPhase::downloadingWhisperModel(double fraction)
{
    return { Kind::DownloadingWhisperModel, fraction };
}

TranscriptionPhase TranscriptionPhase::transcribing(double fraction)
{
    return { Kind::Transcribing, fraction };
}

TranscriptionPhase TranscriptionPhase::decodingAudio()
{
    return { Kind::DecodingAudio, 0.0 };
}

TranscriptionPhase TranscriptionPhase::preparingDiarizer()
{
    return { Kind::PreparingDiarizer, 0.0 };
}

TranscriptionPhase TranscriptionPhase::diarizing()
{
    return { Kind::Diarizing, 0.0 };
}

TranscriptionPhase TranscriptionPhase::merging()
{
    return { Kind::Merging, 0.0 };
}

TranscriptionPhase::Kind TranscriptionPhase::kind() const
{
    return m_kind;
}

double TranscriptionPhase::fraction() const
{
    return m_fraction;
}
