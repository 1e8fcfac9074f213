/*
 * Fixes the exact text used for stored ids, dates and numbers, and the byte output of the JSON
 * writer. The StoredForm tests go both ways, from value to text and back, and expect an empty
 * optional for text that departs from the accepted form. The JsonWriter tests cover its static
 * helpers and the streaming calls, where each key comes before its value inside an open object.
 * The last test changes the process's time zone and has to restore it.
 */
#include <BrevaneModel/JsonWriter.h>
#include <BrevaneModel/ModelDataError.h>
#include <BrevaneModel/StoredForm.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>

#include <gmock/gmock.h>

#include <limits>

#include <time.h>

namespace {

TEST(StoredFormTest, WritesUuidsAsUpperCaseCanonicalText)
{
    const QUuid id = QUuid::fromString(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
    EXPECT_EQ(StoredForm::uuidText(id), QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
    EXPECT_EQ(StoredForm::uuidFromText(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e")), id);
    // Reading accepts lower case but not other spellings of a UUID: braces, missing hyphens, a
    // non-hexadecimal G and empty text all fail.
    for (const QString &bad :
         { QStringLiteral("{0F8FAD5B-D9CB-469F-A165-70867728950E}"), QStringLiteral("0F8FAD5BD9CB469FA16570867728950E"),
           QStringLiteral("not a uuid"), QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950G"), QString() })
        EXPECT_FALSE(StoredForm::uuidFromText(bad).has_value()) << bad.toStdString();
}

TEST(StoredFormTest, WritesDatesInUtcWithMilliseconds)
{
    // The instant is 07:08 at one hour ahead of UTC, so it is written as 06:08, with 45
    // milliseconds padded to 045.
    const QDateTime instant(QDate(2024, 3, 5), QTime(7, 8, 9, 45), QTimeZone(3600));
    EXPECT_EQ(StoredForm::dateText(instant), QStringLiteral("2024-03-05 06:08:09.045"));
    // QDateTime compares points in time, so the UTC value read back equals the original despite
    // the different offset.
    EXPECT_EQ(StoredForm::dateFromText(QStringLiteral("2024-03-05 06:08:09.045")), instant);
    // These fail for the T separator, the missing milliseconds, a day that February lacks, and
    // empty text.
    for (const QString &bad : { QStringLiteral("2024-03-05T06:08:09.045"), QStringLiteral("2024-03-05 06:08:09"),
                                QStringLiteral("2024-02-30 06:08:09.045"), QString() })
        EXPECT_FALSE(StoredForm::dateFromText(bad).has_value()) << bad.toStdString();
}

TEST(StoredFormTest, CountsReferenceDateSecondsFrom2001)
{
    const QDateTime instant(QDate(2001, 1, 1), QTime(0, 0, 1, 500), QTimeZone::utc());
    EXPECT_DOUBLE_EQ(StoredForm::referenceDateSeconds(instant), 1.5);
    // From 1970 to 2001 there are 11323 days, and 11323 × 86400 = 978307200 seconds. Dates before
    // 2001 are therefore negative.
    EXPECT_DOUBLE_EQ(StoredForm::referenceDateSeconds(QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc())),
                     -978307200.0);
    EXPECT_EQ(StoredForm::fromReferenceDateSeconds(1.5), instant);
}

TEST(JsonWriterTest, EscapesStringsLikeThePlatformEncoder)
{
    struct Row
    {
        QString text;
        QByteArray expected;
    };
    const Row rows[] = {
        { QStringLiteral("a/b"), R"("a\/b")" },
        { QStringLiteral("say \"hi\"\\"), R"("say \"hi\"\\")" },
        { QStringLiteral("\n\r\t\b\f"), R"("\n\r\t\b\f")" },
        { QString(QChar(0x01)) + QChar(0x1F), R"("\u0001\u001f")" },
        { QStringLiteral("\u00E9\u2028\U0001F600"),
          QByteArray("\"") + QStringLiteral("\u00E9\u2028\U0001F600").toUtf8() + '"' },
    };
    for (const Row &row : rows)
        EXPECT_EQ(JsonWriter::escapedString(row.text), row.expected) << row.expected.toStdString();
    // Passing false leaves slashes as they are.
    EXPECT_EQ(JsonWriter::escapedString(QStringLiteral("a/b"), false), QByteArray(R"("a/b")"));
}

TEST(JsonWriterTest, SortsKeysByCodePointWhenAsked)
{
    const QJsonObject object { { QStringLiteral("b"), 1 },
                               { QStringLiteral("a"), QJsonArray { true, QJsonValue() } },
                               { QStringLiteral("\U0001F600"), 2 },
                               { QStringLiteral("\uFF21"), 3 } };
    // U+FF21 sorts before U+1F600 by code point though its UTF-16 unit is larger than a surrogate.
    EXPECT_EQ(JsonWriter::write(object, { .sortedKeys = true }),
              QByteArray("{\"a\":[true,null],\"b\":1,\"") + QStringLiteral("\uFF21").toUtf8() + "\":3,\""
                  + QStringLiteral("\U0001F600").toUtf8() + "\":2}");

    // Driven call by call, the writer keeps the order in which keys were given: z stays ahead of
    // a.
    JsonWriter inOrder;
    inOrder.beginObject();
    inOrder.key(QStringLiteral("z"));
    inOrder.value(QStringLiteral("x"));
    inOrder.key(QStringLiteral("a"));
    inOrder.value(-3);
    inOrder.key(QStringLiteral("n"));
    inOrder.value(qsizetype(7));
    inOrder.endObject();
    EXPECT_EQ(inOrder.toUtf8(), QByteArray(R"({"z":"x","a":-3,"n":7})"));
}

TEST(JsonWriterTest, WritesShortestRoundTripNumbersAndRefusesNonFinite)
{
    // The shortest text that reads back to the same double is used, so 0.1 does not expand into
    // its long binary approximation.
    EXPECT_EQ(JsonWriter::numberText(3.0), QByteArray("3"));
    EXPECT_EQ(JsonWriter::numberText(0.1), QByteArray("0.1"));
    EXPECT_EQ(JsonWriter::numberText(12.345), QByteArray("12.345"));
    EXPECT_THROW(JsonWriter::numberText(std::numeric_limits<double>::quiet_NaN()), ModelDataError);
    EXPECT_THROW(JsonWriter::numberText(std::numeric_limits<double>::infinity()), ModelDataError);
}

} // namespace

namespace {

TEST(StoredFormTest, ReadsDatesIndependentlyOfTheLocalZone)
{
    // 02:30 on a spring-forward night does not exist in many local zones; in UTC it is an ordinary instant.
    const QByteArray previous = qEnvironmentVariableIsSet("TZ") ? qgetenv("TZ") : QByteArray();
    // Berlin's clocks jump from 02:00 to 03:00 on this date, so 02:30 is missing from its local
    // time.
    qputenv("TZ", "Europe/Berlin");
    // The C library keeps its own copy of the zone settings and rereads TZ here.
    tzset();
    const auto instant = StoredForm::dateFromText(QStringLiteral("2024-03-31 02:30:00.000"));
    // A null array records that TZ was not set, so the variable is removed again instead of being
    // left empty.
    if (previous.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", previous);
    // The zone is restored before the checks, because a failing ASSERT_TRUE leaves the test at
    // once and would carry Berlin time into later tests.
    tzset();
    ASSERT_TRUE(instant.has_value());
    EXPECT_EQ(*instant, QDateTime(QDate(2024, 3, 31), QTime(2, 30), QTimeZone::utc()));
}

} // namespace
