#pragma once

#include "AttachedEvidence.h"
#include "EvidenceOption.h"
#include "EvidenceReviewItem.h"

#include <BrevaneData/Excerpt.h>

#include <BrevaneModel/Code.h>
#include <BrevaneModel/CodeAssignment.h>
#include <BrevaneModel/FindingEvidence.h>
#include <BrevaneModel/InterviewProfile.h>
#include <BrevaneModel/Recording.h>
#include <BrevaneModel/Segment.h>
#include <BrevaneModel/Speaker.h>

#include <QHash>
#include <QList>
#include <QSet>

// "%d:%02d" of whole seconds: minutes are not wrapped into hours (3725 s is 62:05); starts below one second,
// and starts that are not numbers, read 0:00.
QString evidenceTimecode(double seconds);
// An interview profile's case label trimmed; none without a profile or for a blank label.
std::optional<QString> evidenceCaseLabel(const InterviewProfile *profile);

// The coding material evidence is resolved against: coded excerpts (assignments in the store's order, and their
// lines), and the recordings, speakers, codes and interview profiles their sources name, each indexed by identifier
// as it is set, so every lookup is constant time. Each list is replaced on its own, so a load that fails half-way
// keeps what it already read. It holds only the excerpts given: the findings screen gives those its evidence
// cites, the picker and the review queue those they offer, each read for the purpose (on a worker, where a copy
// may be resolved as well as on the GUI thread).
class EvidenceSources
{
public:
    // The excerpts' assignments and lines, in place of those held.
    void setExcerpts(const QList<Excerpt> &excerpts);
    void setAssignments(QList<CodeAssignment> assignments);
    void setSegments(const QList<Segment> &segments);
    void setRecordings(const QList<Recording> &recordings);
    void setSpeakers(const QList<Speaker> &speakers);
    void setCodes(const QList<Code> &codes);
    void setProfiles(const QList<InterviewProfile> &profiles);

    const QList<CodeAssignment> &assignments() const { return m_assignments; }
    int recordingCount() const { return int(m_recordings.size()); }
    // How many of the links cite an accepted excerpt whose line is held: what they take out of the picker's offer.
    int citedAcceptedCount(const QList<FindingEvidence> &links) const;

    // One record per link, in the links' order: nothing is dropped, a link whose assignment or segment is gone
    // becomes a missing source. The assignment's status is not consulted.
    QList<AttachedEvidence> resolve(const QList<FindingEvidence> &links) const;
    // The accepted excerpts not linked by `findingLinks` whose segment exists, sorted stably by recording name.
    QList<EvidenceOption> options(const QList<FindingEvidence> &findingLinks) const;
    // The accepted excerpts outside `linkedAssignmentIds` whose segment, recording and code all exist, in the
    // queue's order: by recording name, then by segment start within one recording.
    QList<EvidenceReviewItem> reviewItems(const QSet<QUuid> &linkedAssignmentIds) const;
    // One excerpt for the attach sheet, resolved like a queue item whatever its status; none when a part is gone.
    std::optional<EvidenceReviewItem> reviewItem(const QUuid &assignmentId) const;

private:
    std::optional<EvidenceReviewItem> resolveItem(const CodeAssignment &assignment) const;
    std::optional<QString> speakerName(const Segment &segment) const;
    const InterviewProfile *profile(const QUuid &recordingId) const;

    QList<CodeAssignment> m_assignments;
    QHash<QUuid, int> m_assignmentIndex;
    QHash<QUuid, Segment> m_segments;
    QHash<QUuid, Recording> m_recordings;
    QHash<QUuid, Speaker> m_speakers;
    QHash<QUuid, Code> m_codes;
    QHash<QUuid, InterviewProfile> m_profiles;
};
