/*
 * Turns a case profile into one JSON object and back, leaving each attribute to
 * InterviewAttribute. Errors from the reader and from the attributes pass straight through, so a
 * caller gets a whole profile or an exception.
 */
#include "InterviewProfile.h"

#include "JsonReader.h"
#include "StoredForm.h"
#include "TextService.h"

#include <QJsonArray>

QJsonObject InterviewProfile::toJson() const
{
    QJsonArray attributeArray;
    for (const InterviewAttribute &attribute : attributes)
        attributeArray.append(attribute.toJson());
    return QJsonObject {
        { QStringLiteral("recordingId"), StoredForm::uuidText(recordingId) },
        { QStringLiteral("caseLabel"), caseLabel },
        { QStringLiteral("context"), context },
        { QStringLiteral("attributes"), attributeArray },
        { QStringLiteral("updatedAt"), StoredForm::dateText(updatedAt) },
    };
}

InterviewProfile InterviewProfile::fromJson(const QJsonValue &json)
{
    const JsonReader reader(json);
    // Braced initialisers run left to right, so with several bad fields the error names the first
    // in this order. The attributes stay empty here and are read last.
    InterviewProfile profile {
        reader.uuid(QStringLiteral("recordingId")), reader.string(QStringLiteral("caseLabel")),
        reader.string(QStringLiteral("context")),   {},
        reader.date(QStringLiteral("updatedAt")),
    };
    for (const QJsonValue &attribute : reader.array(QStringLiteral("attributes")))
        profile.attributes.append(InterviewAttribute::fromJson(attribute));
    return profile;
}

bool operator==(const InterviewProfile &left, const InterviewProfile &right)
{
    // updatedAt compares as an instant: the same moment in two time zones is equal.
    return left.recordingId == right.recordingId && TextService::canonicallyEqual(left.caseLabel, right.caseLabel)
        && TextService::canonicallyEqual(left.context, right.context) && left.attributes == right.attributes
        && left.updatedAt == right.updatedAt;
}
