#pragma once

#include "CaseComparisonRow.h"
#include "QuestionCoverageCase.h"

#include <BrevaneModel/InterviewProfile.h>
#include <BrevaneModel/Recording.h>
#include <BrevaneModel/ResearchQuestion.h>
#include <BrevaneModel/ResearchQuestionCaseCoverage.h>

#include <QList>

// One research question read across every interview: the cases joined with their recordings and profiles and
// sorted (counter-evidence first, then other represented cases, then open ones), the sentence that reads the
// coverage, and the rows of its counter-evidence section, open-cases section and ledger. Pure: built from the rows
// the comparison screen has read.
class QuestionCoverageReading
{
public:
    enum class IconTint { accent = 1, success, danger };

    QuestionCoverageReading(const ResearchQuestion &question, const ResearchQuestionCaseCoverage &coverage,
                            const QList<Recording> &recordings, const QList<InterviewProfile> &profiles);

    const ResearchQuestion &question() const { return m_question; }
    const ResearchQuestionCaseCoverage &coverage() const { return m_coverage; }
    // A coverage row whose recording is not among the recordings is left out here, yet still counted in the hero.
    const QList<QuestionCoverageCase> &cases() const { return m_cases; }
    QList<QuestionCoverageCase> counterCases() const;
    QList<QuestionCoverageCase> openCases() const;

    QString heroCount() const;
    QString summaryText() const;
    QString icon() const;
    IconTint iconTint() const;
    QString counterTitle() const;
    QString openTitle() const;

    QList<CaseComparisonRow> counterRows() const;
    QList<CaseComparisonRow> openRows() const;
    QList<CaseComparisonRow> ledgerRows() const;

    friend bool operator==(const QuestionCoverageReading &, const QuestionCoverageReading &) = default;

private:
    static CaseComparisonRow baseRow(const QuestionCoverageCase &questionCase);

    ResearchQuestion m_question;
    ResearchQuestionCaseCoverage m_coverage;
    QList<QuestionCoverageCase> m_cases;
};
