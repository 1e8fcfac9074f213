#include <BrevaneModel/GraphemeText.h>

#include <gmock/gmock.h>

namespace {

// Each text with the UTF-16 position at which every character starts, the end of the text included.
struct MappingRow
{
    const char *name;
    QString text;
    QList<qsizetype> starts;
};

class GraphemeMappingTest : public testing::TestWithParam<MappingRow>
{
};

TEST_P(GraphemeMappingTest, MapsCharactersToUtf16AndBack)
{
    const MappingRow &row = GetParam();
    const GraphemeText text(row.text);
    ASSERT_EQ(text.length(), row.starts.size() - 1);
    for (qsizetype character = 0; character < row.starts.size(); ++character)
        EXPECT_EQ(text.utf16Position(character), row.starts[character]) << "character " << character;

    // Every UTF-16 position inside a character belongs to it; a cursor between a letter and its mark, or between
    // the halves of a surrogate pair, rests on the character's boundaries.
    for (qsizetype character = 0; character + 1 < row.starts.size(); ++character) {
        for (qsizetype position = row.starts[character]; position < row.starts[character + 1]; ++position) {
            EXPECT_EQ(text.characterAt(position), character) << "position " << position;
            const qsizetype after = position == row.starts[character] ? character : character + 1;
            EXPECT_EQ(text.characterBoundaryAfter(position), after) << "position " << position;
        }
        EXPECT_EQ(text.character(character).toString(),
                  row.text.mid(row.starts[character], row.starts[character + 1] - row.starts[character]));
    }
    EXPECT_EQ(text.characterAt(row.text.size()), text.length());
    EXPECT_EQ(text.characterAt(-3), 0);
    EXPECT_EQ(text.utf16Position(text.length() + 5), row.text.size());

    // Slices of the whole and of the one-pass service agree.
    for (qsizetype start = 0; start <= text.length(); ++start) {
        for (qsizetype end = start; end <= text.length(); ++end) {
            const QString expected = row.text.mid(row.starts[start], row.starts[end] - row.starts[start]);
            EXPECT_EQ(text.slice(start, end), expected);
            EXPECT_EQ(GraphemeText::slice(row.text, start, end), expected);
        }
    }
    EXPECT_EQ(GraphemeText::count(row.text), text.length());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, GraphemeMappingTest,
    testing::Values(
        MappingRow { "ascii", QStringLiteral("Yes."), { 0, 1, 2, 3, 4 } },
        MappingRow { "combiningMarks", QStringLiteral("Cafe\u0301 o\u0308\u0304k"), { 0, 1, 2, 3, 5, 6, 9, 10 } },
        MappingRow { "zwjFamily", QStringLiteral("a\U0001F468\u200D\U0001F469\u200D\U0001F467b"), { 0, 1, 9, 10 } },
        MappingRow { "flags", QStringLiteral("\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA"), { 0, 4, 8 } },
        MappingRow { "crlf", QStringLiteral("a\r\nb\rc"), { 0, 1, 3, 4, 5, 6 } },
        // Devanagari: a vowel sign joins the consonant before it, and a consonant, virama and consonant make one
        // conjunct ("ste" in "namaste").
        MappingRow {
            "devanagari", QStringLiteral("\u0915\u093F \u0928\u092E\u0938\u094D\u0924\u0947"), { 0, 2, 3, 4, 5, 9 } },
        MappingRow { "emojiModifier", QStringLiteral("\U0001F44D\U0001F3FD!"), { 0, 4, 5 } },
        MappingRow { "empty", QString(), { 0 } }),
    [](const testing::TestParamInfo<MappingRow> &row) { return std::string(row.param.name); });

TEST(GraphemeTextTest, CutsPromptTextsOnCharacterBoundaries)
{
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    EXPECT_EQ(GraphemeText::positionAfter(QStringLiteral("ab") + family + QStringLiteral("c"), 3), 10);
    EXPECT_EQ(GraphemeText::positionAfter(QStringLiteral("ab") + family, 3), -1); // no more than three characters
    EXPECT_EQ(GraphemeText::positionAfter(QStringLiteral("abc"), 1), 1);
    EXPECT_TRUE(GraphemeText::isBoundary(QStringLiteral("\"x\""), 1));
    EXPECT_FALSE(GraphemeText::isBoundary(QStringLiteral("\"\u0301x\""), 1)); // a mark on the quotation mark
}

TEST(GraphemeTextTest, FindsTheQuotationNearestItsFormerPlace)
{
    const QString text = QStringLiteral("we wait, we wait again, we wait");
    const auto found = GraphemeText::closestRange(QStringLiteral("we wait"), text, 13);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, std::make_pair(qsizetype(9), qsizetype(16)));
    // Decomposed and precomposed accents match each other.
    EXPECT_TRUE(GraphemeText::closestRange(QStringLiteral("caf\u00E9"), QStringLiteral("un cafe\u0301"), 0));
    EXPECT_FALSE(GraphemeText::closestRange(QString(), text, 0));
}

} // namespace
