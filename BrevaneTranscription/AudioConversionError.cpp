/*
 * Builds the user-facing sentence for a failed audio conversion and carries the reason, full path
 * and native description beside it for callers that need more detail.
 */
#include "AudioConversionError.h"

#include <QFileInfo>

namespace {

QString sentence(AudioConversionError::Reason reason, const QString &path)
{
    // The sentence shows only the file name; path() keeps the directory.
    const QString name = QFileInfo(path).fileName();
    switch (reason) {
    case AudioConversionError::Reason::Unreadable:
        return QStringLiteral("“%1” could not be read as an audio or video file.").arg(name);
    case AudioConversionError::Reason::NoAudioTrack:
        return QStringLiteral("“%1” has no audio track to transcribe.").arg(name);
    case AudioConversionError::Reason::Undecodable:
        // Leaves the switch for the final return, so the function yields a sentence for every
        // value.
        break;
    }
    return QStringLiteral("The audio of “%1” could not be decoded.").arg(name);
}

} // namespace

AudioConversionError::AudioConversionError(Reason reason, const QString &path, const QString &nativeDescription)
    : TranscriptionError(sentence(reason, path))
    , m_reason(reason)
    , m_path(path)
    , m_nativeDescription(nativeDescription)
{ }

AudioConversionError::Reason AudioConversionError::reason() const
{
    return m_reason;
}

QString AudioConversionError::path() const
{
    return m_path;
}

QString AudioConversionError::nativeDescription() const
{
    return m_nativeDescription;
}
