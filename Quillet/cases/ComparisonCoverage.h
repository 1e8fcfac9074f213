#pragma once

#include "ComparisonCase.h"

#include <QList>
#include <QString>

// The totals of one finding over all its cases, and the sentence that reads them. Always taken from the full case
// list, never from the cases a filter shows.
struct ComparisonCoverage
{
    enum class IconTint { accent = 1, success, danger };

    int caseCount = 0;
    int representedCount = 0;
    int supportCount = 0;
    int complicationCount = 0;
    int contextCount = 0;

    explicit ComparisonCoverage(const QList<ComparisonCase> &cases);

    // Never below zero.
    int openCount() const;
    QString reading() const;
    QString icon() const;
    IconTint iconTint() const;
};
