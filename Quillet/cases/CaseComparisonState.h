#pragma once

#include "ComparisonCase.h"
#include "QuestionCoverageReading.h"

#include <BrevaneModel/CodeAssignment.h>
#include <BrevaneModel/Finding.h>
#include <BrevaneModel/FindingEvidence.h>
#include <BrevaneModel/InterviewProfile.h>
#include <BrevaneModel/Recording.h>
#include <BrevaneModel/ResearchQuestion.h>
#include <BrevaneModel/ResearchQuestionCaseCoverage.h>
#include <BrevaneModel/Segment.h>

#include <QObject>

#include <optional>

class Navigator;

// The case comparison screen without its widgets: everything it shows is read in one load (findings, questions,
// their evidence, excerpts, lines, recordings and profiles); the researcher then reads one finding or one research
// question across every interview. It never writes. A load that fails keeps what was read before the failing read
// and raises "Couldn't Build Case Comparison" in the project window.
class CaseComparisonState : public QObject
{
    Q_OBJECT

public:
    enum class Scope { findings = 1, questions };

    explicit CaseComparisonState(Navigator &window, QObject *parent = nullptr);

    // Reads everything again; the first selection is made once a load has succeeded.
    void load();

    Scope scope() const { return m_scope; }
    void setScope(Scope scope);
    static QString titleOf(Scope scope);

    const QList<Finding> &findings() const { return m_findings; }
    const QList<ResearchQuestion> &researchQuestions() const { return m_researchQuestions; }
    const QList<FindingEvidence> &evidence() const { return m_evidence; }
    const QList<Recording> &recordings() const { return m_recordings; }
    const QList<InterviewProfile> &profiles() const { return m_profiles; }

    const std::optional<QUuid> &selectedFindingID() const { return m_selectedFindingID; }
    const std::optional<QUuid> &selectedQuestionID() const { return m_selectedQuestionID; }
    void selectFinding(const std::optional<QUuid> &id);
    void selectQuestion(const std::optional<QUuid> &id);
    std::optional<Finding> selectedFinding() const;
    std::optional<ResearchQuestion> selectedQuestion() const;

    // One case per recording, represented cases first, then by case name; equal names keep the recordings' order.
    QList<ComparisonCase> cases(const Finding &finding) const;
    ResearchQuestionCaseCoverage questionCoverage(const ResearchQuestion &question) const;
    QuestionCoverageReading questionReading(const ResearchQuestion &question) const;
    // "2 findings linked".
    QString questionRowCount(const ResearchQuestion &question) const;

    // Opens an interview, at a line when one is given.
    void openMaterial(const QUuid &recordingId, const std::optional<QUuid> &segmentId);

signals:
    void loaded();
    void scopeChanged();
    void selectionChanged();

private:
    void applyDefaultSelection();

    Navigator &m_window;
    Scope m_scope = Scope::findings;
    QList<Finding> m_findings;
    QList<ResearchQuestion> m_researchQuestions;
    QList<FindingEvidence> m_evidence;
    QList<CodeAssignment> m_assignments;
    QList<Segment> m_segments;
    QList<Recording> m_recordings;
    QList<InterviewProfile> m_profiles;
    std::optional<QUuid> m_selectedFindingID;
    std::optional<QUuid> m_selectedQuestionID;
};
