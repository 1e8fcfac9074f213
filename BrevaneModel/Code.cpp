/*
 * Turns a codebook entry into a JSON object and back, and compares two entries field by field. The
 * keys are spelled out separately in both directions, so a renamed key must change in toJson() and
 * fromJson() together.
 */
#include "Code.h"

#include "JsonReader.h"
#include "StoredForm.h"
#include "TextService.h"

QJsonObject Code::toJson() const
{
    QJsonObject json {
        { QStringLiteral("id"), StoredForm::uuidText(id) },
        { QStringLiteral("projectId"), StoredForm::uuidText(projectId) },
        { QStringLiteral("name"), name },
        { QStringLiteral("colorHex"), colorHex },
        { QStringLiteral("definition"), definition },
        { QStringLiteral("createdAt"), StoredForm::dateText(createdAt) },
        { QStringLiteral("updatedAt"), StoredForm::dateText(updatedAt) },
    };
    // A top-level code gets no parentId key at all, rather than a null or empty one.
    if (parentId)
        json.insert(QStringLiteral("parentId"), StoredForm::uuidText(*parentId));
    return json;
}

Code Code::fromJson(const QJsonValue &json)
{
    const JsonReader reader(json);
    // The values are matched to the fields by position, in the order Code declares them. Name,
    // colour and definition are all strings, so swapping two would still compile.
    return Code {
        reader.uuid(QStringLiteral("id")),           reader.uuid(QStringLiteral("projectId")),
        reader.string(QStringLiteral("name")),       reader.string(QStringLiteral("colorHex")),
        reader.string(QStringLiteral("definition")), reader.optionalUuid(QStringLiteral("parentId")),
        reader.date(QStringLiteral("createdAt")),    reader.date(QStringLiteral("updatedAt")),
    };
}

bool operator==(const Code &left, const Code &right)
{
    return left.id == right.id && left.projectId == right.projectId
        && TextService::canonicallyEqual(left.name, right.name)
        && TextService::canonicallyEqual(left.colorHex, right.colorHex)
        && TextService::canonicallyEqual(left.definition, right.definition) && left.parentId == right.parentId
        && left.createdAt == right.createdAt && left.updatedAt == right.updatedAt;
}
