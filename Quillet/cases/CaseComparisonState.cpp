/*
 * Keeps the loaded material for comparing cases, along with the chosen scope, finding and
 * question. Data comes in through read(): load() asks for everything, while change notices gather
 * in m_unread and become a smaller request. deliver() merges each result into m_sources, fills in
 * missing selections and tells listeners. The case lists and question coverage are computed from
 * the loaded lists on every call, so there is no derived copy to refresh.
 */
#include "CaseComparisonState.h"

#include "app/Navigator.h"
#include "app/ProjectSession.h"
#include "design/CountLabel.h"

#include <BrevaneModel/TextService.h>

#include <QCoreApplication>
#include <QHash>

#include <algorithm>

CaseComparisonState::CaseComparisonState(Navigator &window, QObject *parent)
    : QObject(parent)
    , m_window(window)
{
    // The comparison never writes: every change is someone else's.
    connect(&m_window.session(), &ProjectSession::changed, this, &CaseComparisonState::follow);
}

// Pending changes are dropped before the read starts, so notices that come in later are still
// collected for a follow-up.
void CaseComparisonState::load()
{
    // A full read takes in whatever changed before it.
    m_unread = ChangeSet();
    read(ComparisonSources::Request::everything());
}

// The request is captured by value because the read can outlast the caller's object; in
// readChanges() it is a local variable.
void CaseComparisonState::read(const ComparisonSources::Request &request)
{
    m_read.start(
        m_window.session(), this,
        [request](const BrevaneDatabase &store) { return ComparisonSources::read(store, request); },
        [this](const ComparisonSources::Delivery &delivery) { deliver(delivery); },
        [this](const QString &message) {
            // A failed read also counts as loaded, so listeners are told that the wait is over
            // before the error appears. The sources keep what they had.
            m_hasLoaded = true;
            emit loaded();
            m_window.presentError(QCoreApplication::translate("CaseComparison", "Couldn't Build Case Comparison"),
                                  message);
        });
}

// The delivery is applied even when it carries an error, so whatever it brought is still taken in.
// Only a delivery without an error goes on to fill in default selections.
void CaseComparisonState::deliver(const ComparisonSources::Delivery &delivery)
{
    m_sources.apply(delivery);
    m_hasLoaded = true;
    if (!delivery.error.isEmpty()) {
        emit loaded();
        m_window.presentError(QCoreApplication::translate("CaseComparison", "Couldn't Build Case Comparison"),
                              delivery.error);
    } else {
        // Runs before the signal so that listeners find a selection already in place.
        applyDefaultSelection();
        emit loaded();
    }
    // Changes that came in during the read were only merged by follow(); this is where they get
    // their own read.
    if (!m_unread.isEmpty())
        readChanges();
}

// Merging lets any number of notices during one read end in a single follow-up request.
void CaseComparisonState::follow(const ProjectChanges &changes)
{
    m_unread.merge(changes.all());
    // A read on its way may have missed these changes: they are read once it is in.
    if (!m_read.isRunning())
        readChanges();
}

void CaseComparisonState::readChanges()
{
    const ComparisonSources::Request request = m_sources.requestFor(m_unread);
    // Cleared after the request is derived from it and before the read starts, so each change is
    // asked for once and later ones collect in an empty set.
    m_unread = ChangeSet();
    // Changes that do not touch the comparison's sources give an empty request, so no read starts
    // and no signal is sent.
    if (!request.isEmpty())
        read(request);
}

// Fills only a missing selection, for both scopes at once. An id already chosen stays even if its
// entry has disappeared, and the lookup then returns nothing. No selectionChanged is sent, since
// the caller emits loaded next.
void CaseComparisonState::applyDefaultSelection()
{
    if (!m_selectedFindingID && !findings().isEmpty())
        m_selectedFindingID = findings().first().id;
    if (!m_selectedQuestionID && !researchQuestions().isEmpty())
        m_selectedQuestionID = researchQuestions().first().id;
}

void CaseComparisonState::setScope(ComparisonScope scope)
{
    if (scope == m_scope)
        return;
    // Each scope has its own selection, so switching back and forth keeps both. A scope entered
    // without one gets its first entry, announced by scopeChanged alone.
    m_scope = scope;
    if (m_scope == ComparisonScope::questions && !m_selectedQuestionID && !researchQuestions().isEmpty())
        m_selectedQuestionID = researchQuestions().first().id;
    if (m_scope == ComparisonScope::findings && !m_selectedFindingID && !findings().isEmpty())
        m_selectedFindingID = findings().first().id;
    emit scopeChanged();
}

QString CaseComparisonState::titleOf(ComparisonScope scope)
{
    return scope == ComparisonScope::questions ? QCoreApplication::translate("CaseComparison", "By Question")
                                               : QCoreApplication::translate("CaseComparison", "By Finding");
}

// An empty id clears the selection. The id is not checked against the loaded findings;
// selectedFinding() does that when asked.
void CaseComparisonState::selectFinding(const std::optional<QUuid> &id)
{
    if (id == m_selectedFindingID)
        return;
    m_selectedFindingID = id;
    emit selectionChanged();
}

void CaseComparisonState::selectQuestion(const std::optional<QUuid> &id)
{
    if (id == m_selectedQuestionID)
        return;
    m_selectedQuestionID = id;
    emit selectionChanged();
}

