#pragma once

#include "TranscriptionError.h"

// A media file could not be turned into samples: unreadable, without an audio track, or undecodable.
class AudioConversionError : public TranscriptionError
{
public:
    enum class Reason { Unreadable = 1, NoAudioTrack, Undecodable };

    AudioConversionError(Reason reason, const QString &path, const QString &nativeDescription);

    Reason reason() const;
    QString path() const;
    QString nativeDescription() const;

private:
    Reason m_reason;
    QString m_path;
    QString m_nativeDescription;
};
