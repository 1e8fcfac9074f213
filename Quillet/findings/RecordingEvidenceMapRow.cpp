/*
 * Groups attached evidence into one row per recording, with link counts by role, and supplies the
 * text and selection rules for showing those rows. rows() buckets the items and hands each bucket
 * to the constructor, which settles names, case details and counts once; the other row methods
 * read those fields. The selection itself lives with the caller: toggled() takes the current one
 * and returns the next.
 */
#include "RecordingEvidenceMapRow.h"

#include <BrevaneModel/TextService.h>

#include <QCoreApplication>

#include <algorithm>

RecordingEvidenceMapRow::RecordingEvidenceMapRow(const std::optional<QUuid> &recordingID,
                                                 const QList<AttachedEvidence> &evidence)
    : recordingID(recordingID)
{
    // first() below needs at least one item, so an empty list stops here with a fallback name.
    if (evidence.isEmpty()) {
        recordingName = QCoreApplication::translate("FindingEvidenceMap", "Unavailable source");
        return;
    }
    // Name and case come from the first item alone, so the list must hold items of a single
    // recording.
    recordingName = evidence.first().recordingName;
    caseLabel = evidence.first().caseLabel;
    caseAttributes = evidence.first().caseAttributes;
    for (const AttachedEvidence &item : evidence) {
        switch (item.link.role) {
        case FindingEvidence::Role::supports:
            ++supportCount;
            break;
        case FindingEvidence::Role::complicates:
            ++complicationCount;
            break;
        case FindingEvidence::Role::context:
            ++contextCount;
            break;
        }
        if (item.speakerName) {
            // Composing first lets "é" as one character and as "e" plus a combining accent count
            // as one speaker.
            const QString name = item.speakerName->normalized(QString::NormalizationForm_C);
            if (!speakerNames.contains(name))
                speakerNames.append(name);
        }
    }
    std::sort(speakerNames.begin(), speakerNames.end(),
              [](const QString &left, const QString &right) { return TextService::codePointCompare(left, right) < 0; });
}

QList<RecordingEvidenceMapRow> RecordingEvidenceMapRow::rows(const QList<AttachedEvidence> &evidence)
{
    // A QHash iterates in no fixed order, so first appearances are kept here: items from A, none,
    // B, A give A, nullopt, B.
    QList<std::optional<QUuid>> order;
    QHash<QUuid, QList<AttachedEvidence>> byRecording;
    QList<AttachedEvidence> withoutRecording;
    for (const AttachedEvidence &item : evidence) {
        if (!item.recordingId) {
            if (withoutRecording.isEmpty())
                order.append(std::nullopt);
            withoutRecording.append(item);
            continue;
        }
        if (!byRecording.contains(*item.recordingId))
            order.append(item.recordingId);
        byRecording[*item.recordingId].append(item);
    }
    QList<RecordingEvidenceMapRow> rows;
    for (const std::optional<QUuid> &recording : order)
        rows.append(RecordingEvidenceMapRow(recording, recording ? byRecording.value(*recording) : withoutRecording));
    // Stable, so recordings whose names compare equal stay in order of first appearance.
    std::stable_sort(
        rows.begin(), rows.end(), [](const RecordingEvidenceMapRow &left, const RecordingEvidenceMapRow &right) {
            return TextService::localizedCaseInsensitiveCompare(left.recordingName, right.recordingName) < 0;
        });
    return rows;
}

QString RecordingEvidenceMapRow::sourceCountText(int rowCount)
{
    return rowCount == 1 ? QStringLiteral("1 SOURCE") : QStringLiteral("%1 SOURCES").arg(rowCount);
}

std::optional<QUuid> RecordingEvidenceMapRow::toggled(const std::optional<QUuid> &selection) const
{
    // A row without a recording has nothing to select, so the selection stays as it was.
    if (!recordingID)
        return selection;
    return isSelected(selection) ? std::nullopt : recordingID;
}

QString RecordingEvidenceMapRow::id() const
{
    return recordingID ? recordingID->toString(QUuid::WithoutBraces).toUpper()
                       : QStringLiteral("missing-source-") + recordingName;
}

std::optional<QString> RecordingEvidenceMapRow::caseLine() const
{
    QStringList parts;
    if (caseLabel)
        parts << QStringLiteral("CASE \u00B7 ") + *caseLabel;
    QStringList attributes;
    // mid() clamps, so fewer than two attributes are fine. Label "P1" with Age 30 and Role Nurse
    // gives "CASE · P1  —  Age: 30 · Role: Nurse".
    for (const InterviewAttribute &attribute : caseAttributes.mid(0, 2))
        attributes << attribute.key + QStringLiteral(": ") + attribute.value;
    if (!attributes.isEmpty())
        parts << attributes.join(QStringLiteral(" \u00B7 "));
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral("  \u2014  "));
}

bool RecordingEvidenceMapRow::isSelected(const std::optional<QUuid> &selection) const
{
    // Two empty optionals compare equal, so without these checks a row lacking a recording would
    // look selected whenever nothing is.
    return recordingID && selection && *recordingID == *selection;
}

int RecordingEvidenceMapRow::count(FindingEvidence::Role role) const
{
    switch (role) {
    case FindingEvidence::Role::supports:
        return supportCount;
    case FindingEvidence::Role::complicates:
        return complicationCount;
    case FindingEvidence::Role::context:
        return contextCount;
    }
    return 0;
}
