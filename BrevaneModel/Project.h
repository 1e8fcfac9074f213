#pragma once

#include "StudyFrame.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

// The header of the one study a project holds. It has no identifier: the store keeps exactly one project row.
struct Project
{
    QString title;
    QString notes;
    // Free settings; the study frame lives under its three "studyFrame." keys, other keys are carried unchanged.
    QMap<QString, QString> settings;

    // The frame as stored (missing keys read as empty; values are not trimmed again).
    StudyFrame studyFrame() const;
    // Stores each field trimmed, and removes the key of a field that is blank, so a cleared field disappears.
    void setStudyFrame(const StudyFrame &frame);

    QJsonObject toJson() const;
    static Project fromJson(const QJsonValue &json);

    // The `settings` column form: compact JSON, keys sorted, slashes escaped.
    static QByteArray encodeSettings(const QMap<QString, QString> &settings);
    static QMap<QString, QString> decodeSettings(const QByteArray &utf8);

    friend bool operator==(const Project &left, const Project &right);
};
