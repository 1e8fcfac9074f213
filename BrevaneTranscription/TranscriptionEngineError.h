#pragma once

#include "TranscriptionError.h"

// The engine's own failure: the media file to transcribe is not there.
class TranscriptionEngineError : public TranscriptionError
{
public:
    enum class Kind { AudioFileNotFound = 1 };

    static TranscriptionEngineError audioFileNotFound(const QString &path);

    Kind kind() const;
    // Exactly as the caller passed it.
    QString path() const;

private:
    TranscriptionEngineError(Kind kind, const QString &path, const QString &message);

    Kind m_kind;
    QString m_path;
};
