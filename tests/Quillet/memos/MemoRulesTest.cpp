/*
 * Checks the rules that turn memo data into text on screen, with values built in memory and no
 * project or database. The text tests run tables of bodies against the expected preview or word
 * count. The rail row and case tests build records by hand and take away or vary one source at a
 * time, to show which one wins and what is used when it is blank.
 */
#include <memos/MemoCase.h>
#include <memos/MemoRailRow.h>
#include <models/MemoText.h>

#include <gmock/gmock.h>

namespace {

// Empty lines drop out and the others are joined by one space, so \r\n gives one space, not two.
// Spaces and tabs within a line stay as typed. A line of three spaces is not empty and comes back
// unchanged; the placeholder needs a body with no characters besides line breaks.
TEST(MemoTextTest, PreviewJoinsNonEmptyLinesWhateverTheLineBreak)
{
    const struct
    {
        QString body;
        QString preview;
    } cases[] = {
        { QString(), QStringLiteral("No writing yet") },
        { QStringLiteral("\n\r\n\u2029"), QStringLiteral("No writing yet") },
        { QStringLiteral("   "), QStringLiteral("   ") },
        { QStringLiteral("First line\r\nSecond"), QStringLiteral("First line Second") },
        { QStringLiteral("One\n\nTwo  words\tkept"), QStringLiteral("One Two  words\tkept") },
        { QStringLiteral("a\u2028b\u0085c\vd\fe\rf"), QStringLiteral("a b c d e f") },
    };
    // EXPECT lets the later rows run after a failure, and the streamed body tells which row it
    // was.
    for (const auto &row : cases)
        EXPECT_EQ(MemoText::bodyPreview(row.body), row.preview) << row.body.toStdString();
}

// A run of separators counts once, and those at either end add nothing. In the last row the line
// separator, the no-break space and \r\n each end a word, which makes four.
TEST(MemoTextTest, WordsAreRunsBetweenWhitespaceAndLineBreaks)
{
    const struct
    {
        QString body;
        int words;
    } cases[] = {
        { QString(), 0 },
        { QStringLiteral(" \n\t "), 0 },
        { QStringLiteral("word"), 1 },
        { QStringLiteral("  first\n\n\nsecond  "), 2 },
        { QStringLiteral("a\u2028b\u00A0c\r\nd"), 4 },
    };
    for (const auto &row : cases)
        EXPECT_EQ(MemoText::wordCount(row.body), row.words) << row.body.toStdString();
}

TEST(MemoRailRowTest, ContextIsTheQuestionElseTheFindingElseTheCasesElseThePreview)
{
    ResearchMemo memo;
    memo.body = QStringLiteral("Para one\n\nPara two");
    const Finding finding {
        QUuid::createUuid(), QStringLiteral("Trust grows"), {}, {}, Finding::Status::developing, {}, {}
    };
    const ResearchQuestion question { QUuid::createUuid(), QStringLiteral("How do nurses learn?"), {}, {}, {} };
    const QUuid caseA = QUuid::createUuid();

    // The memo starts with all its sources and loses them one by one, so each check uncovers the
    // next in rank: question, finding, then the number of cases, with its own singular.
    memo.caseIds = { caseA, QUuid::createUuid(), QUuid::createUuid() };
    EXPECT_EQ((MemoRailRow { memo, finding, question }).contextLine(), QStringLiteral("Q · How do nurses learn?"));
    EXPECT_EQ((MemoRailRow { memo, finding, std::nullopt }).contextLine(), QStringLiteral("Focus · Trust grows"));
    EXPECT_EQ((MemoRailRow { memo, std::nullopt, std::nullopt }).contextLine(), QStringLiteral("3 linked cases"));
    memo.caseIds = { caseA };
    EXPECT_EQ((MemoRailRow { memo, std::nullopt, std::nullopt }).contextLine(), QStringLiteral("1 linked case"));
    memo.caseIds.clear();
    const MemoRailRow plain { memo, std::nullopt, std::nullopt };
    EXPECT_EQ(plain.context(), MemoRailRow::Context::preview);
    EXPECT_EQ(plain.contextLine(), QStringLiteral("Para one Para two"));
    EXPECT_EQ(plain.title(), QStringLiteral("Untitled memo"));
    memo.kind = ResearchMemo::Kind::methodological;
    // Only a title without characters gets the placeholder. Two spaces are shown as they are,
    // because the row does not trim.
    memo.title = QStringLiteral("  ");
    EXPECT_EQ((MemoRailRow { memo, std::nullopt, std::nullopt }).kindLine(), QStringLiteral("METHODOLOGICAL"));
    EXPECT_EQ((MemoRailRow { memo, std::nullopt, std::nullopt }).title(), QStringLiteral("  "));
}

TEST(MemoCaseTest, CasesAreNamedByTrimmedLabelAndSortedStably)
{
    auto recording = [](const char *name) {
        Recording value;
        value.id = QUuid::createUuid();
        value.displayName = QString::fromUtf8(name);
        return value;
    };
    const Recording zed = recording("Zed interview");
    const Recording upper = recording("Interview 2");
    const Recording blank = recording("alpha talk");
    const Recording lower = recording("Interview 4");
    InterviewProfile zedProfile;
    zedProfile.recordingId = zed.id;
    zedProfile.caseLabel = QStringLiteral("  P-07  ");
    InterviewProfile blankProfile;
    blankProfile.recordingId = blank.id;
    // Trims to nothing, so the case counts as unnamed: it takes the recording's name and the "No
    // case profile yet" line although a profile exists.
    blankProfile.caseLabel = QStringLiteral("   ");
    InterviewProfile upperProfile;
    upperProfile.recordingId = upper.id;
    upperProfile.caseLabel = QStringLiteral("Nurse");
    InterviewProfile lowerProfile;
    lowerProfile.recordingId = lower.id;
    lowerProfile.caseLabel = QStringLiteral("nurse");

    // The profiles come in another order than the recordings, so a match by position would give
    // "Interview 2" the blank label.
    const QList<MemoCase> cases = MemoCase::fromRecordings({ zed, upper, blank, lower },
                                                           { zedProfile, blankProfile, upperProfile, lowerProfile });

    ASSERT_EQ(cases.size(), 4);
    // Letter case must be ignored in the sort: by character code "Nurse" and "P-07" would come
    // before "alpha talk".
    EXPECT_EQ(cases[0], (MemoCase { blank.id, QStringLiteral("alpha talk"), QStringLiteral("No case profile yet") }));
    // Names equal but for letter case keep the recordings' order.
    EXPECT_EQ(cases[1], (MemoCase { upper.id, QStringLiteral("Nurse"), QStringLiteral("Interview 2") }));
    EXPECT_EQ(cases[2], (MemoCase { lower.id, QStringLiteral("nurse"), QStringLiteral("Interview 4") }));
    // First in the input and last in the result. The label loses its outer spaces, and the
    // recording's own name moves to the second line.
    EXPECT_EQ(cases[3], (MemoCase { zed.id, QStringLiteral("P-07"), QStringLiteral("Zed interview") }));
}

} // namespace
