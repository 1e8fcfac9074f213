/*
 * Builds the three refusals, each pairing a case and its subject with a finished, translated
 * sentence. The factories are the way in, since the constructor is private, and the sentence is
 * fixed when the error is made.
 */
#include "TranscriptionCoordinatorError.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("TranscriptionCoordinatorError", text);
}

} // namespace

// The base class keeps the message as UTF-8 bytes, so a reader of what() has to decode it as
// UTF-8.
TranscriptionCoordinatorError::TranscriptionCoordinatorError(Case errorCase, const QString &subject,
                                                             const QString &message)
    : std::runtime_error(message.toStdString())
    , m_case(errorCase)
    , m_subject(subject)
{ }

TranscriptionCoordinatorError TranscriptionCoordinatorError::sourceFileHasNoExtension(const QString &sourcePath)
{
    // The sentence starts with a space because the bare file name is put in front of it; a
    // translation must keep that space.
    return TranscriptionCoordinatorError(
        Case::sourceFileHasNoExtension, sourcePath,
        QFileInfo(sourcePath).fileName()
            + translated(" has no file extension, so Quillet doesn't know what kind of media it is."));
}

TranscriptionCoordinatorError TranscriptionCoordinatorError::alreadyTranscribing(const QString &displayName)
{
    return TranscriptionCoordinatorError(Case::alreadyTranscribing, displayName,
                                         translated("%1 is already being transcribed.").arg(displayName));
}

TranscriptionCoordinatorError TranscriptionCoordinatorError::deletedWhileTranscribing(const QString &displayName)
{
    return TranscriptionCoordinatorError(
        Case::deletedWhileTranscribing, displayName,
        translated("%1 is being transcribed. Cancel its transcription before deleting it.").arg(displayName));
}
