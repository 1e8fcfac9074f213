/*
 * Pins down the texts and JSON form of findings and their evidence links. Each status and role has
 * a stored name used in JSON and a separate display name for people, and only the stored one can
 * be read back. The JSON tests show which fields may be absent and which must be there.
 */
#include <BrevaneModel/Finding.h>
#include <BrevaneModel/FindingEvidence.h>
#include <BrevaneModel/ModelDataError.h>

#include "ModelFixtures.h"

#include <gmock/gmock.h>

using namespace ModelFixtures;

namespace {

TEST(FindingTest, StatusAndRoleTextsAndOrder)
{
    // The lists are compared in order, so rearranging the cases fails here even if none is added
    // or removed.
    EXPECT_EQ(allCases<Finding::Status>(),
              (QList<Finding::Status> { Finding::Status::developing, Finding::Status::supported,
                                        Finding::Status::needsMoreEvidence }));
    EXPECT_EQ(allCases<FindingEvidence::Role>(),
              (QList<FindingEvidence::Role> { FindingEvidence::Role::supports, FindingEvidence::Role::complicates,
                                              FindingEvidence::Role::context }));
    EXPECT_EQ(rawValue(Finding::Status::needsMoreEvidence), QStringLiteral("needsMoreEvidence"));
    // The display name is not derived from the stored one: "needsMoreEvidence" is shown as "Needs
    // evidence", without the "More".
    EXPECT_EQ(displayName(Finding::Status::needsMoreEvidence), QStringLiteral("Needs evidence"));
    EXPECT_EQ(rawValue(FindingEvidence::Role::context), QStringLiteral("context"));
    EXPECT_EQ(displayName(FindingEvidence::Role::context), QStringLiteral("Adds context"));
    EXPECT_EQ(guidance(FindingEvidence::Role::complicates),
              QStringLiteral("This excerpt qualifies, challenges, or runs against the claim."));
}

TEST(FindingTest, DisplayNamesAreNotStoredNames)
{
    EXPECT_FALSE(fromRawValue<Finding::Status>(QStringLiteral("Needs evidence")).has_value());
    EXPECT_FALSE(fromRawValue<FindingEvidence::Role>(QStringLiteral("Adds context")).has_value());
    // Differs from the stored "supports" only in its capital letter, which is enough to be
    // refused.
    EXPECT_FALSE(fromRawValue<FindingEvidence::Role>(QStringLiteral("Supports")).has_value());
    EXPECT_EQ(fromRawValue<FindingEvidence::Role>(QStringLiteral("supports")), FindingEvidence::Role::supports);
}

TEST(FindingTest, JsonOptionalQuestionAndRequiredNote)
{
    const Finding finding { id(1),        QStringLiteral("Trust"),    QStringLiteral("People stay for trust."),
                            std::nullopt, Finding::Status::supported, at(0),
                            at(5) };
    // A finding without a research question leaves the key out, and reading it back gives an empty
    // optional again.
    EXPECT_FALSE(finding.toJson().contains(QStringLiteral("researchQuestionId")));
    EXPECT_EQ(Finding::fromJson(finding.toJson()), finding);

    // The empty note is still written, so the round trip works. Once the key is removed below,
    // reading throws, because an empty note and an absent one are not the same.
    const FindingEvidence link { id(2), id(1), id(3), FindingEvidence::Role::context, QString(), at(1) };
    EXPECT_EQ(FindingEvidence::fromJson(link.toJson()), link);
    QJsonObject noNote = link.toJson();
    noNote.remove(QStringLiteral("note"));
    EXPECT_THROW(FindingEvidence::fromJson(noNote), ModelDataError);
    QJsonObject displayRole = link.toJson();
    // The role must hold the stored name "context", so the display text makes reading throw.
    displayRole.insert(QStringLiteral("role"), QStringLiteral("Adds context"));
    EXPECT_THROW(FindingEvidence::fromJson(displayRole), ModelDataError);

    FindingEvidence noted = link;
    noted.note = QStringLiteral("telling");
    EXPECT_NE(link, noted);
}

} // namespace
