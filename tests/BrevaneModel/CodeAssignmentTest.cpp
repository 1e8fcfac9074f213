/*
 * Checks how a code assignment maps its range onto the text of a segment, and how it and a code
 * are stored as JSON. Ranges count user-perceived characters, not UTF-16 units, and exclude the
 * end position. quotedText() clamps a range to the text, while isWholeSegment() takes the numbers
 * literally. Reading JSON is strict: names must match exactly and positions must be whole numbers.
 */
#include <BrevaneModel/Code.h>
#include <BrevaneModel/CodeAssignment.h>
#include <BrevaneModel/ModelDataError.h>

#include "ModelFixtures.h"

#include <gmock/gmock.h>

using namespace ModelFixtures;

namespace {

// Ids and times are fixed, so two calls with the same range give equal objects and a test can vary
// one field alone.
CodeAssignment assignment(qint64 start, qint64 end)
{
    return CodeAssignment {
        id(1), id(2), id(3), CodeAssignmentSource::manual, CodeAssignmentStatus::accepted, std::nullopt, start,
        end,   at(0), at(0)
    };
}

TEST(CodeAssignmentTest, QuotedTextClampsTheRange)
{
    struct Row
    {
        qint64 start;
        qint64 end;
        const char *expected;
    };
    const QString text = QStringLiteral("Hello world");
    // The text has 11 characters. The range 6 to 100 is cut to 6 to 11 and -3 to 4 becomes 0 to 4,
    // while ranges that are reversed, empty or wholly outside give an empty string.
    const Row rows[] = {
        { 0, 5, "Hello" }, { 6, 11, "world" }, { 6, 100, "world" }, { -3, 4, "Hell" },
        { 12, 20, "" },    { 4, 2, "" },       { 3, 3, "" },        { -5, -1, "" },
    };
    for (const Row &row : rows)
        EXPECT_EQ(assignment(row.start, row.end).quotedText(text), QLatin1String(row.expected))
            << row.start << ".." << row.end;
    EXPECT_EQ(assignment(0, 5).quotedText(QString()), QString());
}

TEST(CodeAssignmentTest, QuotedTextCountsUserPerceivedCharacters)
{
    // The letter e and its combining accent count as one character, so the text has 9 characters
    // in 10 UTF-16 units, and "noir" is 5 to 9 rather than 6 to 10.
    const QString text = QStringLiteral("Cafe\u0301 noir");
    EXPECT_EQ(assignment(0, 4).quotedText(text), QStringLiteral("Cafe\u0301"));
    EXPECT_EQ(assignment(0, 4).quotedText(text).size(), 5);
    EXPECT_EQ(assignment(5, 9).quotedText(text), QStringLiteral("noir"));
    // Three emoji held together by zero-width joiners take 8 UTF-16 units but form one character,
    // so the range 1 to 2 covers all of it.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    EXPECT_EQ(assignment(1, 2).quotedText(QStringLiteral("a") + family + QStringLiteral(" b")), family);
    // Spaces and line breaks inside the range are kept.
    EXPECT_EQ(assignment(1, 4).quotedText(QStringLiteral("a \n b")), QStringLiteral(" \n "));
}

TEST(CodeAssignmentTest, WholeSegmentTestDoesNotClamp)
{
    EXPECT_TRUE(assignment(0, 11).isWholeSegment(11));
    // quotedText() would cut this end back to 11, but here a range running past the segment does
    // not count as whole.
    EXPECT_FALSE(assignment(0, 12).isWholeSegment(11));
    EXPECT_FALSE(assignment(1, 11).isWholeSegment(11));
    EXPECT_FALSE(assignment(0, 10).isWholeSegment(11));
    EXPECT_FALSE(assignment(-1, 11).isWholeSegment(11));
    // An empty segment is wholly covered by the empty range at its start.
    EXPECT_TRUE(assignment(0, 0).isWholeSegment(0));
}

TEST(CodeAssignmentTest, EnumerationsReadOnlyTheirStoredNames)
{
    EXPECT_EQ(fromRawValue<CodeAssignmentSource>(QStringLiteral("aiSuggested")), CodeAssignmentSource::aiSuggested);
    EXPECT_EQ(fromRawValue<CodeAssignmentStatus>(QStringLiteral("pending")), CodeAssignmentStatus::pending);
    // Near misses in case or spelling and the empty string are refused, not mapped to a default.
    for (const QString &other : { QStringLiteral("AiSuggested"), QStringLiteral("ai_suggested"),
                                  QStringLiteral("aisuggested"), QStringLiteral("Pending"), QString() }) {
        EXPECT_FALSE(fromRawValue<CodeAssignmentSource>(other).has_value()) << other.toStdString();
        EXPECT_FALSE(fromRawValue<CodeAssignmentStatus>(other).has_value()) << other.toStdString();
    }
}

TEST(CodeAssignmentTest, JsonHandlesOptionalsAndRefusesUnknownNames)
{
    const Code code { id(1), id(2), QStringLiteral("Trust"), QStringLiteral("#7a93c4"), QString(), std::nullopt,
                      at(0), at(1) };
    QJsonObject codeJson = code.toJson();
    // A missing parent is written by leaving the key out. An explicit null, set below, has to read
    // back the same way.
    EXPECT_FALSE(codeJson.contains(QStringLiteral("parentId")));
    EXPECT_EQ(Code::fromJson(codeJson), code);
    codeJson.insert(QStringLiteral("parentId"), QJsonValue::Null);
    EXPECT_EQ(Code::fromJson(codeJson).parentId, std::nullopt);

    CodeAssignment suggested = assignment(2, 7);
    suggested.source = CodeAssignmentSource::aiSuggested;
    suggested.aiRationale = QStringLiteral("Mentions trust.");
    EXPECT_EQ(CodeAssignment::fromJson(suggested.toJson()), suggested);
    EXPECT_EQ(CodeAssignment::fromJson(assignment(0, 1).toJson()).aiRationale, std::nullopt);

    QJsonObject capitalised = suggested.toJson();
    capitalised.insert(QStringLiteral("status"), QStringLiteral("Accepted"));
    EXPECT_THROW(CodeAssignment::fromJson(capitalised), ModelDataError);
    QJsonObject fractional = suggested.toJson();
    // A fractional position is refused, not rounded.
    fractional.insert(QStringLiteral("rangeEnd"), 2.5);
    EXPECT_THROW(CodeAssignment::fromJson(fractional), ModelDataError);
}

TEST(CodeAssignmentTest, AssignmentsDifferingOnlyInUpdatedAtAreUnequal)
{
    // Equality includes the time of the last change, so an object that was only touched again
    // compares as different.
    CodeAssignment later = assignment(0, 1);
    later.updatedAt = at(1);
    EXPECT_NE(assignment(0, 1), later);
}

} // namespace
