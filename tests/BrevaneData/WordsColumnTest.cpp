/*
 * Holds the reader and writer of WordsColumn to the behaviour of Word's own list functions by
 * giving both sides the same input. The Word side sets the expected result, except for one encoded
 * text that is spelled out in full.
 */
#include <BrevaneData/WordsColumn.h>

#include <gmock/gmock.h>

#include <optional>

namespace {

// Both readers refuse input by throwing, so a refusal becomes std::nullopt and can be compared
// like any other result. An empty list remains a value and is distinct from a refusal.
std::optional<QList<Word>> decodedOrNothing(const QByteArray &text, bool general)
{
    try {
        return general ? Word::decodeList(text) : WordsColumn::decode(text);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// The store reads its words column with a fast reader of its own; it must accept and refuse exactly what the
// general JSON reading of the model does, with the same result.
TEST(WordsColumnTest, readsExactlyWhatTheGeneralReaderReads)
{
    // Besides ordinary lists, these vary spacing, escapes, exponents, key order and unknown keys,
    // and include missing keys, wrong types and malformed numbers. A new case needs no expected
    // outcome, since the general reader supplies it.
    const QByteArray texts[] = {
        "[]",
        " [ ] ",
        R"([{"end":2,"start":1.5,"text":"and\/or"},{"end":3e0,"start":-0.25,"text":"\"q\" \\ \n"}])",
        R"([{"text":"x","start":1,"end":2}])",
        R"([{"end":2,"start":1,"text":"caf\u00e9"}])",
        R"([{"end":2,"start":1,"text":"x","confidence":0.9}])",
        "[{\"end\":2,\"start\":1,\"text\":\"\xc3\xa9\"}]",
        R"([{"end":2,"start":1}])",
        R"([{"end":"2","start":1,"text":"x"}])",
        R"([{"end":2,"start":1,"text":"x"},])",
        R"([{"end":02,"start":1,"text":"x"}])",
        R"([{"end":2,"start":+1,"text":"x"}])",
        R"([{"end":2,"start":1,"text":"x"}] trailing)",
        R"({"end":2})",
        "",
    };
    for (const QByteArray &text : texts) {
        const std::optional<QList<Word>> general = decodedOrNothing(text, true);
        const std::optional<QList<Word>> fast = decodedOrNothing(text, false);
        // Two refusals count as agreement; the kind of exception is not compared.
        EXPECT_EQ(fast.has_value(), general.has_value()) << text.constData();
        if (fast && general) {
            EXPECT_EQ(*fast, *general) << text.constData();
        }
    }
}

TEST(WordsColumnTest, writesExactlyTheModelsColumnForm)
{
    // Negative zero and very small or large numbers are where two number writers are likeliest to
    // differ.
    const QList<Word> lists[] = {
        {},
        { Word { QStringLiteral("a/b"), 0.5, 1.0 } },
        { Word { QStringLiteral("\"caf\u00e9\"\n\t\\"), -0.0, 1e-7 }, Word { QString(), 7199.999, 1e21 } },
    };
    for (const QList<Word> &words : lists)
        EXPECT_EQ(WordsColumn::encode(words), Word::encodeList(words));
    // This fixed text keeps both writers from drifting together: keys are sorted, 1.0 is written
    // as 1, and the slash is escaped.
    EXPECT_EQ(WordsColumn::encode({ Word { QStringLiteral("a/b"), 0.5, 1.0 } }),
              QByteArray(R"([{"end":1,"start":0.5,"text":"a\/b"}])"));
}

} // namespace
