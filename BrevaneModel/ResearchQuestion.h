#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

// One question the study asks; findings and memos may point to it.
struct ResearchQuestion
{
    QUuid id;
    QString question;
    QString focus;
    QDateTime createdAt;
    QDateTime updatedAt;

    QJsonObject toJson() const;
    static ResearchQuestion fromJson(const QJsonValue &json);

    friend bool operator==(const ResearchQuestion &left, const ResearchQuestion &right);
};
