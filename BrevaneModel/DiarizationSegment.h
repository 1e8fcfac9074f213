#pragma once

#include <QJsonObject>
#include <QString>
#include <QUuid>

// One raw turn of speech as speaker separation found it; stored with the transcript, shown nowhere.
struct DiarizationSegment
{
    QUuid id;
    QUuid recordingId;
    // The same label as the clusterLabel of the Speaker made from this cluster.
    QString clusterLabel;
    double start = 0.0;
    double end = 0.0;

    QJsonObject toJson() const;
    static DiarizationSegment fromJson(const QJsonValue &json);

    friend bool operator==(const DiarizationSegment &left, const DiarizationSegment &right);
};
