#pragma once

#include <BrevaneData/QuestionThread.h>
#include <BrevaneModel/CodeAssignment.h>
#include <BrevaneModel/Finding.h>
#include <BrevaneModel/FindingEvidence.h>
#include <BrevaneModel/Recording.h>
#include <BrevaneModel/ResearchQuestion.h>
#include <BrevaneModel/Segment.h>

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

// How one finding of a question is grounded: its evidence links by role and the interviews they reach.
struct FindingReading
{
    QUuid findingID;
    int supportCount = 0;
    int complicationCount = 0;
    int contextCount = 0;
    QSet<QUuid> caseIDs;

    int total() const { return supportCount + complicationCount + contextCount; }
    bool operator==(const FindingReading &) const = default;
};

// The thread reading of one research question: how far its findings are grounded, and which one to look at
// next with a sentence that says why. Pure computation over rows already read.
class QuestionReadingPulse
{
public:
    enum class Tint { accent = 1, danger, success };

    // `findings` in the screen's order (newest change first); every link counts in the role counts, but only a
    // link whose assignment and segment are loaded reaches a case.
    static QuestionReadingPulse build(const ResearchQuestion &question, const QList<Finding> &findings,
                                      const QList<FindingEvidence> &evidence, const QList<CodeAssignment> &assignments,
                                      const QList<Segment> &segments, const QList<Recording> &recordings);
    // The same reading from the question's thread as the store reads it.
    static QuestionReadingPulse build(const ResearchQuestion &question, const QuestionThread &thread);
    // The reading of a question whose findings hold no evidence at all: nothing to read but the findings.
    static QuestionReadingPulse withoutEvidence(const ResearchQuestion &question, const QList<Finding> &findings);

    const QUuid &questionID() const { return m_questionID; }
    const QList<Finding> &findings() const { return m_findings; }
    const QHash<QUuid, FindingReading> &readings() const { return m_readings; }
    // A finding without a reading of its own reads as no evidence at all.
    FindingReading reading(const QUuid &findingID) const;
    int totalCaseCount() const { return m_totalCaseCount; }

    int evidenceCount() const;
    int caseCount() const;
    // 0 (no evidence) to 4 (complicated and every case heard); lower comes first.
    int priority(const Finding &finding) const;
    std::optional<QUuid> nextFindingID() const;
    std::optional<Finding> nextFinding() const;
    QString detail() const;
    QString icon() const;
    Tint tint() const;

private:
    // `recordingOfAssignment` names the recording of every cited excerpt whose line is known.
    static QuestionReadingPulse build(const ResearchQuestion &question, const QList<Finding> &findings,
                                      const QList<FindingEvidence> &evidence,
                                      const QHash<QUuid, QUuid> &recordingOfAssignment, int totalCaseCount);

    QUuid m_questionID;
    QList<Finding> m_findings;
    QHash<QUuid, FindingReading> m_readings;
    int m_totalCaseCount = 0;
};
