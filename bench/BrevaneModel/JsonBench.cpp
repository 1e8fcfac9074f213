/*
 * Times two JSON encodings: a list of 24 timed words, and a 64-key object written with sorted
 * keys. The inputs are built before the loops, so only the encoding is measured.
 */
#include <BrevaneModel/JsonWriter.h>
#include <BrevaneModel/Word.h>

#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace {

// One transcript line's words, as the store writes them for every line of an interview.
QList<Word> lineOfWords()
{
    QList<Word> words;
    double start = 12.34;
    for (int index = 0; index < 24; ++index) {
        // Words last 0.37 s and start 0.41 s apart, which leaves 0.04 s between them.
        words.append(Word { QStringLiteral("word%1").arg(index), start, start + 0.37 });
        start += 0.41;
    }
    return words;
}

void encodeWordList(benchmark::State &state)
{
    const QList<Word> words = lineOfWords();
    for (auto _ : state)
        benchmark::DoNotOptimize(Word::encodeList(words));
}
BENCHMARK(encodeWordList)->Unit(benchmark::kMicrosecond);

void writeSortedObject(benchmark::State &state)
{
    QJsonObject object;
    // Keys are inserted from key63 down to key0.
    for (int index = 0; index < 64; ++index)
        object.insert(QStringLiteral("key%1").arg(63 - index), index);
    for (auto _ : state)
        benchmark::DoNotOptimize(JsonWriter::write(object, { .sortedKeys = true }));
}
BENCHMARK(writeSortedObject)->Unit(benchmark::kMicrosecond);

} // namespace
