#include <BrevaneModel/CodeAssignment.h>
#include <BrevaneModel/TextService.h>

#include <QString>

#include <benchmark/benchmark.h>

namespace {

// About 2,000 user-perceived characters of transcript mixing Latin with accents (precomposed and combining),
// Cyrillic, Chinese, Arabic, Devanagari, flags and emoji sequences: the worst ordinary case for a code chip.
QString mixedSegment()
{
    const QString piece = QStringLiteral(
        "Well, I think the caf\u00E9 was where we met \u2014 cafe\u0301 noir, na\u00EFve. "
        "\u041C\u044B \u0433\u043E\u0432\u043E\u0440\u0438\u043B\u0438 \u0434\u043E\u043B\u0433\u043E. "
        "\u6211\u4EEC\u8BF4\u4E86\u5F88\u4E45\u3002 \u0645\u0631\u062D\u0628\u0627 "
        "\u0928\u092E\u0938\u094D\u0924\u0947 \U0001F1EB\U0001F1F7 \U0001F468\u200D\U0001F469\u200D\U0001F467 "
        "\U0001F44D\U0001F3FD ok!\r\n");
    QString text;
    while (TextService::characterCount(text) < 2000)
        text += piece;
    return text;
}

void characterCount(benchmark::State &state)
{
    const QString text = mixedSegment();
    for (auto _ : state)
        benchmark::DoNotOptimize(TextService::characterCount(text));
    state.counters["characters"] = double(TextService::characterCount(text));
}
BENCHMARK(characterCount)->Unit(benchmark::kMicrosecond);

void quotedText(benchmark::State &state)
{
    const QString text = mixedSegment();
    // A range in the second half, so the walk passes most of the text.
    const CodeAssignment assignment {
        QUuid(), QUuid(), QUuid(), CodeAssignmentSource::manual, CodeAssignmentStatus::accepted, std::nullopt, 1200,
        1700,    {},      {}
    };
    for (auto _ : state)
        benchmark::DoNotOptimize(assignment.quotedText(text));
}
BENCHMARK(quotedText)->Unit(benchmark::kMicrosecond);

void quotedTextAscii(benchmark::State &state)
{
    QString text;
    while (text.size() < 2000)
        text += QStringLiteral("and then we talked about the clinic and the night shifts, you know. ");
    const CodeAssignment assignment {
        QUuid(), QUuid(), QUuid(), CodeAssignmentSource::manual, CodeAssignmentStatus::accepted, std::nullopt, 1200,
        1700,    {},      {}
    };
    for (auto _ : state)
        benchmark::DoNotOptimize(assignment.quotedText(text));
}
BENCHMARK(quotedTextAscii)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
