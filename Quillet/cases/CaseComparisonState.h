#pragma once

#include "ComparisonCase.h"
#include "ComparisonSources.h"
#include "QuestionCoverageReading.h"

#include "app/LatestRead.h"

#include <BrevaneData/ChangeSet.h>
#include <BrevaneModel/ResearchQuestionCaseCoverage.h>

#include <QObject>

#include <optional>

class Navigator;
class ProjectChanges;

// The case comparison screen without its widgets: the researcher reads one finding or one research question
// across every interview. What it shows is read on the job runner (findings, questions, their evidence placed in
// its interview, interviews and profiles: no line and no excerpt text), and a change made elsewhere reads again
// only the rows it touched. It never writes. A load that fails keeps what was read before the failing read and
// raises "Couldn't Build Case Comparison" in the project window.
class CaseComparisonState : public QObject
{
    Q_OBJECT

public:
    enum class ComparisonScope { findings = 1, questions };

    explicit CaseComparisonState(Navigator &window, QObject *parent = nullptr);

    // Reads everything again, off the GUI thread; loaded() follows once it is in. The first selection is made once
    // a load has succeeded.
    void load();
    // Until the first load is in there is nothing to show, not even an empty state.
    bool hasLoaded() const { return m_hasLoaded; }
    // A load or the update after a change is on its way.
    bool isReading() const { return m_read.isRunning(); }

    ComparisonScope scope() const { return m_scope; }
    void setScope(ComparisonScope scope);
    static QString titleOf(ComparisonScope scope);

    const QList<Finding> &findings() const { return m_sources.findings(); }
    const QList<ResearchQuestion> &researchQuestions() const { return m_sources.researchQuestions(); }
    const QList<CaseEvidence> &evidence() const { return m_sources.evidence(); }
    const QList<Recording> &recordings() const { return m_sources.recordings(); }
    const QList<InterviewProfile> &profiles() const { return m_sources.profiles(); }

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
    // What the screen shows was read or patched.
    void loaded();
    void scopeChanged();
    void selectionChanged();

private:
    void read(const ComparisonSources::Request &request);
    void deliver(const ComparisonSources::Delivery &delivery);
    void follow(const ProjectChanges &changes);
    void readChanges();
    void applyDefaultSelection();

    Navigator &m_window;
    ComparisonScope m_scope = ComparisonScope::findings;
    ComparisonSources m_sources;
    LatestRead m_read;
    // Changes heard while a read was on its way: read once it is in.
    ChangeSet m_unread;
    bool m_hasLoaded = false;
    std::optional<QUuid> m_selectedFindingID;
    std::optional<QUuid> m_selectedQuestionID;
};
