/*
 * Stores a coded passage as JSON, reads it back, and relates its character range to the segment's
 * text. The range is written and read as it stands, so quotedText() and isWholeSegment() each deal
 * with a range that no longer fits the text in their own way.
 */
#include "CodeAssignment.h"

#include "JsonReader.h"
#include "StoredForm.h"
#include "TextService.h"

QString CodeAssignment::quotedText(const QString &text) const
{
    return TextService::characterSlice(text, rangeStart, rangeEnd);
}

bool CodeAssignment::isWholeSegment(qint64 segmentTextLength) const
{
    // With a range of [0, 12), a length of 12 gives true, but once the text shrinks to 10 the
    // result is false, although quotedText() would still return all of it. An empty segment with
    // the range [0, 0) counts as whole.
    return rangeStart == 0 && rangeEnd == segmentTextLength;
}

QJsonObject CodeAssignment::toJson() const
{
    QJsonObject json {
        { QStringLiteral("id"), StoredForm::uuidText(id) },
        { QStringLiteral("segmentId"), StoredForm::uuidText(segmentId) },
        { QStringLiteral("codeId"), StoredForm::uuidText(codeId) },
        { QStringLiteral("source"), rawValue(source) },
        { QStringLiteral("status"), rawValue(status) },
        { QStringLiteral("rangeStart"), rangeStart },
        { QStringLiteral("rangeEnd"), rangeEnd },
        { QStringLiteral("createdAt"), StoredForm::dateText(createdAt) },
        { QStringLiteral("updatedAt"), StoredForm::dateText(updatedAt) },
    };
    // The key is written only when there is a rationale, which keeps an absent one distinct from
    // an empty string.
    if (aiRationale)
        json.insert(QStringLiteral("aiRationale"), *aiRationale);
    return json;
}

CodeAssignment CodeAssignment::fromJson(const QJsonValue &json)
{
    const JsonReader reader(json);
    // Filled by position in declaration order. The ids share one type, as do the two range ends,
    // so the compiler would not catch a swapped pair.
    return CodeAssignment {
        reader.uuid(QStringLiteral("id")),
        reader.uuid(QStringLiteral("segmentId")),
        reader.uuid(QStringLiteral("codeId")),
        reader.enumeration<CodeAssignmentSource>(QStringLiteral("source")),
        reader.enumeration<CodeAssignmentStatus>(QStringLiteral("status")),
        reader.optionalString(QStringLiteral("aiRationale")),
        reader.integer(QStringLiteral("rangeStart")),
        reader.integer(QStringLiteral("rangeEnd")),
        reader.date(QStringLiteral("createdAt")),
        reader.date(QStringLiteral("updatedAt")),
    };
}

bool operator==(const CodeAssignment &left, const CodeAssignment &right)
{
    return left.id == right.id && left.segmentId == right.segmentId && left.codeId == right.codeId
        && left.source == right.source && left.status == right.status
        && TextService::canonicallyEqual(left.aiRationale, right.aiRationale) && left.rangeStart == right.rangeStart
        && left.rangeEnd == right.rangeEnd && left.createdAt == right.createdAt && left.updatedAt == right.updatedAt;
}
