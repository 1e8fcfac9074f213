#pragma once

#include "InterviewAttribute.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

// The case profile of one recording, identified by that recording: a recording has at most one.
struct InterviewProfile
{
    QUuid recordingId;
    // The name comparisons and syntheses show for the case; may be empty.
    QString caseLabel;
    QString context;
    // In the order the researcher arranged them; order matters for equality.
    QList<InterviewAttribute> attributes;
    QDateTime updatedAt;

    QJsonObject toJson() const;
    static InterviewProfile fromJson(const QJsonValue &json);

    friend bool operator==(const InterviewProfile &left, const InterviewProfile &right);
};
