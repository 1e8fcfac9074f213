#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

// One freely chosen field of a case profile. Keys may be empty or repeated; the list keeps its given order.
struct InterviewAttribute
{
    QUuid id;
    QString key;
    QString value;

    QJsonObject toJson() const;
    static InterviewAttribute fromJson(const QJsonValue &json);

    // The `attributesJSON` column form: a compact array of {"id","key","value"} objects in list order, the id in
    // upper-case UUID text. Reading ignores other keys and fails as a whole when any element is incomplete.
    static QByteArray encodeList(const QList<InterviewAttribute> &attributes);
    static QList<InterviewAttribute> decodeList(const QByteArray &utf8);

    friend bool operator==(const InterviewAttribute &left, const InterviewAttribute &right);
};
