#pragma once

#include <BrevaneModel/FindingEvidence.h>
#include <BrevaneModel/InterviewAttribute.h>

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// One evidence link of a finding resolved for display. The text is re-derived from the current coded range of the
// current segment text every time, never copied into the link; a link whose excerpt is gone stays visible as a
// missing source (no recording, segment, speaker, timecode or case).
struct AttachedEvidence
{
    FindingEvidence link;
    QString text;
    QString codeName;
    QString recordingName;
    std::optional<QString> speakerName;
    std::optional<QString> timecode;
    std::optional<QString> caseLabel;
    QList<InterviewAttribute> caseAttributes;
    std::optional<QUuid> recordingId;
    std::optional<QUuid> segmentId;

    bool isMissingSource() const { return !segmentId.has_value(); }
    // "Case: P3 · Trust · Speaker 1 · Interview A · 2:05": the present, non-empty parts in that order.
    QString sourceLine() const;

    friend bool operator==(const AttachedEvidence &, const AttachedEvidence &) = default;
};

// Joins the present, non-empty parts of an excerpt's one-line source with " · ", the case label first as
// "Case: <label>". Every source line of the findings screens is built here.
QString evidenceSourceLine(const std::optional<QString> &caseLabel, const QString &codeName,
                           const std::optional<QString> &speakerName, const QString &recordingName,
                           const std::optional<QString> &timecode);
