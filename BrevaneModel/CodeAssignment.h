#pragma once

#include "CodeAssignmentSource.h"
#include "CodeAssignmentStatus.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

// One code applied to the half-open range [rangeStart, rangeEnd) of one segment's text, counted in user-perceived
// characters. The range is never validated: after a text edit it may reach past the end, and callers may pass
// anything; quotedText() clamps.
struct CodeAssignment
{
    QUuid id;
    QUuid segmentId;
    QUuid codeId;
    CodeAssignmentSource source = CodeAssignmentSource::manual;
    CodeAssignmentStatus status = CodeAssignmentStatus::accepted;
    // The model's stated reason; absent for the researcher's own coding.
    std::optional<QString> aiRationale;
    qint64 rangeStart = 0;
    qint64 rangeEnd = 0;
    QDateTime createdAt;
    QDateTime updatedAt;

    // The coded passage of the segment's text: the range clamped to the text, unchanged (no trimming). Counts the
    // text on every call; nothing is cached, since the text may have been edited since the last call.
    QString quotedText(const QString &text) const;
    // Whether the assignment is exactly [0, length); no clamping, so a range past the end is not whole.
    bool isWholeSegment(qint64 segmentTextLength) const;

    QJsonObject toJson() const;
    static CodeAssignment fromJson(const QJsonValue &json);

    friend bool operator==(const CodeAssignment &left, const CodeAssignment &right);
};
