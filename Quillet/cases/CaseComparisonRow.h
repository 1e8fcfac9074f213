#pragma once

#include "CaseNaming.h"

#include <QString>
#include <QUuid>

#include <optional>

// One row of a case ledger as it is drawn: the case's names, its role counts, and the one action of the row with
// the line it opens. Represented cases are drawn solid, open cases faded on a dashed outline.
struct CaseComparisonRow
{
    enum class ActionTint { accent = 1, danger, inkSoft };

    QUuid recordingId;
    QString caseName;
    QString displayName;
    bool isUnprofiled = false;
    std::optional<QString> attributeLine;
    qint64 supportCount = 0;
    qint64 complicationCount = 0;
    qint64 contextCount = 0;
    CaseNaming::Tint tint = CaseNaming::Tint::faintAccent;
    QString actionTitle;
    QString actionHelp;
    ActionTint actionTint = ActionTint::accent;
    // Where the action opens the interview; none opens it without a target line.
    std::optional<QUuid> segmentId;

    QUuid id() const { return recordingId; }
    bool isRepresented() const { return supportCount + complicationCount + contextCount >= 1; }
    // "+2", "−0", "·1".
    QString countText(int role) const;
    // "2 supports, 0 complications, 1 context excerpts": plural nouns whatever the counts.
    QString accessibleCounts() const;

    friend bool operator==(const CaseComparisonRow &, const CaseComparisonRow &) = default;
};

// Rows are keyed by their interview.
inline QUuid rowKey(const CaseComparisonRow &row)
{
    return row.id();
}
