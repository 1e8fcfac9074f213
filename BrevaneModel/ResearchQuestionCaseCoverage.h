#pragma once

#include "CodeAssignment.h"
#include "Finding.h"
#include "FindingEvidence.h"
#include "Recording.h"
#include "Segment.h"

#include <QHash>
#include <QList>
#include <QUuid>

#include <optional>

// How far the study's interviews (cases) are covered by the evidence the findings of one research question cite.
// Counts are of links, not of distinct excerpts. A pure computation over rows already read from the store.
struct ResearchQuestionCaseCoverage
{
    struct Case
    {
        QUuid recordingID;
        qint64 supportCount = 0;
        qint64 complicationCount = 0;
        qint64 contextCount = 0;
        // The segment to open first: counter-evidence first, then support, then context, earliest link first.
        std::optional<QUuid> firstSegmentID;
        std::optional<QUuid> firstComplicationSegmentID;

        QUuid id() const { return recordingID; }
        qint64 evidenceCount() const { return supportCount + complicationCount + contextCount; }
        bool isRepresented() const { return evidenceCount() > 0; }
        bool hasCounterEvidence() const { return complicationCount > 0; }
        // Support without counter-evidence; context links do not matter.
        bool hasOneSidedEvidence() const { return supportCount > 0 && complicationCount == 0; }

        friend bool operator==(const Case &left, const Case &right) = default;
    };

    // Where one excerpt lies, for callers that read evidence already placed instead of every excerpt and line.
    struct ExcerptPlace
    {
        CodeAssignmentStatus status = CodeAssignmentStatus::accepted;
        QUuid segmentId;
        // None when the excerpt's line is gone.
        std::optional<QUuid> recordingId;
    };

    QUuid researchQuestionID;
    qint64 findingCount = 0;
    // One case per given recording, in the given order.
    QList<Case> cases;

    // Counts a link only when its finding belongs to the question, its assignment exists and is accepted, and
    // the assignment's segment exists in one of the given recordings; anything else is skipped silently.
    ResearchQuestionCaseCoverage(const QUuid &researchQuestionID, const QList<Finding> &findings,
                                 const QList<FindingEvidence> &evidence, const QList<CodeAssignment> &assignments,
                                 const QList<Segment> &segments, const QList<Recording> &recordings);
    // The same from the places of the cited excerpts, keyed by assignment; a link whose excerpt has no place
    // counts nowhere.
    ResearchQuestionCaseCoverage(const QUuid &researchQuestionID, const QList<Finding> &findings,
                                 const QList<FindingEvidence> &evidence,
                                 const QHash<QUuid, ExcerptPlace> &excerptPlaces, const QList<Recording> &recordings);
    ResearchQuestionCaseCoverage(const QUuid &researchQuestionID, qint64 findingCount, const QList<Case> &cases);

    qint64 representedCaseCount() const;
    qint64 openCaseCount() const;
    qint64 counterEvidenceCaseCount() const;
    qint64 counterEvidenceExcerptCount() const;
    qint64 oneSidedCaseCount() const;

    friend bool operator==(const ResearchQuestionCaseCoverage &left, const ResearchQuestionCaseCoverage &right)
        = default;

private:
    static bool linkPriority(const FindingEvidence &left, const FindingEvidence &right);
};
