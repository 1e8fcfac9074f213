#pragma once

#include "MethodologyReportData.h"
#include "ReportStatistics.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// What every form of the methodology report computes from its data: the coding statistics, the analytic trails,
// the queue of accepted excerpts without a finding, the synthesis audit and the value formats, plus the texts the
// forms share word for word. Pure functions of the record: no store, no clock, no dependence on the user's time
// zone (only the code-name sort follows the user's locale).
class MethodologyReportContent
{
public:
    struct AnalyticFinding
    {
        Finding finding;
        QString evidenceDescription;
    };

    struct AnalyticTrail
    {
        QString title;
        std::optional<QString> focus; // absent for the cross-cutting trail
        QList<AnalyticFinding> findings;
        QList<ResearchMemo> memos;
    };

    struct AuditGroup
    {
        QString heading;
        QList<QString> lines;
    };

    struct SynthesisAudit
    {
        qint64 total = 0;
        qint64 accepted = 0;
        qint64 dismissed = 0;
        qint64 pending = 0;
        QList<AuditGroup> groups;
    };

    MethodologyReportContent() = delete;

    static ReportStatistics computeStatistics(const MethodologyReportData &data);
    static QList<AnalyticTrail> analyticTrails(const MethodologyReportData &data);
    static qint64 unlinkedAcceptedEvidenceCount(const MethodologyReportData &data);
    // Absent when the record has no synthesis candidate.
    static std::optional<SynthesisAudit> synthesisAudit(const MethodologyReportData &data);
    static QString synthesisAuditLine(const SynthesisCandidate &candidate, const QHash<QUuid, Finding> &findingsById);

    static QString formatDuration(double seconds);
    // "Mar 4, 2026": the day in UTC, English month abbreviations, whatever the user's locale.
    static QString formatDate(const QDateTime &date);
    static QString formatPercentage(qint64 count, qint64 total);
    // "%.1f" and "%".
    static QString formatRate(double percent);

    // The display name of a memo: its title, or "Untitled memo".
    static QString memoTitle(const ResearchMemo &memo);
    // "…; 3 still awaiting review)" and the rest of the decision line after its label.
    static QString decisionRateText(const ReportStatistics &statistics);

    static QString transcriptionEngineText();
    static QString trailIntroduction();
    static QString queueSentence(qint64 count);
    static QString auditIntroduction();
    static QString disclosureParagraph();
    static QString provenanceParagraph();
    static QString noSuggestionsDecisionLine();
};
