/*
 * Converts a speaker to and from a JSON object with five keys, all written each time, and compares
 * two speakers field by field. The ids are compared as UUIDs, the texts through TextService.
 */
#include "Speaker.h"

#include "JsonReader.h"
#include "StoredForm.h"
#include "TextService.h"

QJsonObject Speaker::toJson() const
{
    return QJsonObject {
        { QStringLiteral("id"), StoredForm::uuidText(id) },
        { QStringLiteral("recordingId"), StoredForm::uuidText(recordingId) },
        { QStringLiteral("clusterLabel"), clusterLabel },
        { QStringLiteral("displayName"), displayName },
        { QStringLiteral("colorHex"), colorHex },
    };
}

Speaker Speaker::fromJson(const QJsonValue &json)
{
    const JsonReader reader(json);
    // Values fill the fields by position: three neighbouring fields are strings, so swapping two
    // of them would still compile and silently exchange their contents.
    return Speaker { reader.uuid(QStringLiteral("id")), reader.uuid(QStringLiteral("recordingId")),
                     reader.string(QStringLiteral("clusterLabel")), reader.string(QStringLiteral("displayName")),
                     reader.string(QStringLiteral("colorHex")) };
}

bool operator==(const Speaker &left, const Speaker &right)
{
    return left.id == right.id && left.recordingId == right.recordingId
        && TextService::canonicallyEqual(left.clusterLabel, right.clusterLabel)
        && TextService::canonicallyEqual(left.displayName, right.displayName)
        && TextService::canonicallyEqual(left.colorHex, right.colorHex);
}
