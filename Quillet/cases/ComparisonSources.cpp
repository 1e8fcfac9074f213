/*
 * Keeps the lists the comparison is drawn from and refreshes only what a change touched.
 * requestFor() turns a change set into a request, read() fetches it into a delivery without
 * touching the held lists, and apply() replaces or patches them. The delivery carries its request
 * along, because apply() needs it to tell a full list from a partial one and to know which ids
 * were asked for.
 */
#include "ComparisonSources.h"

#include <BrevaneData/BrevaneDatabase.h>
#include <BrevaneData/ChangeSet.h>

#include <algorithm>

bool ComparisonSources::Request::isEmpty() const
{
    return !findings && !questions && evidence.isEmpty() && !recordings && profiles.isEmpty();
}

ComparisonSources::Request ComparisonSources::Request::everything()
{
    return Request { true, true, Subset { true, {} }, true, Subset { true, {} } };
}

ComparisonSources::Delivery ComparisonSources::read(const BrevaneDatabase &store, const Request &request)
{
    Delivery delivery;
    delivery.request = request;
    try {
        if (request.findings)
            delivery.findings = store.fetchAllFindings();
        if (request.questions)
            delivery.questions = store.fetchAllResearchQuestions();
        if (request.evidence.all)
            delivery.evidence = store.fetchCaseEvidence();
        else if (!request.evidence.ids.isEmpty())
            delivery.evidence = store.fetchCaseEvidence(request.evidence.ids);
        if (request.recordings)
            delivery.recordings = store.fetchAllRecordings();
        if (request.profiles.all)
            delivery.profiles = store.fetchAllInterviewProfiles();
        else if (!request.profiles.ids.isEmpty())
            delivery.profiles = store.fetchInterviewProfiles(request.profiles.ids);
    } catch (const std::exception &error) {
        // A throw skips the remaining reads, but lists fetched before it stay in the delivery
        // beside the error.
        delivery.error = QString::fromUtf8(error.what());
    }
    return delivery;
}

ComparisonSources::Request ComparisonSources::requestFor(const ChangeSet &changes) const
{
    Request request;
    request.findings = changes.touches(StoreTable::finding);
    request.questions = changes.touches(StoreTable::researchQuestion);
    request.recordings = changes.touches(StoreTable::recording);
    request.profiles.ids = changes.ids(StoreTable::interviewProfile);
    request.evidence.ids = changes.ids(StoreTable::findingEvidence);
    // A link moves with its excerpt (a line split or merged, the excerpt accepted, rejected or deleted).
    const QSet<QUuid> excerpts = changes.ids(StoreTable::codeAssignment);
    const QSet<QUuid> lines = changes.ids(StoreTable::segment);
    if (!excerpts.isEmpty() || !lines.isEmpty()) {
        // The change set names the excerpt or line, not the link, so the links affected are looked
        // up in the evidence held now. A link without a segment can match only by its excerpt.
        for (const CaseEvidence &placed : m_evidence) {
            if (excerpts.contains(placed.link.assignmentId) || (placed.segmentId && lines.contains(*placed.segmentId)))
                request.evidence.ids.insert(placed.link.id);
        }
    }
    return request;
}

void ComparisonSources::apply(const Delivery &delivery)
{
    if (delivery.findings)
        m_findings = *delivery.findings;
    if (delivery.questions)
        m_questions = *delivery.questions;
    if (delivery.evidence) {
        if (delivery.request.evidence.all)
            m_evidence = *delivery.evidence;
        else
            patchEvidence(delivery.request.evidence.ids, *delivery.evidence);
    }
    if (delivery.recordings)
        m_recordings = *delivery.recordings;
    if (delivery.profiles) {
        if (delivery.request.profiles.all)
            m_profiles = *delivery.profiles;
        else
            patchProfiles(delivery.request.profiles.ids, *delivery.profiles);
    }
}

void ComparisonSources::patchEvidence(const QSet<QUuid> &named, const QList<CaseEvidence> &read)
{
    QSet<QUuid> found;
    for (const CaseEvidence &placed : read) {
        found.insert(placed.link.id);
        // A known link is overwritten where it stands, so its position doesn't change.
        const auto held = std::find_if(m_evidence.begin(), m_evidence.end(), [&](const CaseEvidence &candidate) {
            return candidate.link.id == placed.link.id;
        });
        if (held != m_evidence.end()) {
            *held = placed;
            continue;
        }
        // A new link goes after every link of its finding made no later, as the store orders them.
        qsizetype place = -1;
        for (qsizetype position = 0; position < m_evidence.size(); ++position) {
            const FindingEvidence &link = m_evidence[position].link;
            if (link.findingId != placed.link.findingId)
                continue;
            // With links of this finding made at 1 and 3, one made at 2 first gets the place after
            // 1, then meets 3 and stops just before it. Equal times go after.
            place = position + (link.createdAt > placed.link.createdAt ? 0 : 1);
            if (link.createdAt > placed.link.createdAt)
                break;
        }
        // A finding with no links held yet leaves the place at -1, so the link goes to the end.
        m_evidence.insert(place < 0 ? m_evidence.size() : place, placed);
    }
    // An id that was asked for but not returned is no longer in the store's evidence: asking for A
    // and B and getting A drops B. Links not asked for stay.
    m_evidence.removeIf(
        [&](const CaseEvidence &placed) { return named.contains(placed.link.id) && !found.contains(placed.link.id); });
}

void ComparisonSources::patchProfiles(const QSet<QUuid> &named, const QList<InterviewProfile> &read)
{
    // Removing every named profile first covers both cases: a changed one is not doubled by the
    // append, and a deleted one simply doesn't return. Patched profiles move to the end, so the
    // list's order carries no meaning after a patch.
    m_profiles.removeIf([&](const InterviewProfile &profile) { return named.contains(profile.recordingId); });
    m_profiles.append(read);
}
