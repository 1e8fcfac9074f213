/*
 * Checks the text forms of dates and identifiers both ways: what is written must equal the shared
 * stored form, and reading it back must give the same value. Text that strays from the form gives
 * an empty optional and is not repaired.
 */
#include <BrevaneData/ColumnText.h>

#include <BrevaneModel/StoredForm.h>

#include <gmock/gmock.h>

namespace {

// The store writes these forms on its hot paths without Qt's formatters; they must be exactly the shared ones.
TEST(ColumnTextTest, datesAreWrittenAndReadExactlyAsTheSharedStoredForm)
{
    // The 1969 instant lies 999 ms before the epoch, so splitting it into days and milliseconds
    // has to round down, not towards zero. The last one is two hours ahead of UTC and must be
    // converted before writing, since the text has no room for an offset.
    const QDateTime instants[] = {
        QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999), Qt::UTC),
        QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 1), Qt::UTC),
        QDateTime(QDate(1600, 3, 1), QTime(0, 0), Qt::UTC),
        QDateTime(QDate(9999, 12, 31), QTime(12, 0, 0, 5), Qt::UTC),
        QDateTime(QDate(2024, 5, 1), QTime(11, 30, 0, 250), Qt::OffsetFromUTC, 7200),
    };
    for (const QDateTime &instant : instants) {
        const std::optional<QByteArray> text = ColumnText::date(instant);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(QString::fromLatin1(*text), StoredForm::dateText(instant));
        EXPECT_EQ(ColumnText::date(std::string_view(text->constData(), size_t(text->size()))), instant);
    }
    EXPECT_FALSE(ColumnText::date(QDateTime()).has_value());
}

TEST(ColumnTextTest, onlyTheExactDateFormReads)
{
    // 2023 has no 29 February, and hour 24 is refused rather than rolled into the next day.
    for (const char *text : { "2024-05-01 09:30:00", "2024-05-01T09:30:00.000", "2024-13-01 09:30:00.000",
                              "2023-02-29 09:30:00.000", "2024-05-01 24:00:00.000", "2024-05-01 09:30:0x.000", "" }) {
        EXPECT_FALSE(ColumnText::date(std::string_view(text)).has_value()) << text;
    }
}

TEST(ColumnTextTest, identifiersAreUpperCaseAndReadInEitherCase)
{
    const QUuid id = QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
    EXPECT_EQ(QString::fromLatin1(ColumnText::uuid(id)), StoredForm::uuidText(id));
    EXPECT_EQ(ColumnText::uuid(std::string_view("0f8fad5b-d9cb-469f-a165-70867728950e")), id);
    EXPECT_EQ(ColumnText::uuid(std::string_view("0F8FAD5B-D9CB-469F-A165-70867728950E")), id);
    // The braced form is what QUuid::toString gives by default, yet it is refused here.
    for (const char *text : { "{0F8FAD5B-D9CB-469F-A165-70867728950E}", "0F8FAD5BD9CB469FA16570867728950E",
                              "0F8FAD5B-D9CB-469F-A165-70867728950G", "0F8FAD5B_D9CB-469F-A165-70867728950E" }) {
        EXPECT_FALSE(ColumnText::uuid(std::string_view(text)).has_value()) << text;
    }
}

} // namespace
