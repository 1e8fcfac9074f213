#pragma once

#include "CaseComparisonRow.h"
#include "ComparisonCase.h"
#include "ComparisonCoverage.h"

#include <BrevaneModel/Finding.h>

#include <QObject>

// One finding read across every interview, without its widgets: the coverage and its reading come from all the
// cases; the open-cases filter only changes which ledger rows are listed. The filter is the pane's own and keeps
// its value while the researcher moves from one finding to another.
class FindingComparisonState : public QObject
{
    Q_OBJECT

public:
    explicit FindingComparisonState(QObject *parent = nullptr);

    void setInputs(const Finding &finding, const QList<ComparisonCase> &cases);
    const Finding &finding() const { return m_finding; }
    const QList<ComparisonCase> &cases() const { return m_cases; }
    ComparisonCoverage coverage() const { return ComparisonCoverage(m_cases); }

    bool showsOnlyGaps() const { return m_showOnlyGaps; }
    void toggleGaps();
    // The toggle is offered only while some case is open.
    bool offersGapToggle() const;
    QString gapToggleTitle() const;
    QString ledgerSubtitle() const;
    QList<ComparisonCase> displayedCases() const;
    QList<CaseComparisonRow> displayedRows() const;

    static CaseComparisonRow rowFor(const ComparisonCase &comparisonCase);

signals:
    void changed();

private:
    Finding m_finding;
    QList<ComparisonCase> m_cases;
    bool m_showOnlyGaps = false;
};
