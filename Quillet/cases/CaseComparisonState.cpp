#include "CaseComparisonState.h"

#include "app/ProjectSession.h"
#include "app/Navigator.h"
#include "design/CountLabel.h"

#include <BrevaneModel/TextService.h>

#include <QCoreApplication>
#include <QHash>

#include <algorithm>

CaseComparisonState::CaseComparisonState(Navigator &window, QObject *parent)
    : QObject(parent)
    , m_window(window)
{
    // Another screen changed what the comparison reads: read it again, keeping the selection.
    ProjectSession &session = m_window.session();
    connect(&session, &ProjectSession::changed, this, [this](const ProjectChanges &changes) {
        if (changes.touches(StoreTable::finding | StoreTable::findingEvidence | StoreTable::researchQuestion
                            | StoreTable::interviewProfile | StoreTable::recording | StoreTable::segment
                            | StoreTable::codeAssignment))
            load();
    });
}

void CaseComparisonState::load()
{
    const ProjectSession &session = m_window.session();
    try {
        m_findings = session.fetchAllFindings();
        m_researchQuestions = session.fetchAllResearchQuestions();
        QList<FindingEvidence> evidence;
        for (const Finding &finding : std::as_const(m_findings))
            evidence.append(session.fetchEvidence(finding.id));
        m_evidence = evidence;
        m_assignments = session.fetchAllCodeAssignments();
        m_segments = session.fetchAllSegments();
        m_recordings = session.fetchAllRecordings();
        m_profiles = session.fetchAllInterviewProfiles();
    } catch (const std::exception &error) {
        emit loaded();
        m_window.presentError(QCoreApplication::translate("CaseComparison", "Couldn't Build Case Comparison"),
                              QString::fromUtf8(error.what()));
        return;
    }
    applyDefaultSelection();
    emit loaded();
}

void CaseComparisonState::applyDefaultSelection()
{
    if (!m_selectedFindingID && !m_findings.isEmpty())
        m_selectedFindingID = m_findings.first().id;
    if (!m_selectedQuestionID && !m_researchQuestions.isEmpty())
        m_selectedQuestionID = m_researchQuestions.first().id;
}

void CaseComparisonState::setScope(Scope scope)
{
    if (scope == m_scope)
        return;
    m_scope = scope;
    if (m_scope == Scope::questions && !m_selectedQuestionID && !m_researchQuestions.isEmpty())
        m_selectedQuestionID = m_researchQuestions.first().id;
    if (m_scope == Scope::findings && !m_selectedFindingID && !m_findings.isEmpty())
        m_selectedFindingID = m_findings.first().id;
    emit scopeChanged();
}

QString CaseComparisonState::titleOf(Scope scope)
{
    return scope == Scope::questions ? QCoreApplication::translate("CaseComparison", "By Question")
                                     : QCoreApplication::translate("CaseComparison", "By Finding");
}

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

std::optional<Finding> CaseComparisonState::selectedFinding() const
{
    if (!m_selectedFindingID)
        return std::nullopt;
    const auto found = std::find_if(m_findings.cbegin(), m_findings.cend(),
                                    [this](const Finding &finding) { return finding.id == *m_selectedFindingID; });
    return found == m_findings.cend() ? std::nullopt : std::optional<Finding>(*found);
}

std::optional<ResearchQuestion> CaseComparisonState::selectedQuestion() const
{
    if (!m_selectedQuestionID)
        return std::nullopt;
    const auto found
        = std::find_if(m_researchQuestions.cbegin(), m_researchQuestions.cend(),
                       [this](const ResearchQuestion &question) { return question.id == *m_selectedQuestionID; });
    return found == m_researchQuestions.cend() ? std::nullopt : std::optional<ResearchQuestion>(*found);
}

QList<ComparisonCase> CaseComparisonState::cases(const Finding &finding) const
{
    QHash<QUuid, QUuid> segmentOfAssignment;
    for (const CodeAssignment &assignment : m_assignments)
        segmentOfAssignment.insert(assignment.id, assignment.segmentId);
    QHash<QUuid, QUuid> recordingOfSegment;
    for (const Segment &segment : m_segments)
        recordingOfSegment.insert(segment.id, segment.recordingId);
    QHash<QUuid, const InterviewProfile *> profileByRecording;
    for (const InterviewProfile &profile : m_profiles)
        profileByRecording.insert(profile.recordingId, &profile);

    // Links in loaded order (oldest first per finding); a link whose excerpt or line is gone counts nowhere.
    QHash<QUuid, QList<std::pair<FindingEvidence::Role, QUuid>>> linksByRecording;
    for (const FindingEvidence &link : m_evidence) {
        if (link.findingId != finding.id)
            continue;
        const auto segment = segmentOfAssignment.constFind(link.assignmentId);
        if (segment == segmentOfAssignment.constEnd())
            continue;
        const auto recording = recordingOfSegment.constFind(*segment);
        if (recording == recordingOfSegment.constEnd())
            continue;
        linksByRecording[*recording].append({ link.role, *segment });
    }

    QList<ComparisonCase> cases;
    cases.reserve(m_recordings.size());
    for (const Recording &recording : m_recordings) {
        ComparisonCase comparisonCase;
        comparisonCase.recording = recording;
        if (const InterviewProfile *profile = profileByRecording.value(recording.id))
            comparisonCase.profile = *profile;
        const QList<std::pair<FindingEvidence::Role, QUuid>> links = linksByRecording.value(recording.id);
        for (const auto &[role, segmentId] : links) {
            comparisonCase.supportCount += role == FindingEvidence::Role::supports ? 1 : 0;
            comparisonCase.complicationCount += role == FindingEvidence::Role::complicates ? 1 : 0;
            comparisonCase.contextCount += role == FindingEvidence::Role::context ? 1 : 0;
        }
        if (!links.isEmpty())
            comparisonCase.firstSegmentID = links.first().second;
        cases.append(comparisonCase);
    }
    std::stable_sort(cases.begin(), cases.end(), [](const ComparisonCase &left, const ComparisonCase &right) {
        if (left.isRepresented() != right.isRepresented())
            return left.isRepresented();
        return TextService::localizedCaseInsensitiveCompare(left.caseName(), right.caseName()) < 0;
    });
    return cases;
}

ResearchQuestionCaseCoverage CaseComparisonState::questionCoverage(const ResearchQuestion &question) const
{
    return ResearchQuestionCaseCoverage(question.id, m_findings, m_evidence, m_assignments, m_segments, m_recordings);
}

QuestionCoverageReading CaseComparisonState::questionReading(const ResearchQuestion &question) const
{
    return QuestionCoverageReading(question, questionCoverage(question), m_recordings, m_profiles);
}

QString CaseComparisonState::questionRowCount(const ResearchQuestion &question) const
{
    const auto count = std::count_if(m_findings.cbegin(), m_findings.cend(),
                                     [&](const Finding &finding) { return finding.researchQuestionId == question.id; });
    return QCoreApplication::translate("CaseComparison", "%1 linked")
        .arg(countLabel(int(count), QCoreApplication::translate("CaseComparison", "finding")));
}

void CaseComparisonState::openMaterial(const QUuid &recordingId, const std::optional<QUuid> &segmentId)
{
    m_window.openMaterial(recordingId, segmentId);
}
