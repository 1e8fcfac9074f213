#pragma once

#include "Word.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// One transcript line. Coded ranges count the user-perceived characters of `text`.
struct Segment
{
    QUuid id;
    QUuid recordingId;
    std::optional<QUuid> speakerId;
    double start = 0.0;
    double end = 0.0;
    QString text;
    // The transcript reads in ascending orderIndex.
    qint64 orderIndex = 0;
    QList<Word> words;
    bool edited = false;
    QDateTime createdAt;
    QDateTime updatedAt;

    QJsonObject toJson() const;
    static Segment fromJson(const QJsonValue &json);

    friend bool operator==(const Segment &left, const Segment &right);
};
