#pragma once

#include "AttachedEvidence.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// One interview of a finding's evidence map: how many of the finding's excerpts come from it in each role, who is
// quoted, and its case. Items without a recording (missing sources) share one row, which can never be picked.
struct RecordingEvidenceMapRow
{
    std::optional<QUuid> recordingID;
    QString recordingName;
    int supportCount = 0;
    int complicationCount = 0;
    int contextCount = 0;
    // Distinct names in code-point order of their canonical form (case-sensitive, not localized).
    QStringList speakerNames;
    std::optional<QString> caseLabel;
    QList<InterviewAttribute> caseAttributes;

    RecordingEvidenceMapRow(const std::optional<QUuid> &recordingID, const QList<AttachedEvidence> &evidence);

    // The rows of a finding's evidence in display order: by recording name, localized and case-insensitive,
    // stable. Every item lies in exactly one row.
    static QList<RecordingEvidenceMapRow> rows(const QList<AttachedEvidence> &evidence);
    // "3 SOURCES", "1 SOURCE".
    static QString sourceCountText(int rowCount);
    // What picking a row does to the selection: the row's recording, or nothing when it was already picked; the
    // row without a recording leaves the selection as it is.
    std::optional<QUuid> toggled(const std::optional<QUuid> &selection) const;

    QString id() const;
    // "CASE · P07  —  role: nurse · site: north"; none without a label and attributes.
    std::optional<QString> caseLine() const;
    bool isSelected(const std::optional<QUuid> &selection) const;
    int count(FindingEvidence::Role role) const;

    friend bool operator==(const RecordingEvidenceMapRow &, const RecordingEvidenceMapRow &) = default;
};
