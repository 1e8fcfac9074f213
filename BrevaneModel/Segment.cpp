/*
 * Converts a transcript line to and from a JSON object and compares two lines by value. Ids and
 * dates pass through StoredForm on writing, words convert themselves one by one, and JsonReader
 * fetches the fields on the way back. The keys in both directions must stay the same, or written
 * segments can no longer be read.
 */
#include "Segment.h"

#include "JsonReader.h"
#include "StoredForm.h"
#include "TextService.h"

#include <QJsonArray>

#include <algorithm>

QJsonObject Segment::toJson() const
{
    QJsonArray wordArray;
    for (const Word &word : words)
        wordArray.append(word.toJson());
    QJsonObject json {
        { QStringLiteral("id"), StoredForm::uuidText(id) },
        { QStringLiteral("recordingId"), StoredForm::uuidText(recordingId) },
        { QStringLiteral("start"), start },
        { QStringLiteral("end"), end },
        { QStringLiteral("text"), text },
        { QStringLiteral("orderIndex"), orderIndex },
        { QStringLiteral("words"), wordArray },
        { QStringLiteral("edited"), edited },
        { QStringLiteral("createdAt"), StoredForm::dateText(createdAt) },
        { QStringLiteral("updatedAt"), StoredForm::dateText(updatedAt) },
    };
    // A line without a speaker gets no key at all, rather than a null or an empty text; fromJson
    // reads the field as optional to match.
    if (speakerId)
        json.insert(QStringLiteral("speakerId"), StoredForm::uuidText(*speakerId));
    return json;
}

Segment Segment::fromJson(const QJsonValue &json)
{
    const JsonReader reader(json);
    // The values are matched to the fields by position, so they must follow the declaration order
    // in the struct. The empty braces hold the place of `words`, filled below in array order.
    Segment segment {
        reader.uuid(QStringLiteral("id")),
        reader.uuid(QStringLiteral("recordingId")),
        reader.optionalUuid(QStringLiteral("speakerId")),
        reader.number(QStringLiteral("start")),
        reader.number(QStringLiteral("end")),
        reader.string(QStringLiteral("text")),
        reader.integer(QStringLiteral("orderIndex")),
        {},
        reader.boolean(QStringLiteral("edited")),
        reader.date(QStringLiteral("createdAt")),
        reader.date(QStringLiteral("updatedAt")),
    };
    for (const QJsonValue &word : reader.array(QStringLiteral("words")))
        segment.words.append(Word::fromJson(word));
    return segment;
}

// Element by element without QList's shared-data shortcut, so a word time that is not a number stays unequal.
bool operator==(const Segment &left, const Segment &right)
{
    // The four-iterator form of std::equal also compares the lengths, so a list that is merely the
    // beginning of the other is unequal.
    return left.id == right.id && left.recordingId == right.recordingId && left.speakerId == right.speakerId
        && left.start == right.start && left.end == right.end && TextService::canonicallyEqual(left.text, right.text)
        && left.orderIndex == right.orderIndex
        && std::equal(left.words.begin(), left.words.end(), right.words.begin(), right.words.end())
        && left.edited == right.edited && left.createdAt == right.createdAt && left.updatedAt == right.updatedAt;
}
