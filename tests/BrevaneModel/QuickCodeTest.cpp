/*
 * Checks how codes are ordered, numbered, searched and coloured for quick coding. Keyboard order
 * is the base: the digits and the list for a blank query follow it, while a typed query ranks its
 * matches by where the text occurs and may add a create row at the end. Items are either an
 * existing Code or a Create request, and rowNames flattens them to strings so that a whole palette
 * can be compared at once.
 */
#include <BrevaneModel/QuickCode.h>

#include "ModelFixtures.h"

#include <QLocale>

#include <gmock/gmock.h>

using namespace ModelFixtures;

namespace {

// Both instants get createdSeconds, so one argument sets the age of a code. With the default of 0,
// codes tie on age.
Code code(int number, const QString &name, qint64 createdSeconds = 0)
{
    return Code { id(number),         id(100),           name, QStringLiteral("#7a93c4"), QString(), std::nullopt,
                  at(createdSeconds), at(createdSeconds) };
}

// Names of the code rows and "+name" for the create row, to compare whole palettes at a glance.
QStringList rowNames(const QList<QuickCode::Item> &items)
{
    QStringList names;
    for (const QuickCode::Item &item : items) {
        if (const auto *existing = std::get_if<Code>(&item))
            names.append(existing->name);
        else
            names.append(u'+' + std::get<QuickCode::Create>(item).name);
    }
    return names;
}

// Runs each test under a fixed US English default locale, so results that depend on the default
// locale do not vary with the machine.
class QuickCodeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A default-constructed QLocale is a copy of the current default. It is kept because
        // setDefault acts on the whole process and would otherwise reach tests that run later.
        m_previous = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

TEST_F(QuickCodeTest, KeyboardOrderIsAgeThenNameThenId)
{
    // zebra is oldest (0) and comes first despite its name; Cherry is newest (2) and comes last.
    // The three made at 1 go by name without regard to case, and apple and APPLE tie there, so id
    // 2 precedes id 3.
    const QList<Code> codes { code(5, QStringLiteral("Banana"), 1), code(4, QStringLiteral("zebra"), 0),
                              code(3, QStringLiteral("apple"), 1), code(2, QStringLiteral("APPLE"), 1),
                              code(1, QStringLiteral("Cherry"), 2) };
    // The last digit of the id text is the number given to code(), as long as that number is below
    // 10.
    QStringList ids;
    for (const Code &ordered : QuickCode::keyboardOrder(codes))
        ids.append(ordered.name + u'#'
                   + QString::number(ordered.id.toString(QUuid::WithoutBraces).back().digitValue()));
    EXPECT_EQ(ids,
              (QStringList { QStringLiteral("zebra#4"), QStringLiteral("APPLE#2"), QStringLiteral("apple#3"),
                             QStringLiteral("Banana#5"), QStringLiteral("Cherry#1") }));
}

TEST_F(QuickCodeTest, DigitsCoverTheFirstNine)
{
    QList<Code> codes;
    // Age rises with the number, so list index and keyboard order agree: index 8 gets digit 9, and
    // index 9 is the tenth code and gets none.
    for (int number = 1; number <= 12; ++number)
        codes.append(code(number, QStringLiteral("c%1").arg(number), number));
    EXPECT_EQ(QuickCode::digit(codes[0], codes), 1);
    EXPECT_EQ(QuickCode::digit(codes[8], codes), 9);
    for (int index : { 9, 10, 11 })
        EXPECT_EQ(QuickCode::digit(codes[index], codes), std::nullopt);
    // A code that is not in the list has no digit either.
    EXPECT_EQ(QuickCode::digit(code(99, QStringLiteral("x")), codes), std::nullopt);
}

TEST_F(QuickCodeTest, PaletteRanksPrefixThenWordThenInnerMatches)
{
    // "anx" starts the name Anxiety, starts a later word in Social anxiety and sits inside
    // Manxome. Ages run the opposite way, so sorting by age alone would put Manxome first. Stress
    // does not match and is left out.
    const QList<Code> codes { code(1, QStringLiteral("Manxome"), 0), code(2, QStringLiteral("Social anxiety"), 1),
                              code(3, QStringLiteral("Anxiety"), 2), code(4, QStringLiteral("Stress"), 3) };
    EXPECT_EQ(rowNames(QuickCode::items(QStringLiteral("anx"), codes)),
              (QStringList { QStringLiteral("Anxiety"), QStringLiteral("Social anxiety"), QStringLiteral("Manxome"),
                             QStringLiteral("+anx") }));

    const QList<Code> care { code(1, QStringLiteral("self-care"), 0), code(2, QStringLiteral("careful"), 1) };
    EXPECT_EQ(rowNames(QuickCode::items(QStringLiteral("care"), care)),
              (QStringList { QStringLiteral("careful"), QStringLiteral("self-care"), QStringLiteral("+care") }));
    // A needle with a space cannot begin a word: "f care" is an inner match of "self care", not a word match.
    const QList<Code> spaced { code(1, QStringLiteral("xx"), 0), code(2, QStringLiteral("self care plan"), 1),
                               code(3, QStringLiteral("care plan"), 2) };
    EXPECT_EQ(
        rowNames(QuickCode::items(QStringLiteral("care pl"), spaced)),
        (QStringList { QStringLiteral("care plan"), QStringLiteral("self care plan"), QStringLiteral("+care pl") }));
}

TEST_F(QuickCodeTest, CreateRowFollowsTheFoldedExactMatch)
{
    // Matching ignores case and accents, so "cafe" equals Café exactly and no create row is
    // offered that would make a near duplicate.
    const QList<Code> codes { code(1, QStringLiteral("Caf\u00E9"), 0), code(2, QStringLiteral("stress "), 1) };
    EXPECT_EQ(rowNames(QuickCode::items(QStringLiteral("cafe"), codes)), QStringList { QStringLiteral("Caf\u00E9") });
    EXPECT_EQ(rowNames(QuickCode::items(QStringLiteral("CAF\u00C9"), codes)),
              QStringList { QStringLiteral("Caf\u00E9") });
    // Names are not trimmed, so "stress " is no exact match of "stress".
    EXPECT_EQ(rowNames(QuickCode::items(QStringLiteral("stress"), codes)),
              (QStringList { QStringLiteral("stress "), QStringLiteral("+stress") }));
    // The query is trimmed, its capitals are kept for the new name, and an empty code list still
    // offers the create row.
    EXPECT_EQ(rowNames(QuickCode::items(QStringLiteral("  Stress "), {})), QStringList { QStringLiteral("+Stress") });
}

TEST_F(QuickCodeTest, BlankQueryListsEveryCodeWithoutCreate)
{
    // "a" comes first because it is older (0 against 1), not because of its name.
    const QList<Code> codes { code(1, QStringLiteral("b"), 1), code(2, QStringLiteral("a"), 0) };
    for (const QString &query : { QString(), QStringLiteral("  \n\t ") })
        EXPECT_EQ(rowNames(QuickCode::items(query, codes)), (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
    EXPECT_TRUE(QuickCode::items(QString(), {}).isEmpty());
}

TEST_F(QuickCodeTest, NewCodeColourCyclesThroughThePalette)
{
    EXPECT_EQ(QuickCode::newCodeColorHex(0), QStringLiteral("#7a93c4"));
    // Count 10 gives the colour of count 0 again, so the palette repeats after ten, and 13 takes
    // the same entry as 3.
    EXPECT_EQ(QuickCode::newCodeColorHex(10), QStringLiteral("#7a93c4"));
    EXPECT_EQ(QuickCode::newCodeColorHex(13), QStringLiteral("#b08fc7"));
    EXPECT_EQ(QuickCode::newCodeColorHex(9), QStringLiteral("#8c97a8"));
}

} // namespace
