#include "WordsColumn.h"

QByteArray WordsColumn::encode(const QList<Word> &words)
{
    return Word::encodeList(words);
}

QList<Word> WordsColumn::decode(const QByteArray &utf8)
{
    return Word::decodeList(utf8);
}
