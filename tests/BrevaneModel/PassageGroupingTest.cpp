#include <BrevaneModel/PassageGrouping.h>

#include "ModelFixtures.h"

#include <gmock/gmock.h>

using namespace ModelFixtures;

namespace {

using Groups = QList<QList<qsizetype>>;
using Item = PassageGrouping::Item;

const QUuid codeA = id(1), codeB = id(2), recording1 = id(11), recording2 = id(12);

Item whole(qint64 line, QUuid code = codeA, QUuid recording = recording1)
{
    return Item { code, recording, line, true };
}

Item partial(qint64 line, QUuid code = codeA, QUuid recording = recording1)
{
    return Item { code, recording, line, false };
}

TEST(PassageGroupingTest, JoinsConsecutiveWholeLines)
{
    EXPECT_EQ(PassageGrouping::group({ whole(3), whole(4), whole(5) }), (Groups { { 0, 1, 2 } }));
    EXPECT_EQ(PassageGrouping::group({ whole(3), whole(4), whole(6) }), (Groups { { 0, 1 }, { 2 } }));
    // Two whole-line excerpts of one code on one line, then the next line.
    EXPECT_EQ(PassageGrouping::group({ whole(4), whole(4), whole(5) }), (Groups { { 0, 1, 2 } }));
    EXPECT_TRUE(PassageGrouping::group({}).isEmpty());
}

TEST(PassageGroupingTest, PartialExcerptsStandAloneAndDoNotBridge)
{
    EXPECT_EQ(PassageGrouping::group({ whole(3), partial(4), whole(5) }), (Groups { { 0 }, { 1 }, { 2 } }));
    EXPECT_EQ(PassageGrouping::group({ whole(3), partial(4), whole(4) }), (Groups { { 0, 2 }, { 1 } }));
}

TEST(PassageGroupingTest, CodesAndRecordingsKeepSeparatePassages)
{
    // Interleaved in line order, each code's passage continues on its own.
    EXPECT_EQ(PassageGrouping::group({ whole(1, codeA), whole(1, codeB), whole(2, codeA), whole(2, codeB) }),
              (Groups { { 0, 2 }, { 1, 3 } }));
    // Recordings in order of first appearance: every group of recording 2 before those of recording 1.
    EXPECT_EQ(PassageGrouping::group(
                  { whole(9, codeA, recording2), whole(1, codeA, recording1), whole(10, codeA, recording2) }),
              (Groups { { 0, 2 }, { 1 } }));
    // Input out of line order comes back in line order.
    EXPECT_EQ(PassageGrouping::group({ whole(5), whole(3), whole(4) }), (Groups { { 1, 2, 0 } }));
}

TEST(PassageGroupingTest, JoinedTextOfOneSpeakerIsOneParagraph)
{
    EXPECT_EQ(PassageGrouping::joinedText({ { QStringLiteral("Ana"), QStringLiteral(" Hello \n") },
                                            { QStringLiteral("Ana"), QStringLiteral("\tthere. ") },
                                            { QStringLiteral("Ana"), QStringLiteral("  ") } }),
              QStringLiteral("Hello there."));
    EXPECT_EQ(PassageGrouping::joinedText({ { QString(), QStringLiteral("a") }, { QString(), QStringLiteral("b") } }),
              QStringLiteral("a b"));
    EXPECT_EQ(PassageGrouping::joinedText({}), QString());
}

TEST(PassageGroupingTest, JoinedTextOfSeveralSpeakersLabelsTurns)
{
    const QString a = QStringLiteral("A"), b = QStringLiteral("B");
    EXPECT_EQ(PassageGrouping::joinedText({ { a, QStringLiteral("Hello") },
                                            { a, QStringLiteral("there.") },
                                            { b, QStringLiteral("Yes") },
                                            { a, QString() } }),
              QStringLiteral("A: Hello there.\nB: Yes"));
    // B's blank part is dropped before merging, so A's parts become neighbours; B still makes two speakers.
    EXPECT_EQ(PassageGrouping::joinedText(
                  { { a, QStringLiteral("one") }, { b, QStringLiteral("   ") }, { a, QStringLiteral("two") } }),
              QStringLiteral("A: one two"));
    EXPECT_EQ(PassageGrouping::joinedText({ { a, QStringLiteral("x") }, { QString(), QStringLiteral("y") } }),
              QStringLiteral("A: x\ny"));
}

} // namespace
