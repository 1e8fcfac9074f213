#pragma once

#include <BrevaneModel/Word.h>

#include <QByteArray>
#include <QList>

// The `wordsJSON` column of a segment row: the column JSON form of its word list.
class WordsColumn
{
public:
    WordsColumn() = delete;

    static QByteArray encode(const QList<Word> &words);
    static QList<Word> decode(const QByteArray &utf8);
};
