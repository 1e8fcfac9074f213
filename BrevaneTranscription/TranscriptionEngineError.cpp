/*
 * Builds the missing-media error: the base class receives only the fixed sentence, so the path
 * never shows in what() and is read through path() instead.
 */
#include "TranscriptionEngineError.h"

TranscriptionEngineError TranscriptionEngineError::audioFileNotFound(const QString &path)
{
    return { Kind::AudioFileNotFound, path, QStringLiteral("The recording's media file is missing.") };
}

TranscriptionEngineError::TranscriptionEngineError(Kind kind, const QString &path, const QString &message)
    : TranscriptionError(message)
    , m_kind(kind)
    , m_path(path)
{ }

TranscriptionEngineError::Kind TranscriptionEngineError::kind() const
{
    return m_kind;
}

QString TranscriptionEngineError::path() const
{
    return m_path;
}
