/*
 * Converts one speech turn to and from JSON and compares two turns. No key is optional here:
 * toJson() writes all five, and fromJson() reads the same five in the order the struct declares
 * its fields.
 */
#include "DiarizationSegment.h"

#include "JsonReader.h"
#include "StoredForm.h"
#include "TextService.h"

QJsonObject DiarizationSegment::toJson() const
{
    return QJsonObject {
        { QStringLiteral("id"), StoredForm::uuidText(id) },
        { QStringLiteral("recordingId"), StoredForm::uuidText(recordingId) },
        { QStringLiteral("clusterLabel"), clusterLabel },
        { QStringLiteral("start"), start },
        { QStringLiteral("end"), end },
    };
}

DiarizationSegment DiarizationSegment::fromJson(const QJsonValue &json)
{
    const JsonReader reader(json);
    return DiarizationSegment { reader.uuid(QStringLiteral("id")), reader.uuid(QStringLiteral("recordingId")),
                                reader.string(QStringLiteral("clusterLabel")), reader.number(QStringLiteral("start")),
                                reader.number(QStringLiteral("end")) };
}

bool operator==(const DiarizationSegment &left, const DiarizationSegment &right)
{
    // The times are compared as exact doubles with no tolerance, so a turn shifted by even a tiny
    // rounding difference is unequal.
    return left.id == right.id && left.recordingId == right.recordingId
        && TextService::canonicallyEqual(left.clusterLabel, right.clusterLabel) && left.start == right.start
        && left.end == right.end;
}
