#pragma once

#include <QHash>
#include <QString>
#include <QUuid>

// The coding statistics of a methodology report, as every form of the report prints them.
struct ReportStatistics
{
    QString durationString;
    QHash<QUuid, qint64> usageCountByCodeId; // accepted assignments per code, every code present
    qint64 totalAssignments = 0;
    qint64 manualCount = 0;
    qint64 aiSuggestedCount = 0;
    qint64 wholeSegmentCount = 0;
    qint64 excerptCount = 0;
    double aiAcceptanceRate = 0.0; // percent
    qint64 aiPendingCount = 0;
    qint64 aiDecidedCount = 0;
    double researcherDecisionRate = 0.0; // percent
    QString modelName;
};
