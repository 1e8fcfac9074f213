/*
 * Reads one coded excerpt together with the findings and the links that already cite it, and later
 * stores a new link for it. loadData() gives LatestRead a closure that fills a Read from the
 * database alone; deliver() copies that result into the members and announces it, while an error
 * goes to failLoad(). attach() works on delivered data and refuses until there is both an item and
 * a selected finding.
 */
#include "AttachEvidenceState.h"

#include "EvidenceSources.h"

#include "app/ProjectSession.h"

#include <BrevaneData/BrevaneDatabase.h>

// Carries the whole result of one read, so that the members change together in deliver() and not
// piece by piece.
struct AttachEvidenceState::Read
{
    QList<Finding> findings;
    QSet<QUuid> linkedFindingIds;
    std::optional<EvidenceReviewItem> item;
};

AttachEvidenceState::AttachEvidenceState(ProjectSession &session, const QUuid &assignmentId, QObject *parent)
    : EvidenceDecisionState(session, parent)
    , m_assignmentId(assignmentId)
{ }

void AttachEvidenceState::loadData()
{
    ProjectSession *store = session();
    if (!store)
        return;
    // The reading closure captures the id by value and not `this`, so it never touches the
    // object's members while it runs. Only the two callbacks do.
    m_read.start(
        *store, this,
        [assignmentId = m_assignmentId](const BrevaneDatabase &database) {
            Read read;
            read.findings = database.fetchAllFindings();
            for (const FindingEvidence &link : database.fetchAllEvidence())
                if (link.assignmentId == assignmentId)
                    read.linkedFindingIds.insert(link.findingId);
            // The excerpt with its line (no word timings) and what its source names.
            const QList<Excerpt> excerpt
                = database.fetchExcerpts({ false, std::nullopt, QSet<QUuid> { assignmentId }, {} });
            // A missing excerpt is a normal result: the findings and links are still delivered,
            // and the item stays empty.
            if (excerpt.isEmpty())
                return read;
            const Segment &line = excerpt.first().line;
            EvidenceSources sources;
            sources.setExcerpts(excerpt);
            // Each of these lookups may find nothing; that source is then left unset, and
            // reviewItem() works from the ones that were set.
            if (const std::optional<Recording> recording = database.fetchRecording(line.recordingId))
                sources.setRecordings({ *recording });
            if (line.speakerId)
                if (const std::optional<Speaker> speaker = database.fetchSpeaker(*line.speakerId))
                    sources.setSpeakers({ *speaker });
            if (const std::optional<InterviewProfile> profile = database.fetchInterviewProfile(line.recordingId))
                sources.setProfiles({ *profile });
            if (const std::optional<Code> code = database.fetchCode(excerpt.first().assignment.codeId))
                sources.setCodes({ *code });
            read.item = sources.reviewItem(assignmentId);
            return read;
        },
        [this](const Read &read) { deliver(read); }, [this](const QString &message) { failLoad(message); });
}

void AttachEvidenceState::deliver(const Read &read)
{
    // Links and item are set before setFindings() and the signal, so a listener that asks
    // isLinkedTo() or item() gets the new state.
    m_linkedFindingIds = read.linkedFindingIds;
    m_item = read.item;
    setFindings(read.findings);
    emit itemChanged();
}

bool AttachEvidenceState::attach()
{
    if (!m_item || !selectedFindingID())
        return false;
    return link(m_assignmentId);
}
