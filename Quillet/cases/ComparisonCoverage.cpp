/*
 * Sums one finding's cases once, in the constructor, and derives a sentence, an icon and a tint
 * from those totals. The three readings test conditions in order and the first match wins, so
 * reordering the tests changes the result. Support together with complication outranks open cases
 * in all three.
 */
#include "ComparisonCoverage.h"

#include <QCoreApplication>

#include <algorithm>

ComparisonCoverage::ComparisonCoverage(const QList<ComparisonCase> &cases)
    : caseCount(int(cases.size()))
{
    for (const ComparisonCase &comparisonCase : cases) {
        // A case counts once here however many links it has: cases with 2 support and 1
        // complication, and with none, give represented 1 of 2, support 2, complication 1.
        representedCount += comparisonCase.isRepresented() ? 1 : 0;
        supportCount += comparisonCase.supportCount;
        complicationCount += comparisonCase.complicationCount;
        contextCount += comparisonCase.contextCount;
    }
}

int ComparisonCoverage::openCount() const
{
    return std::max(0, caseCount - representedCount);
}

QString ComparisonCoverage::reading() const
{
    const auto translated = [](const char *text) { return QCoreApplication::translate("CaseComparison", text); };
    if (caseCount == 0)
        return translated("Import interviews to create a material base for comparison.");
    if (representedCount == 0)
        return translated(
            "No case is represented yet. Attach exact coded excerpts before making a cross-case reading.");
    // Tension is named even while some cases are still open.
    if (complicationCount >= 1 && supportCount >= 1)
        return translated("Your evidence carries both support and complication across the case set. Keep that "
                          "tension visible as you refine the claim.");
    // No complication can be left here, since support with complication has already returned.
    if (representedCount == caseCount && supportCount >= 1)
        return translated("Every current case contributes material, but the evidence still points mostly in one "
                          "direction. Search deliberately for qualifications.");
    if (representedCount == caseCount)
        return translated("The case set is represented through contextual material. Decide whether the claim needs "
                          "supporting or complicating excerpts.");
    // The first arg() fills %1 and the second %2, so 2 represented of 5 reads "2 of 5 cases";
    // translations must keep both markers.
    return translated("The current reading reaches %1 of %2 cases. Open cases are invitations to look\u2014not "
                      "evidence of absence.")
        .arg(representedCount)
        .arg(caseCount);
}

QString ComparisonCoverage::icon() const
{
    if (caseCount == 0 || representedCount == 0)
        return QStringLiteral("scope");
    if (complicationCount >= 1 && supportCount >= 1)
        return QStringLiteral("arrow.triangle.branch");
    // Reached only with at least one represented case, so nothing open means the whole set is
    // covered.
    if (openCount() <= 0)
        return QStringLiteral("square.grid.2x2.fill");
    return QStringLiteral("circle.dashed");
}

ComparisonCoverage::IconTint ComparisonCoverage::iconTint() const
{
    if (complicationCount >= 1 && supportCount >= 1)
        return IconTint::danger;
    if (openCount() >= 1)
        return IconTint::accent;
    return IconTint::success;
}
