/*
 * Converts attributes to and from JSON in two forms: toJson and fromJson work on Qt JSON values
 * that can sit inside a larger object, while encodeList and decodeList work on finished UTF-8
 * text. Both ways of reading end in fromJson, so an element meets the same checks in either form.
 */
#include "InterviewAttribute.h"

#include "JsonReader.h"
#include "JsonWriter.h"
#include "StoredForm.h"
#include "TextService.h"

QJsonObject InterviewAttribute::toJson() const
{
    return QJsonObject {
        { QStringLiteral("id"), StoredForm::uuidText(id) },
        { QStringLiteral("key"), key },
        { QStringLiteral("value"), value },
    };
}

InterviewAttribute InterviewAttribute::fromJson(const QJsonValue &json)
{
    const JsonReader reader(json);
    return InterviewAttribute { reader.uuid(QStringLiteral("id")), reader.string(QStringLiteral("key")),
                                reader.string(QStringLiteral("value")) };
}

QByteArray InterviewAttribute::encodeList(const QList<InterviewAttribute> &attributes)
{
    // The writer's default options keep members in the order given here, so reordering these calls
    // changes the stored text.
    JsonWriter writer;
    writer.beginArray();
    for (const InterviewAttribute &attribute : attributes) {
        writer.beginObject();
        writer.key(QStringLiteral("id"));
        writer.value(StoredForm::uuidText(attribute.id));
        writer.key(QStringLiteral("key"));
        writer.value(attribute.key);
        writer.key(QStringLiteral("value"));
        writer.value(attribute.value);
        writer.endObject();
    }
    writer.endArray();
    return writer.toUtf8();
}

QList<InterviewAttribute> InterviewAttribute::decodeList(const QByteArray &utf8)
{
    // Malformed text throws in parse, an object at the top level throws here. Errors inside an
    // element name only its key, such as "value", without its index.
    const QJsonArray array = JsonReader::array(JsonReader::parse(utf8), QStringLiteral("attributes"));
    QList<InterviewAttribute> attributes;
    attributes.reserve(array.size());
    for (const QJsonValue &element : array)
        attributes.append(fromJson(element));
    return attributes;
}

bool operator==(const InterviewAttribute &left, const InterviewAttribute &right)
{
    // QString's own == would tell a precomposed é from an e with a combining accent.
    return left.id == right.id && TextService::canonicallyEqual(left.key, right.key)
        && TextService::canonicallyEqual(left.value, right.value);
}
