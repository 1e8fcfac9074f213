#pragma once

#include "RecordingStatus.h"
#include "SourceKind.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

// One imported interview. Its media lies in the package under media/<id>/.
struct Recording
{
    QUuid id;
    // Carried and stored unchanged; the project has no identifier to match it against.
    QUuid projectId;
    QString displayName;
    // Relative to the package root, with "/" as separator.
    QString originalRelpath;
    double durationSeconds = 0.0;
    SourceKind sourceKind = SourceKind::audio;
    RecordingStatus status = RecordingStatus::imported;
    std::optional<QString> language;
    std::optional<QString> model;
    QDateTime createdAt;
    QDateTime updatedAt;

    QJsonObject toJson() const;
    static Recording fromJson(const QJsonValue &json);

    friend bool operator==(const Recording &left, const Recording &right);
};
