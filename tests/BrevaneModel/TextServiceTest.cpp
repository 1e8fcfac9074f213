/*
 * Defines what text operations mean for the rest of the model: lengths and slices count what a
 * reader sees as one character, not UTF-16 units, and comparison comes in canonical, folded, code
 * point and locale-aware forms. Most tests need no setup, but the localized comparisons read the
 * default QLocale. Those tests therefore set it and put it back, through a fixture or by hand.
 */
#include <BrevaneModel/TextService.h>

#include <QLocale>

#include <gmock/gmock.h>

namespace {

const QString cafeDecomposed = QStringLiteral("Cafe\u0301 noir"); // e + combining acute
const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // man ZWJ woman ZWJ girl
const QString flag = QStringLiteral("\U0001F1EB\U0001F1F7"); // two regional indicators

TEST(TextServiceTest, CountsUserPerceivedCharacters)
{
    struct Row
    {
        QString text;
        qsizetype count;
    };
    // The decomposed text has ten code points but nine characters, since the accent joins its e.
    // Four regional indicators pair up into two flags, and a carriage return with its line feed
    // counts as one.
    const Row rows[] = {
        { QString(), 0 },
        { QStringLiteral("Hello world"), 11 },
        { cafeDecomposed, 9 },
        { family, 1 },
        { flag + flag, 2 },
        { QStringLiteral("a\r\nb"), 3 },
        { QStringLiteral("\u1100\u1161\u11A8!"), 2 }, // conjoining Hangul jamo
        { QStringLiteral("\U0001F44D\U0001F3FD!"), 2 }, // emoji with skin tone modifier
    };
    for (const Row &row : rows)
        EXPECT_EQ(TextService::characterCount(row.text), row.count) << row.text.toStdString();
}

TEST(TextServiceTest, SlicesByCharactersAndClamps)
{
    EXPECT_EQ(TextService::characterSlice(cafeDecomposed, 0, 4), QStringLiteral("Cafe\u0301"));
    // Bounds are character positions with the end left out: 3 to 6 takes the accented e, the space
    // and the n. A slice must not split a letter from its accent.
    EXPECT_EQ(TextService::characterSlice(cafeDecomposed, 3, 6), QStringLiteral("e\u0301 n"));
    EXPECT_EQ(TextService::characterSlice(QStringLiteral("x") + family + QStringLiteral("y"), 1, 2), family);
    EXPECT_EQ(TextService::characterSlice(QStringLiteral("a\r\nb"), 1, 2), QStringLiteral("\r\n"));
    // Bounds outside the text are clamped: an end of 100 becomes 9 and a start of -3 becomes 0. A
    // start past the end or a reversed range gives empty text.
    EXPECT_EQ(TextService::characterSlice(cafeDecomposed, 5, 100), QStringLiteral("noir"));
    EXPECT_EQ(TextService::characterSlice(cafeDecomposed, -3, 2), QStringLiteral("Ca"));
    EXPECT_EQ(TextService::characterSlice(cafeDecomposed, 20, 30), QString());
    EXPECT_EQ(TextService::characterSlice(cafeDecomposed, 4, 2), QString());
}

TEST(TextServiceTest, EqualityFollowsCanonicalEquivalence)
{
    EXPECT_TRUE(TextService::canonicallyEqual(QStringLiteral("Caf\u00E9"), QStringLiteral("Cafe\u0301")));
    EXPECT_FALSE(TextService::canonicallyEqual(QStringLiteral("Cafe"), QStringLiteral("Caf\u00E9")));
    // Compatibility forms are not canonical: the ligature stays different from its letters.
    EXPECT_FALSE(TextService::canonicallyEqual(QStringLiteral("\uFB01"), QStringLiteral("fi")));
    // Two absent values are equal, but an absent value differs from a present, empty string.
    EXPECT_TRUE(TextService::canonicallyEqual(std::optional<QString>(), std::optional<QString>()));
    EXPECT_FALSE(TextService::canonicallyEqual(std::optional<QString>(), std::optional<QString>(QString())));
}

TEST(TextServiceTest, TrimsTheUnicodeWhitespaceAndNewlineSet)
{
    const QString edges = QStringLiteral("\t\n\v\f\r \u0085\u00A0\u2028\u2029\u3000\u2003");
    // Only the ends are trimmed; the line break between a and b stays.
    EXPECT_EQ(TextService::trimmed(edges + QStringLiteral("a \n b") + edges), QStringLiteral("a \n b"));
    // Zero-width space and the byte-order mark are format characters, not white space.
    EXPECT_EQ(TextService::trimmed(QStringLiteral("\u200Bx\uFEFF")), QStringLiteral("\u200Bx\uFEFF"));
    EXPECT_TRUE(TextService::isBlank(QStringLiteral(" \t\n")));
}

TEST(TextServiceTest, FoldsCaseAndDiacriticsWithoutLocale)
{
    EXPECT_EQ(TextService::folded(QStringLiteral("CAF\u00C9")), QStringLiteral("cafe"));
    EXPECT_EQ(TextService::folded(QStringLiteral("Cafe\u0301")), QStringLiteral("cafe"));
    // Folding can change the length: the sharp s becomes two letters.
    EXPECT_EQ(TextService::folded(QStringLiteral("Stra\u00DFe")), QStringLiteral("strasse"));
    // Unicode's default lower case of U+0130 is i plus a combining dot, so the dot has to be
    // dropped as well to reach a plain i.
    EXPECT_EQ(TextService::folded(QStringLiteral("\u0130stanbul")), QStringLiteral("istanbul"));
}

TEST(TextServiceTest, CodePointCompareOrdersAstralAfterPrivateUse)
{
    // In UTF-16 the emoji begins with the surrogate 0xD83D, which is below 0xFF21 and 0xE000.
    // Comparing units would reverse both of these results.
    EXPECT_LT(TextService::codePointCompare(QStringLiteral("\uFF21"), QStringLiteral("\U0001F600")), 0);
    EXPECT_GT(TextService::codePointCompare(QStringLiteral("\U0001F600"), QStringLiteral("\uE000")), 0);
    EXPECT_LT(TextService::codePointCompare(QStringLiteral("ab"), QStringLiteral("abc")), 0);
    EXPECT_LT(TextService::codePointCompare(QStringLiteral("A"), QStringLiteral("a")), 0);
    EXPECT_EQ(TextService::codePointCompare(QStringLiteral("\U0001F600x"), QStringLiteral("\U0001F600x")), 0);
}

// Sets US English as the process-wide default for each test and restores the earlier default
// afterwards, since the localized comparisons depend on it.
class TextServiceLocaleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

TEST_F(TextServiceLocaleTest, CaseInsensitiveCompareKeepsAccents)
{
    // By code alone B (0x42) comes before a (0x61), so this order needs case to be ignored.
    EXPECT_LT(TextService::localizedCaseInsensitiveCompare(QStringLiteral("apple"), QStringLiteral("Banana")), 0);
    EXPECT_EQ(TextService::localizedCaseInsensitiveCompare(QStringLiteral("Apple"), QStringLiteral("aPPLE")), 0);
    EXPECT_NE(
        TextService::localizedCaseInsensitiveCompare(QStringLiteral("resume"), QStringLiteral("r\u00E9sum\u00E9")), 0);
}

TEST_F(TextServiceLocaleTest, StandardCompareOrdersNumbersByValue)
{
    EXPECT_LT(TextService::localizedStandardCompare(QStringLiteral("Case 2"), QStringLiteral("case 10")), 0);
    // Digits are read as whole numbers: 10 is greater than 9, although the character 1 sorts
    // before 9.
    EXPECT_GT(TextService::localizedStandardCompare(QStringLiteral("Case 10"), QStringLiteral("Case 9")), 0);
    // Different texts never tie, so sorting by it is a total order.
    EXPECT_NE(TextService::localizedStandardCompare(QStringLiteral("case 1"), QStringLiteral("Case 1")), 0);
    EXPECT_EQ(TextService::localizedStandardCompare(QStringLiteral("Case 1"), QStringLiteral("Case 1")), 0);
}

} // namespace

namespace {

// The C locale has no language rules to collate by, so numeric and case-insensitive ordering must
// hold there without them.
TEST(TextServiceCLocaleTest, StandardCompareStaysNumericInTheCLocale)
{
    // Takes a copy of the current default before it is replaced.
    const QLocale previous;
    QLocale::setDefault(QLocale::c());
    const int order = TextService::localizedStandardCompare(QStringLiteral("Case 2"), QStringLiteral("case 10"));
    const int caseless
        = TextService::localizedCaseInsensitiveCompare(QStringLiteral("apple"), QStringLiteral("Banana"));
    // Both results are already stored, so the default locale is back in place before anything is
    // checked.
    QLocale::setDefault(previous);
    EXPECT_LT(order, 0);
    EXPECT_LT(caseless, 0);
}

} // namespace
