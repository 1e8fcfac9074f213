#pragma once

#include <QString>

#include <stdexcept>

// Why the coordinator refused an import, a run or a deletion; what() is the sentence the researcher is shown.
class TranscriptionCoordinatorError : public std::runtime_error
{
public:
    enum class Case { sourceFileHasNoExtension = 1, alreadyTranscribing, deletedWhileTranscribing };

    // The file's name has no extension, so nothing tells what kind of media it is.
    static TranscriptionCoordinatorError sourceFileHasNoExtension(const QString &sourcePath);
    // A second run of a recording whose run is still under way.
    static TranscriptionCoordinatorError alreadyTranscribing(const QString &displayName);
    // A recording cannot be deleted from under its own run.
    static TranscriptionCoordinatorError deletedWhileTranscribing(const QString &displayName);

    Case errorCase() const { return m_case; }
    // The source file, or the recording's name.
    const QString &subject() const { return m_subject; }

private:
    TranscriptionCoordinatorError(Case errorCase, const QString &subject, const QString &message);

    Case m_case;
    QString m_subject;
};
