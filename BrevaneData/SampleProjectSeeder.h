#pragma once

#include "BrevaneDataError.h"
#include "BrevaneDatabase.h"
#include "ProjectFileSystem.h"

#include <QString>
#include <QUuid>

// The sample interview a researcher can add from the first-run guide: a short, fully transcribed and partly
// coded user-research interview (with an accepted and a rejected suggestion, and two lines of one speaker that
// can be merged), written in one transaction, plus the copy of its audio into the package.
class SampleProjectSeeder
{
public:
    // A phrase the sample codes is not in its line. It has no sentence of its own: what() is the generic message.
    class SeedingError : public BrevaneDataError
    {
    public:
        enum class Case { fixtureTextMismatch = 1 };

        explicit SeedingError(Case errorCase);

        Case errorCase() const { return m_case; }

        friend bool operator==(const SeedingError &left, const SeedingError &right)
        {
            return left.m_case == right.m_case;
        }

    private:
        Case m_case;
    };

    // "media/<upper-case id>/original.m4a".
    static QString sampleMediaRelpath(const QUuid &recordingId);

    // Writes the recording, its two speakers, three codes, twenty lines and five coded passages, all or nothing;
    // gives the new recording's identifier.
    QUuid seed(const BrevaneDatabase &database) const;

    // Copies the audio to the recording's media path inside the package, replacing an earlier copy.
    void installSampleMedia(const QString &sourcePath, const QUuid &recordingId, const QString &packageRoot,
                            const ProjectFileSystem &fileSystem = ProjectFileSystem::standard()) const;
};
