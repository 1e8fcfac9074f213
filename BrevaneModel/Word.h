#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// One recognised word with its times in seconds on the recording's time line. It exists only inside its
// segment's word list, where its position identifies it.
struct Word
{
    QString text;
    double start = 0.0;
    double end = 0.0;

    QJsonObject toJson() const;
    static Word fromJson(const QJsonValue &json);

    // The `wordsJSON` column form: a compact array of {"end","start","text"} objects with keys sorted and slashes
    // escaped. Throws ModelDataError for a time that is not finite, since JSON cannot carry it.
    static QByteArray encodeList(const QList<Word> &words);
    // Every element needs all three keys with their types; extra keys are ignored. One bad word fails the list.
    static QList<Word> decodeList(const QByteArray &utf8);

    // Times compare numerically, so a word whose time is not a number equals nothing, not even itself.
    friend bool operator==(const Word &left, const Word &right);
};
