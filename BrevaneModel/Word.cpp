/*
 * Converts words to and from JSON and compares them. Single words go through QJsonObject, while
 * whole lists are written by hand as bytes; both directions use the same three keys, and list
 * decoding reuses the single-word reader, so a key change has to be made in each place.
 */
#include "Word.h"

#include "JsonReader.h"
#include "JsonWriter.h"
#include "TextService.h"

QJsonObject Word::toJson() const
{
    return QJsonObject {
        { QStringLiteral("text"), text },
        { QStringLiteral("start"), start },
        { QStringLiteral("end"), end },
    };
}

Word Word::fromJson(const QJsonValue &json)
{
    const JsonReader reader(json);
    return Word { reader.string(QStringLiteral("text")), reader.number(QStringLiteral("start")),
                  reader.number(QStringLiteral("end")) };
}

QByteArray Word::encodeList(const QList<Word> &words)
{
    // Written directly rather than through a general writer: a transcript write encodes every word of the
    // interview. The keys are fixed, so their sorted order is spelled out.
    QByteArray text;
    // A guess of 56 bytes per word plus the two brackets; longer words only cause the array to
    // grow.
    text.reserve(words.size() * 56 + 2);
    text += '[';
    for (qsizetype index = 0; index < words.size(); ++index) {
        const Word &word = words.at(index);
        if (index > 0)
            text += ',';
        text += "{\"end\":";
        text += JsonWriter::numberText(word.end);
        text += ",\"start\":";
        text += JsonWriter::numberText(word.start);
        text += ",\"text\":";
        // No quotes are added around the text here, so escapedString has to supply them along with
        // the escapes.
        text += JsonWriter::escapedString(word.text);
        text += '}';
    }
    text += ']';
    return text;
}

QList<Word> Word::decodeList(const QByteArray &utf8)
{
    const QJsonArray array = JsonReader::array(JsonReader::parse(utf8), QStringLiteral("words"));
    QList<Word> words;
    words.reserve(array.size());
    // An exception from any element leaves the function before a partial list can be returned.
    for (const QJsonValue &element : array)
        words.append(fromJson(element));
    return words;
}

// Spelling differences that Unicode treats as equivalent do not make words unequal, but times must
// match exactly, without a tolerance.
bool operator==(const Word &left, const Word &right)
{
    return TextService::canonicallyEqual(left.text, right.text) && left.start == right.start && left.end == right.end;
}
