#pragma once

#include "app/AppAlertError.h"

#include <BrevaneModel/Finding.h>
#include <BrevaneModel/FindingEvidence.h>

#include <QObject>
#include <QPointer>

#include <optional>

class ProjectSession;

// The researcher's decision about one coded excerpt: which finding it bears on, how (its role) and an optional
// note, and the write that links it. Shared by the evidence review queue and the attach sheet other screens open.
// A failed link shows under "Couldn't Attach Evidence" and keeps the choice and the typed note.
class EvidenceDecisionState : public QObject
{
    Q_OBJECT

public:
    explicit EvidenceDecisionState(ProjectSession &session, QObject *parent = nullptr);

    // None once the project has closed.
    ProjectSession *session() const;
    const QList<Finding> &findings() const { return m_findings; }
    const std::optional<QUuid> &selectedFindingID() const { return m_selectedFindingID; }
    FindingEvidence::Role role() const { return m_role; }
    const QString &note() const { return m_note; }
    bool canAttach() const { return m_selectedFindingID.has_value(); }

    void setSelectedFindingID(const std::optional<QUuid> &findingId);
    void setRole(FindingEvidence::Role role);
    void setNote(const QString &note);
    // Back to "Supports" and an empty note, for the next excerpt.
    void resetReading();

    const std::optional<AppAlertError> &loadError() const { return m_loadError; }
    const std::optional<AppAlertError> &saveError() const { return m_saveError; }
    void dismissLoadError();
    void dismissSaveError();

signals:
    void findingsChanged();
    void decisionChanged();
    void loadErrorChanged();
    void saveErrorChanged();

protected:
    // The findings, most recently updated first; a chosen finding that is gone gives way to the first one.
    void setFindings(QList<Finding> findings);
    // Links the excerpt to the chosen finding with the role and the trimmed note. An existing link counts as
    // done. False (with the alert raised) when the store refused.
    bool link(const QUuid &assignmentId);
    void failLoad(const QString &message);

private:
    QPointer<ProjectSession> m_session;
    QList<Finding> m_findings;
    std::optional<QUuid> m_selectedFindingID;
    FindingEvidence::Role m_role = FindingEvidence::Role::supports;
    QString m_note;
    std::optional<AppAlertError> m_loadError;
    std::optional<AppAlertError> m_saveError;
};
