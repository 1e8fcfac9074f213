#pragma once

#include "EnumText.h"
#include "ModelDataError.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

// Strict reading of one JSON object into a value: every required key must be present with the right type, and
// the first problem throws ModelDataError so that no partly read value escapes. Optional keys read as absent when
// missing or null. Identifiers are UUID text, dates the stored form of StoredForm.
class JsonReader
{
public:
    explicit JsonReader(const QJsonValue &json, const QString &path = {});

    static QJsonValue parse(const QByteArray &utf8);
    static QJsonArray array(const QJsonValue &json, const QString &path = {});

    QString string(const QString &key) const;
    double number(const QString &key) const;
    qint64 integer(const QString &key) const;
    bool boolean(const QString &key) const;
    QUuid uuid(const QString &key) const;
    QDateTime date(const QString &key) const;
    QJsonArray array(const QString &key) const;
    QJsonObject object(const QString &key) const;

    std::optional<QString> optionalString(const QString &key) const;
    std::optional<QUuid> optionalUuid(const QString &key) const;
    std::optional<QDateTime> optionalDate(const QString &key) const;

    template<typename E> E enumeration(const QString &key) const
    {
        const QString name = string(key);
        if (const std::optional<E> value = fromRawValue<E>(name))
            return *value;
        throw ModelDataError(ModelDataError::Kind::invalidValue, where(key), QStringLiteral("unknown case ") + name);
    }

    static QUuid uuidFrom(const QJsonValue &json, const QString &path);
    static QString stringFrom(const QJsonValue &json, const QString &path);

    QString where(const QString &key) const;

private:
    QJsonValue required(const QString &key) const;
    bool isAbsent(const QString &key) const;

    QJsonObject m_object;
    QString m_path;
};
