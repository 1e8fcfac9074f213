/*
 * Converts a recording to and from a JSON object and compares two recordings field by field. Both
 * directions share the same keys and text forms, so a key changed in toJson() must change in
 * fromJson() too. Only the language and the model may be absent.
 */
#include "Recording.h"

#include "JsonReader.h"
#include "StoredForm.h"
#include "TextService.h"

QJsonObject Recording::toJson() const
{
    QJsonObject json {
        { QStringLiteral("id"), StoredForm::uuidText(id) },
        { QStringLiteral("projectId"), StoredForm::uuidText(projectId) },
        { QStringLiteral("displayName"), displayName },
        { QStringLiteral("originalRelpath"), originalRelpath },
        { QStringLiteral("durationSeconds"), durationSeconds },
        { QStringLiteral("sourceKind"), rawValue(sourceKind) },
        { QStringLiteral("status"), rawValue(status) },
        { QStringLiteral("createdAt"), StoredForm::dateText(createdAt) },
        { QStringLiteral("updatedAt"), StoredForm::dateText(updatedAt) },
    };
    // An unset value leaves its key out instead of writing null, while a set but empty string is
    // still written.
    if (language)
        json.insert(QStringLiteral("language"), *language);
    if (model)
        json.insert(QStringLiteral("model"), *model);
    return json;
}

Recording Recording::fromJson(const QJsonValue &json)
{
    const JsonReader reader(json);
    // The values fill the members in declaration order, so a new member needs its reader at the
    // same place. Neighbours of one type, such as displayName and originalRelpath, would swap
    // without a compile error.
    return Recording {
        reader.uuid(QStringLiteral("id")),
        reader.uuid(QStringLiteral("projectId")),
        reader.string(QStringLiteral("displayName")),
        reader.string(QStringLiteral("originalRelpath")),
        reader.number(QStringLiteral("durationSeconds")),
        reader.enumeration<SourceKind>(QStringLiteral("sourceKind")),
        reader.enumeration<RecordingStatus>(QStringLiteral("status")),
        reader.optionalString(QStringLiteral("language")),
        reader.optionalString(QStringLiteral("model")),
        reader.date(QStringLiteral("createdAt")),
        reader.date(QStringLiteral("updatedAt")),
    };
}

bool operator==(const Recording &left, const Recording &right)
{
    // Texts use canonical equality, the other fields plain ==. Two states of one recording with
    // the same id are unequal as soon as another field differs, updatedAt included.
    return left.id == right.id && left.projectId == right.projectId
        && TextService::canonicallyEqual(left.displayName, right.displayName)
        && TextService::canonicallyEqual(left.originalRelpath, right.originalRelpath)
        && left.durationSeconds == right.durationSeconds && left.sourceKind == right.sourceKind
        && left.status == right.status && TextService::canonicallyEqual(left.language, right.language)
        && TextService::canonicallyEqual(left.model, right.model) && left.createdAt == right.createdAt
        && left.updatedAt == right.updatedAt;
}
