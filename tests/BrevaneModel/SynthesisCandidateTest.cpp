/*
 * Covers how a proposed synthesis result is stored: the raw names of its enums, the column text of
 * its evidence links, and its full JSON form. The tests start from one pending sample, encode it
 * and decode it again, and vary single parts to show what is refused or compared as different.
 * Link order is part of the value, so it has to survive storage.
 */
#include <BrevaneModel/ModelDataError.h>
#include <BrevaneModel/SynthesisCandidate.h>

#include "ModelFixtures.h"

#include <gmock/gmock.h>

using namespace ModelFixtures;

namespace {

using Link = SynthesisCandidate::EvidenceLink;
using Role = SynthesisCandidate::EvidenceRole;

// An undecided candidate: its accepted finding and its decision time are both empty. Its two links
// use one role each, so both role names pass through the encoders.
SynthesisCandidate sampleCandidate()
{
    return SynthesisCandidate { id(1),
                                id(2),
                                QStringLiteral("Claim"),
                                QStringLiteral("Only two cases."),
                                { Link { id(10), Role::supports }, Link { id(11), Role::complicates } },
                                QStringLiteral("qwen2.5:3b"),
                                QStringLiteral("ab12"),
                                QStringLiteral("{\"findings\":[]}"),
                                SynthesisCandidate::Status::pending,
                                QString(),
                                std::nullopt,
                                at(0),
                                std::nullopt };
}

TEST(SynthesisCandidateTest, StatusAndRoleNames)
{
    EXPECT_EQ(fromRawValue<SynthesisCandidate::Status>(QStringLiteral("accepted")),
              SynthesisCandidate::Status::accepted);
    // Raw names are matched with case, so a capital letter gives no value.
    EXPECT_FALSE(fromRawValue<SynthesisCandidate::Status>(QStringLiteral("Accepted")).has_value());
    // Finding evidence also has a context role, but a candidate's links allow only the two roles
    // listed below.
    EXPECT_FALSE(fromRawValue<Role>(QStringLiteral("context")).has_value());
    EXPECT_EQ(allCases<Role>(), (QList<Role> { Role::supports, Role::complicates }));
}

TEST(SynthesisCandidateTest, EvidenceLinksColumnForm)
{
    const QList<Link> links = sampleCandidate().evidenceLinks;
    const QByteArray json = SynthesisCandidate::encodeEvidenceLinks(links);
    // Keys are sorted within each object, while the array keeps the order of the links.
    EXPECT_EQ(json,
              QByteArray(R"([{"assignmentId":"00000000-0000-0000-0000-000000000010","role":"supports"},)"
                         R"({"assignmentId":"00000000-0000-0000-0000-000000000011","role":"complicates"}])"));
    EXPECT_EQ(SynthesisCandidate::decodeEvidenceLinks(json), links);
    EXPECT_EQ(SynthesisCandidate::encodeEvidenceLinks({}), QByteArray("[]"));
    // One bad link makes decoding throw instead of being skipped: an unknown role, a missing role,
    // or an id that is not a full UUID.
    for (const char *bad : { R"([{"assignmentId":"00000000-0000-0000-0000-000000000010","role":"context"}])",
                             R"([{"assignmentId":"00000000-0000-0000-0000-000000000010"}])",
                             R"([{"assignmentId":"10","role":"supports"}])" })
        EXPECT_THROW(SynthesisCandidate::decodeEvidenceLinks(bad), ModelDataError) << bad;
}

TEST(SynthesisCandidateTest, JsonAndEquality)
{
    const SynthesisCandidate candidate = sampleCandidate();
    const QJsonObject json = candidate.toJson();
    // Empty optionals are left out of the object rather than written as null, and reading takes a
    // missing key as empty.
    EXPECT_FALSE(json.contains(QStringLiteral("acceptedFindingId")));
    EXPECT_FALSE(json.contains(QStringLiteral("decidedAt")));
    EXPECT_EQ(SynthesisCandidate::fromJson(json), candidate);

    SynthesisCandidate accepted = candidate;
    // Filling both optionals shows that they are written and read back once they have values.
    accepted.status = SynthesisCandidate::Status::accepted;
    accepted.acceptedFindingId = id(5);
    accepted.decidedAt = at(9, 1);
    EXPECT_EQ(SynthesisCandidate::fromJson(accepted.toJson()), accepted);

    SynthesisCandidate reordered = candidate;
    // Swapping the links keeps the same members but must still make the candidates unequal.
    std::swap(reordered.evidenceLinks[0], reordered.evidenceLinks[1]);
    EXPECT_NE(candidate, reordered);
}

} // namespace
