#pragma once

#include "Code.h"
#include "CodeAssignment.h"
#include "Finding.h"
#include "FindingEvidence.h"
#include "InterviewProfile.h"
#include "Recording.h"
#include "ResearchQuestion.h"
#include "Segment.h"
#include "Speaker.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

// The material from which the local model drafts candidate findings for one research question: the question,
// its findings and one excerpt per usable evidence link, with the cases those excerpts reach. A pure computation
// over rows already read from the store.
struct ResearchQuestionEvidenceSynthesisInput
{
    struct EvidenceExcerpt
    {
        // The evidence link's id.
        QUuid id;
        QUuid findingId;
        QUuid assignmentId;
        FindingEvidence::Role role = FindingEvidence::Role::supports;
        QString findingTitle;
        // Empty when the assignment's code is not among the given codes.
        QString codeName;
        QUuid recordingId;
        QUuid segmentId;
        // The profile's case label, trimmed; absent without a profile or when blank.
        std::optional<QString> caseLabel;
        QString recordingName;
        // The start of the excerpt's transcript line, in seconds.
        double start = 0.0;
        // The quoted text, trimmed; never empty.
        QString excerpt;
        QString note;
        QDateTime createdAt;

        friend bool operator==(const EvidenceExcerpt &left, const EvidenceExcerpt &right);
    };

    static constexpr qint64 minimumExcerptCount = 3;

    ResearchQuestion researchQuestion;
    // The question's findings, most recently updated first.
    QList<Finding> findings;
    // Counter-evidence first, then support, then context; within a role by case name (as a file browser orders
    // names), then by position in the recording.
    QList<EvidenceExcerpt> excerpts;
    QSet<QUuid> representedRecordingIDs;
    qint64 openCaseCount = 0;

    ResearchQuestionEvidenceSynthesisInput(const ResearchQuestion &researchQuestion, const QList<Finding> &findings,
                                           const QList<EvidenceExcerpt> &excerpts,
                                           const QSet<QUuid> &representedRecordingIDs, qint64 openCaseCount);
    // Rows of other questions, findings and recordings may be among the arguments and are ignored; a link whose
    // assignment, segment or recording is missing, whose assignment is not accepted or whose quote is blank gives
    // no excerpt. `speakers` has no effect.
    ResearchQuestionEvidenceSynthesisInput(const ResearchQuestion &researchQuestion, const QList<Finding> &findings,
                                           const QList<FindingEvidence> &evidence,
                                           const QList<CodeAssignment> &assignments, const QList<Code> &codes,
                                           const QList<Segment> &segments, const QList<Recording> &recordings,
                                           const QList<Speaker> &speakers, const QList<InterviewProfile> &profiles);

    // At least three excerpts reaching at least two cases, or every case when the study has fewer than two.
    bool hasSufficientMaterial() const;

    friend bool operator==(const ResearchQuestionEvidenceSynthesisInput &left,
                           const ResearchQuestionEvidenceSynthesisInput &right)
        = default;

private:
    static bool excerptOrder(const EvidenceExcerpt &left, const EvidenceExcerpt &right);
};
