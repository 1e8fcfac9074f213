/*
 * Builds model values in memory with fresh random ids and fixed defaults, so a test spells out
 * only what it checks. Values are tied together by passing ids or whole objects: a recording's id
 * goes into speakers and segments, and a segment and a code go into an assignment.
 */
#pragma once

#include <BrevaneModel/Code.h>
#include <BrevaneModel/CodeAssignment.h>
#include <BrevaneModel/Recording.h>
#include <BrevaneModel/Segment.h>
#include <BrevaneModel/Speaker.h>

#include <QString>
#include <QUuid>

#include <optional>

// Small builders for the model values the export tests feed the formatters; only the fields the exports read
// are worth naming in a test.
namespace ExportFixtures {

inline QUuid newId()
{
    return QUuid::createUuid();
}

// The project id is new on each call, so two codes never share a project. The fixed creation time
// falls on Nov 14, 2023 in UTC, which lets tests expect that date in report text.
inline Code code(const QString &name, std::optional<QUuid> parentId = std::nullopt,
                 const QString &definition = QString(), const QString &colorHex = QStringLiteral("#3366cc"))
{
    Code value;
    value.id = newId();
    value.projectId = newId();
    value.name = name;
    value.colorHex = colorHex;
    value.definition = definition;
    value.parentId = parentId;
    value.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    value.updatedAt = value.createdAt;
    return value;
}

inline Recording recording(const QString &displayName)
{
    Recording value;
    value.id = newId();
    value.projectId = newId();
    value.displayName = displayName;
    value.originalRelpath = QStringLiteral("media/x/original.m4a");
    value.durationSeconds = 600;
    return value;
}

inline Speaker speaker(const QUuid &recordingId, const QString &displayName)
{
    return Speaker { newId(), recordingId, QStringLiteral("SPEAKER_00"), displayName, QStringLiteral("#aa3300") };
}

// A negative end means "not given" and becomes start + 2.5, so a segment starting at 0 ends at
// 2.5.
inline Segment segment(const QUuid &recordingId, std::optional<QUuid> speakerId, double start, const QString &text,
                       qint64 orderIndex = 0, double end = -1)
{
    Segment value;
    value.id = newId();
    value.recordingId = recordingId;
    value.speakerId = speakerId;
    value.start = start;
    value.end = end < 0 ? start + 2.5 : end;
    value.text = text;
    value.orderIndex = orderIndex;
    return value;
}

// The default range runs from 0 to 1,000,000, far past the end of a short test text. Pass explicit
// bounds when a test depends on which part of the segment is coded.
inline CodeAssignment assignment(const Segment &segment, const Code &code,
                                 CodeAssignmentStatus status = CodeAssignmentStatus::accepted, qint64 rangeStart = 0,
                                 qint64 rangeEnd = 1'000'000)
{
    CodeAssignment value;
    value.id = newId();
    value.segmentId = segment.id;
    value.codeId = code.id;
    value.source = CodeAssignmentSource::manual;
    value.status = status;
    value.rangeStart = rangeStart;
    value.rangeEnd = rangeEnd;
    return value;
}

} // namespace ExportFixtures
