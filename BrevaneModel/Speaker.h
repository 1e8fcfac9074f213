#pragma once

#include <QJsonObject>
#include <QString>
#include <QUuid>

// One distinct voice of one recording.
struct Speaker
{
    QUuid id;
    QUuid recordingId;
    // The diarization cluster this speaker stands for; compared as exact text.
    QString clusterLabel;
    QString displayName;
    // "#rrggbb".
    QString colorHex;

    QJsonObject toJson() const;
    static Speaker fromJson(const QJsonValue &json);

    friend bool operator==(const Speaker &left, const Speaker &right);
};
