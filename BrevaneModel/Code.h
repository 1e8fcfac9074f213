#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

// One codebook entry. The hierarchy is only referenced here; the store refuses edits that would make a cycle.
struct Code
{
    QUuid id;
    // Carried unchanged; nothing looks anything up by it.
    QUuid projectId;
    QString name;
    // "#rrggbb", carried exactly as given (never validated or normalised).
    QString colorHex;
    QString definition;
    // Absent for a top-level code.
    std::optional<QUuid> parentId;
    QDateTime createdAt;
    QDateTime updatedAt;

    QJsonObject toJson() const;
    static Code fromJson(const QJsonValue &json);

    friend bool operator==(const Code &left, const Code &right);
};
