/*
 * Keeps the chosen finding, role and note, and turns them into a stored FindingEvidence when link
 * is called. The finding and role setters emit decisionChanged only on a real change, which stops
 * a view that writes back what it shows from looping. Load and save errors are held until
 * dismissed.
 */
#include "EvidenceDecisionState.h"

#include "app/ProjectSession.h"

#include <BrevaneModel/TextService.h>

EvidenceDecisionState::EvidenceDecisionState(ProjectSession &session, QObject *parent)
    : QObject(parent)
    , m_session(&session)
{ }

void EvidenceDecisionState::setSelectedFindingID(const std::optional<QUuid> &findingId)
{
    if (findingId == m_selectedFindingID)
        return;
    m_selectedFindingID = findingId;
    emit decisionChanged();
}

void EvidenceDecisionState::setRole(FindingEvidence::Role role)
{
    if (role == m_role)
        return;
    m_role = role;
    emit decisionChanged();
}

void EvidenceDecisionState::setNote(const QString &note)
{
    // Silent, unlike the other setters: canAttach does not depend on the note.
    m_note = note;
}

void EvidenceDecisionState::resetReading()
{
    m_role = FindingEvidence::Role::supports;
    m_note.clear();
    emit decisionChanged();
}

void EvidenceDecisionState::setFindings(QList<Finding> findings)
{
    m_findings = std::move(findings);
    const bool keeps = m_selectedFindingID
        && std::any_of(m_findings.cbegin(), m_findings.cend(),
                       [this](const Finding &finding) { return finding.id == *m_selectedFindingID; });
    // If A was chosen and the new list is B, C, the choice becomes B; an empty list leaves no
    // choice.
    if (!keeps)
        m_selectedFindingID = m_findings.isEmpty() ? std::nullopt : std::optional<QUuid>(m_findings.first().id);
    // The list is announced before the choice, so a menu already holds the finding it is then
    // asked to select.
    emit findingsChanged();
    emit decisionChanged();
}

bool EvidenceDecisionState::link(const QUuid &assignmentId)
{
    // The session pointer turns null when the session is destroyed. This return raises no alert,
    // unlike a failed write below.
    if (!m_selectedFindingID || !m_session)
        return false;
    const FindingEvidence evidence { QUuid::createUuid(),          *m_selectedFindingID,           assignmentId, m_role,
                                     TextService::trimmed(m_note), QDateTime::currentDateTimeUtc() };
    try {
        const ProjectSession::OwnWrite own(this);
        m_session->addFindingEvidence(evidence);
    } catch (const std::exception &error) {
        m_saveError = AppAlertError::fromMessage(QString::fromUtf8(error.what()));
        emit saveErrorChanged();
        return false;
    }
    return true;
}

void EvidenceDecisionState::failLoad(const QString &message)
{
    m_loadError = AppAlertError::fromMessage(message);
    emit loadErrorChanged();
}

void EvidenceDecisionState::dismissLoadError()
{
    if (!m_loadError)
        return;
    m_loadError.reset();
    emit loadErrorChanged();
}

void EvidenceDecisionState::dismissSaveError()
{
    if (!m_saveError)
        return;
    m_saveError.reset();
    emit saveErrorChanged();
}

ProjectSession *EvidenceDecisionState::session() const
{
    return m_session.data();
}
