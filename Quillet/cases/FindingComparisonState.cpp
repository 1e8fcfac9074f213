/*
 * Holds one finding, its cases and the open-cases filter, and derives what the ledger shows from
 * them on request. Both mutators store first and emit afterwards, so a directly connected listener
 * already reads the new values. Coverage, displayed cases and rows are not cached, so there is
 * nothing to invalidate when the inputs change.
 */
#include "FindingComparisonState.h"

#include <QCoreApplication>

namespace {

// Looks strings up under a context named by hand; tr would use the class name, and translations
// filed under this context would not be found.
QString translated(const char *text)
{
    return QCoreApplication::translate("CaseComparison", text);
}

} // namespace

FindingComparisonState::FindingComparisonState(QObject *parent)
    : QObject(parent)
{ }

// Emits even when the new inputs equal the held ones, so each call costs listeners a full refresh.
void FindingComparisonState::setInputs(const Finding &finding, const QList<ComparisonCase> &cases)
{
    m_finding = finding;
    m_cases = cases;
    emit changed();
}

void FindingComparisonState::toggleGaps()
{
    m_showOnlyGaps = !m_showOnlyGaps;
    emit changed();
}

bool FindingComparisonState::offersGapToggle() const
{
    // Counts over the full case list rather than the displayed one, so turning the filter on does
    // not by itself withdraw the toggle that turns it off.
    return coverage().openCount() >= 1;
}

QString FindingComparisonState::gapToggleTitle() const
{
    return m_showOnlyGaps ? translated("Show All Cases") : translated("Show Open Cases");
}

QString FindingComparisonState::ledgerSubtitle() const
{
    return m_showOnlyGaps
        ? translated("Cases not yet represented in this reading.")
        : translated("Every interview remains visible so gaps cannot hide behind the evidence you already have.");
}

QList<ComparisonCase> FindingComparisonState::displayedCases() const
{
    if (!m_showOnlyGaps)
        return m_cases;
    // Keeps the order of the inputs: for A, B and C with only B represented, the result is A, C.
    QList<ComparisonCase> open;
    for (const ComparisonCase &comparisonCase : m_cases) {
        if (!comparisonCase.isRepresented())
            open.append(comparisonCase);
    }
    return open;
}

QList<CaseComparisonRow> FindingComparisonState::displayedRows() const
{
    QList<CaseComparisonRow> rows;
    for (const ComparisonCase &comparisonCase : displayedCases())
        rows.append(rowFor(comparisonCase));
    return rows;
}

CaseComparisonRow FindingComparisonState::rowFor(const ComparisonCase &comparisonCase)
{
    CaseComparisonRow row;
    row.recordingId = comparisonCase.recording.id;
    row.caseName = comparisonCase.caseName();
    row.displayName = comparisonCase.recording.displayName;
    row.isUnprofiled = !comparisonCase.profile;
    row.attributeLine = comparisonCase.attributeLine();
    row.supportCount = comparisonCase.supportCount;
    row.complicationCount = comparisonCase.complicationCount;
    row.contextCount = comparisonCase.contextCount;
    row.tint = comparisonCase.rowTint();
    row.segmentId = comparisonCase.firstSegmentID;
    // Title, help and tint change together on this one test, so a row that promises evidence
    // belongs to a represented case. An open case still gets an action, which leads to the
    // interview itself.
    if (comparisonCase.isRepresented()) {
        row.actionTitle = translated("Open Evidence");
        row.actionHelp = translated("Open this case at a cited excerpt");
        row.actionTint = CaseComparisonRow::ActionTint::accent;
    } else {
        row.actionTitle = translated("Open Interview");
        row.actionHelp = translated("Open this interview and look for material that bears on the finding");
        row.actionTint = CaseComparisonRow::ActionTint::inkSoft;
    }
    return row;
}
