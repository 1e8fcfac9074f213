#include "Word.h"

#include "JsonReader.h"
#include "JsonWriter.h"
#include "TextService.h"

QJsonObject Word::toJson() const
{
    return QJsonObject{
        {QStringLiteral("text"), text},
        {QStringLiteral("start"), start},
        {QStringLiteral("end"), end},
    };
}

Word Word::fromJson(const QJsonValue &json)
{
    const JsonReader reader(json);
    return Word{reader.string(QStringLiteral("text")), reader.number(QStringLiteral("start")),
                reader.number(QStringLiteral("end"))};
}

QByteArray Word::encodeList(const QList<Word> &words)
{
    JsonWriter writer({.sortedKeys = true, .escapeSlashes = true});
    writer.beginArray();
    for (const Word &word : words) {
        writer.beginObject();
        writer.key(QStringLiteral("text"));
        writer.value(word.text);
        writer.key(QStringLiteral("start"));
        writer.value(word.start);
        writer.key(QStringLiteral("end"));
        writer.value(word.end);
        writer.endObject();
    }
    writer.endArray();
    return writer.toUtf8();
}

QList<Word> Word::decodeList(const QByteArray &utf8)
{
    const QJsonArray array = JsonReader::array(JsonReader::parse(utf8), QStringLiteral("words"));
    QList<Word> words;
    words.reserve(array.size());
    for (const QJsonValue &element : array)
        words.append(fromJson(element));
    return words;
}

bool operator==(const Word &left, const Word &right)
{
    return TextService::canonicallyEqual(left.text, right.text) && left.start == right.start
           && left.end == right.end;
}
