/*
 * Pins down the stored form of interview attributes and the equality of attributes and profiles.
 * An attribute list is encoded to exact bytes and decoded again, and input that is not a
 * well-formed list must throw ModelDataError instead of giving part of the list. Profiles go
 * through toJson and fromJson, and those round trips mean something only because equality also
 * notices order and ids.
 */
#include <BrevaneModel/InterviewProfile.h>
#include <BrevaneModel/ModelDataError.h>

#include "ModelFixtures.h"

#include <gmock/gmock.h>

using namespace ModelFixtures;

namespace {

TEST(InterviewProfileTest, AttributeListColumnFormRoundTrips)
{
    const QList<InterviewAttribute> attributes {
        InterviewAttribute { id("0f8fad5b-d9cb-469f-a165-70867728950e"), QStringLiteral("Role"),
                             QStringLiteral("Nurse \"night\"/day\nshift") },
        InterviewAttribute { id(2), QStringLiteral("Role"), QStringLiteral("\u770B\u62A4\u5E08") },
    };
    const QByteArray json = InterviewAttribute::encodeList(attributes);
    EXPECT_EQ(json,
              QByteArray(R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","key":"Role",)"
                         R"("value":"Nurse \"night\"\/day\nshift"},{"id":"00000000-0000-0000-0000-000000000002",)"
                         R"("key":"Role","value":")")
                  + QStringLiteral("\u770B\u62A4\u5E08").toUtf8() + "\"}]");
    EXPECT_EQ(InterviewAttribute::decodeList(json), attributes);
    EXPECT_EQ(InterviewAttribute::encodeList({}), QByteArray("[]"));
}

TEST(InterviewProfileTest, AttributeListFailsAsAWhole)
{
    EXPECT_THROW(InterviewAttribute::decodeList(R"([{"key":"a","value":"b"}])"), ModelDataError);
    // The first element is valid and the second has a number as its value, so a decoder that
    // skipped bad elements would return one attribute here instead of throwing.
    EXPECT_THROW(
        InterviewAttribute::decodeList(R"([{"id":"00000000-0000-0000-0000-000000000001","key":"a","value":"b"},)"
                                       R"({"id":"00000000-0000-0000-0000-000000000002","key":"a","value":3}])"),
        ModelDataError);
    EXPECT_THROW(InterviewAttribute::decodeList(""), ModelDataError);
    EXPECT_THROW(InterviewAttribute::decodeList("{}"), ModelDataError);
    // Extra keys are ignored.
    EXPECT_EQ(InterviewAttribute::decodeList(
                  R"([{"value":"b","extra":1,"key":"a","id":"00000000-0000-0000-0000-000000000001"}])"),
              (QList<InterviewAttribute> { InterviewAttribute { id(1), QStringLiteral("a"), QStringLiteral("b") } }));
}

TEST(InterviewProfileTest, EqualityIsOrderSensitive)
{
    const InterviewAttribute first { id(1), QStringLiteral("Age"), QStringLiteral("40s") };
    const InterviewAttribute second { id(2), QStringLiteral("Site"), QStringLiteral("North") };
    const InterviewProfile profile { id(9), QString(), QString(), { first, second }, at(0) };
    InterviewProfile swapped = profile;
    swapped.attributes = { second, first };
    EXPECT_NE(profile, swapped);
    // Key and value stay the same, so the id alone must make the two attributes differ.
    InterviewAttribute otherId = first;
    otherId.id = id(3);
    EXPECT_NE(first, otherId);

    const InterviewProfile empty { id(9), QString(), QString(), {}, at(0) };
    EXPECT_EQ(InterviewProfile::fromJson(empty.toJson()), empty);
    EXPECT_EQ(InterviewProfile::fromJson(profile.toJson()), profile);
}

} // namespace