// Returns a copy, or nothing when no finding is chosen or the chosen id is no longer among those
// loaded.
std::optional<Finding> CaseComparisonState::selectedFinding() const
{
    if (!m_selectedFindingID)
        return std::nullopt;
    const auto found = std::find_if(findings().cbegin(), findings().cend(),
                                    [this](const Finding &finding) { return finding.id == *m_selectedFindingID; });
    return found == findings().cend() ? std::nullopt : std::optional<Finding>(*found);
}

std::optional<ResearchQuestion> CaseComparisonState::selectedQuestion() const
{
    if (!m_selectedQuestionID)
        return std::nullopt;
    const auto found
        = std::find_if(researchQuestions().cbegin(), researchQuestions().cend(),
                       [this](const ResearchQuestion &question) { return question.id == *m_selectedQuestionID; });
    return found == researchQuestions().cend() ? std::nullopt : std::optional<ResearchQuestion>(*found);
}

// Returns one case for each recording, including those the finding has no evidence from, whose
// counts stay at zero. Evidence is first grouped by recording, so the loop over recordings needs
// only a lookup.
QList<ComparisonCase> CaseComparisonState::cases(const Finding &finding) const
{
    // Holds pointers into the loaded profiles, so that list must not change while this runs. If
    // two profiles name the same recording, the later one wins.
    QHash<QUuid, const InterviewProfile *> profileByRecording;
    for (const InterviewProfile &profile : profiles())
        profileByRecording.insert(profile.recordingId, &profile);

    // Links in loaded order (oldest first per finding); a link whose excerpt or line is gone counts nowhere. The
    // excerpt's status does not matter here.
    QHash<QUuid, QList<const CaseEvidence *>> linksByRecording;
    for (const CaseEvidence &placed : evidence()) {
        if (placed.link.findingId == finding.id && placed.recordingId)
            linksByRecording[*placed.recordingId].append(&placed);
    }

    QList<ComparisonCase> cases;
    cases.reserve(recordings().size());
    for (const Recording &recording : recordings()) {
        ComparisonCase comparisonCase;
        comparisonCase.recording = recording;
        if (const InterviewProfile *profile = profileByRecording.value(recording.id))
            comparisonCase.profile = *profile;
        const QList<const CaseEvidence *> links = linksByRecording.value(recording.id);
        for (const CaseEvidence *placed : links) {
            // Each link adds to the count of its own role: two supporting links and one context
            // link from an interview give 2, 0 and 1.
            comparisonCase.supportCount += placed->link.role == FindingEvidence::Role::supports ? 1 : 0;
            comparisonCase.complicationCount += placed->link.role == FindingEvidence::Role::complicates ? 1 : 0;
            comparisonCase.contextCount += placed->link.role == FindingEvidence::Role::context ? 1 : 0;
        }
        // The first link decides where the interview opens, whatever its role.
        if (!links.isEmpty())
            comparisonCase.firstSegmentID = links.first()->segmentId;
        cases.append(comparisonCase);
    }
    // Cases with evidence come first, then names decide: a represented "Zeta" stands before an
    // unrepresented "Alpha". The stable sort keeps equal names in the order of the recordings.
    std::stable_sort(cases.begin(), cases.end(), [](const ComparisonCase &left, const ComparisonCase &right) {
        if (left.isRepresented() != right.isRepresented())
            return left.isRepresented();
        return TextService::localizedCaseInsensitiveCompare(left.caseName(), right.caseName()) < 0;
    });
    return cases;
}

// Passes on the links of all findings and leaves it to the coverage object to pick those of the
// question.
ResearchQuestionCaseCoverage CaseComparisonState::questionCoverage(const ResearchQuestion &question) const
{
    QList<FindingEvidence> links;
    links.reserve(evidence().size());
    QHash<QUuid, ResearchQuestionCaseCoverage::ExcerptPlace> places;
    for (const CaseEvidence &placed : evidence()) {
        links.append(placed.link);
        // Every link is passed on, but only those with both a status and a segment get a place.
        // The recording may still be missing. Places are keyed by assignment, so findings citing
        // the same one share a single entry.
        if (placed.excerptStatus && placed.segmentId)
            places.insert(placed.link.assignmentId, { *placed.excerptStatus, *placed.segmentId, placed.recordingId });
    }
    return ResearchQuestionCaseCoverage(question.id, findings(), links, places, recordings());
}

// Works the coverage out again on each call, so the reading matches the lists as loaded at that
// moment.
QuestionCoverageReading CaseComparisonState::questionReading(const ResearchQuestion &question) const
{
    return QuestionCoverageReading(question, questionCoverage(question), recordings(), profiles());
}

QString CaseComparisonState::questionRowCount(const ResearchQuestion &question) const
{
    // Counts the findings that name this question directly; their evidence plays no part.
    const auto count = std::count_if(findings().cbegin(), findings().cend(),
                                     [&](const Finding &finding) { return finding.researchQuestionId == question.id; });
    return QCoreApplication::translate("CaseComparison", "%1 linked")
        .arg(countLabel(int(count), QCoreApplication::translate("CaseComparison", "finding")));
}

void CaseComparisonState::openMaterial(const QUuid &recordingId, const std::optional<QUuid> &segmentId)
{
    m_window.openMaterial(recordingId, segmentId);
}
