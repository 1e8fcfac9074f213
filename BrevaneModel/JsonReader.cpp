/*
 * Reads typed values out of one JSON object and throws ModelDataError at the first one that does
 * not fit. The required getters fetch through required, which reports a missing key, and then
 * check the type; the optional ones ask isAbsent first and then call the required getter, so a
 * present but wrong value still throws. The reader keeps its own object and path and changes
 * neither, so keys can be read in any order.
 */
#include "JsonReader.h"

#include "StoredForm.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>
#include <limits>

JsonReader::JsonReader(const QJsonValue &json, const QString &path)
    : m_path(path)
{
    if (!json.isObject())
        throw ModelDataError(ModelDataError::Kind::wrongType, path, QStringLiteral("expected an object"));
    m_object = json.toObject();
}

QJsonValue JsonReader::parse(const QByteArray &utf8)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    if (error.error != QJsonParseError::NoError)
        throw ModelDataError(ModelDataError::Kind::wrongType, QString(), error.errorString());
    // A QJsonDocument has an array or an object at its top level, so whatever is not an array is
    // returned as an object.
    if (document.isArray())
        return document.array();
    return document.object();
}

QJsonArray JsonReader::array(const QJsonValue &json, const QString &path)
{
    if (!json.isArray())
        throw ModelDataError(ModelDataError::Kind::wrongType, path, QStringLiteral("expected an array"));
    return json.toArray();
}

QString JsonReader::where(const QString &key) const
{
    // With the path "profile" the key "id" gives "profile.id"; with no path it stays "id".
    return m_path.isEmpty() ? key : m_path + u'.' + key;
}

QJsonValue JsonReader::required(const QString &key) const
{
    // A key whose value is null counts as present here. The getter's type check then rejects it as
    // wrongType, not as missingKey.
    const auto it = m_object.constFind(key);
    if (it == m_object.constEnd())
        throw ModelDataError(ModelDataError::Kind::missingKey, where(key));
    return it.value();
}

bool JsonReader::isAbsent(const QString &key) const
{
    const auto it = m_object.constFind(key);
    return it == m_object.constEnd() || it.value().isNull();
}

QString JsonReader::string(const QString &key) const
{
    return stringFrom(required(key), where(key));
}

double JsonReader::number(const QString &key) const
{
    const QJsonValue json = required(key);
    if (!json.isDouble())
        throw ModelDataError(ModelDataError::Kind::wrongType, where(key), QStringLiteral("expected a number"));
    return json.toDouble();
}

qint64 JsonReader::integer(const QString &key) const
{
    const QJsonValue json = required(key);
    if (!json.isDouble())
        throw ModelDataError(ModelDataError::Kind::wrongType, where(key), QStringLiteral("expected an integer"));
    const double number = json.toDouble();
    // The smallest qint64 doubles as the mark for a number with no integer form. Returning this
    // result instead of the double keeps every digit of a large integer such as 9007199254740993.
    const qint64 integer = json.toInteger(std::numeric_limits<qint64>::min());
    // 2.5 fails the first test. 1e300 passes it but yields the mark, which differs from the
    // number, so it throws; a real -9223372036854775808 equals the mark and is accepted.
    if (std::trunc(number) != number || (integer == std::numeric_limits<qint64>::min() && number != double(integer)))
        throw ModelDataError(ModelDataError::Kind::wrongType, where(key), QStringLiteral("expected an integer"));
    return integer;
}

bool JsonReader::boolean(const QString &key) const
{
    const QJsonValue json = required(key);
    if (!json.isBool())
        throw ModelDataError(ModelDataError::Kind::wrongType, where(key), QStringLiteral("expected true or false"));
    return json.toBool();
}

QUuid JsonReader::uuid(const QString &key) const
{
    return uuidFrom(required(key), where(key));
}

QDateTime JsonReader::date(const QString &key) const
{
    const QString text = string(key);
    // A value that is not a string has already thrown wrongType in string(); text that is no date
    // ends in invalidValue below.
    if (const auto instant = StoredForm::dateFromText(text))
        return *instant;
    throw ModelDataError(ModelDataError::Kind::invalidValue, where(key), QStringLiteral("expected a date"));
}

QJsonArray JsonReader::array(const QString &key) const
{
    return array(required(key), where(key));
}

QJsonObject JsonReader::object(const QString &key) const
{
    const QJsonValue json = required(key);
    if (!json.isObject())
        throw ModelDataError(ModelDataError::Kind::wrongType, where(key), QStringLiteral("expected an object"));
    return json.toObject();
}

std::optional<QString> JsonReader::optionalString(const QString &key) const
{
    // Only a missing key or null gives nullopt; an empty string is returned as an empty string.
    if (isAbsent(key))
        return std::nullopt;
    return string(key);
}

std::optional<QUuid> JsonReader::optionalUuid(const QString &key) const
{
    if (isAbsent(key))
        return std::nullopt;
    return uuid(key);
}

std::optional<QDateTime> JsonReader::optionalDate(const QString &key) const
{
    if (isAbsent(key))
        return std::nullopt;
    return date(key);
}

QUuid JsonReader::uuidFrom(const QJsonValue &json, const QString &path)
{
    // Takes a full path instead of a key, so it also serves values that are not members of a
    // reader's object, such as array elements.
    const QString text = stringFrom(json, path);
    if (const auto id = StoredForm::uuidFromText(text))
        return *id;
    throw ModelDataError(ModelDataError::Kind::invalidValue, path, QStringLiteral("expected a UUID"));
}

QString JsonReader::stringFrom(const QJsonValue &json, const QString &path)
{
    if (!json.isString())
        throw ModelDataError(ModelDataError::Kind::wrongType, path, QStringLiteral("expected a string"));
    return json.toString();
}
