/*
 * Checks how research memos and questions are stored and read back: the raw texts of the memo
 * kinds, the JSON object, and the separate column form of the case ids. Optionals that are not set
 * are left out of the JSON, whereas the case id list is required even when it is empty. The order
 * of case ids is part of a memo's value.
 */
#include <BrevaneModel/ModelDataError.h>
#include <BrevaneModel/ResearchMemo.h>
#include <BrevaneModel/ResearchQuestion.h>

#include "ModelFixtures.h"

#include <gmock/gmock.h>

using namespace ModelFixtures;

namespace {

ResearchMemo sampleMemo()
{
    return ResearchMemo {
        id(1), QStringLiteral("Hunch"), QString(), ResearchMemo::Kind::reflexive, std::nullopt, std::nullopt, {}, at(0),
        at(1)
    };
}

TEST(ResearchMemoTest, KindTexts)
{
    // The comparison fixes both the set and the order of the kinds, so a new kind has to be added
    // here.
    EXPECT_EQ(allCases<ResearchMemo::Kind>(),
              (QList<ResearchMemo::Kind> { ResearchMemo::Kind::analytic, ResearchMemo::Kind::reflexive,
                                           ResearchMemo::Kind::methodological }));
    EXPECT_EQ(fromRawValue<ResearchMemo::Kind>(QStringLiteral("analytic")), ResearchMemo::Kind::analytic);
    EXPECT_FALSE(fromRawValue<ResearchMemo::Kind>(QStringLiteral("Analytic")).has_value());
    EXPECT_EQ(displayName(ResearchMemo::Kind::methodological), QStringLiteral("Methodological"));
    EXPECT_EQ(guidance(ResearchMemo::Kind::reflexive),
              QStringLiteral("Record how your position, assumptions, or encounter may shape the reading."));
}

TEST(ResearchMemoTest, JsonOptionalsAndCaseOrder)
{
    const ResearchMemo memo = sampleMemo();
    const QJsonObject json = memo.toJson();
    EXPECT_FALSE(json.contains(QStringLiteral("researchQuestionId")));
    EXPECT_FALSE(json.contains(QStringLiteral("focusedFindingId")));
    EXPECT_EQ(ResearchMemo::fromJson(json), memo);
    // sampleMemo has no cases, yet the key must be present: a missing list is bad input, not a
    // memo without cases.
    QJsonObject noCases = json;
    noCases.remove(QStringLiteral("caseIds"));
    EXPECT_THROW(ResearchMemo::fromJson(noCases), ModelDataError);

    // The same two ids in reverse order make a different memo, so the list must not be sorted or
    // treated as a set.
    ResearchMemo forward = memo;
    forward.caseIds = { id(2), id(3) };
    ResearchMemo backward = memo;
    backward.caseIds = { id(3), id(2) };
    EXPECT_NE(forward, backward);
    EXPECT_EQ(ResearchMemo::fromJson(forward.toJson()), forward);

    const ResearchQuestion question { id(4), QStringLiteral("Why?"), QString(), at(0), at(0) };
    EXPECT_EQ(ResearchQuestion::fromJson(question.toJson()), question);
}

TEST(ResearchMemoTest, CaseIdsColumnForm)
{
    // id(2) appears twice on purpose: duplicates are kept on the way out and back.
    const QList<QUuid> caseIds { id("0f8fad5b-d9cb-469f-a165-70867728950e"), id(2), id(2) };
    const QByteArray json = ResearchMemo::encodeCaseIds(caseIds);
    EXPECT_EQ(json,
              QByteArray(R"(["0F8FAD5B-D9CB-469F-A165-70867728950E","00000000-0000-0000-0000-000000000002",)"
                         R"("00000000-0000-0000-0000-000000000002"])"));
    EXPECT_EQ(ResearchMemo::decodeCaseIds(json), caseIds);
    EXPECT_EQ(ResearchMemo::encodeCaseIds({}), QByteArray("[]"));
    // A plain QUuid::fromString would return a null id for this text, so the decoder has to reject
    // it explicitly.
    EXPECT_THROW(ResearchMemo::decodeCaseIds(R"(["not-a-uuid"])"), ModelDataError);
}

} // namespace
