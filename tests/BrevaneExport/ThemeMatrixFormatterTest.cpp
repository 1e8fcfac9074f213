/*
 * Checks the matrices that count accepted code assignments per recording or per speaker, both as a
 * grid and as CSV. Assignments reach a column through their segment, codes are ordered as a tree
 * with subtotals, and a total row and column close the table. The shared fixture passes codes and
 * recordings out of order on purpose, so the expected lines also prove the sorting. Later tests
 * feed counts already summed by place and require the same grids from them.
 */
#include "ExportFixtures.h"
#include "QtPrinters.h"

#include <BrevaneExport/ThemeMatrixFormatter.h>

#include <gmock/gmock.h>

namespace {

using namespace ExportFixtures;

// Splits into rows after checking that nothing ends with a line break. The check is non-fatal,
// since a fatal gtest assertion cannot be used in a function that returns a value.
QStringList csvLines(const QString &csv)
{
    EXPECT_FALSE(csv.endsWith(QStringLiteral("\r\n")));
    return csv.split(QStringLiteral("\r\n"));
}

// Barriers (Cost, Time), Trust; recordings "Interview B" and "interview a" passed in that order.
class ThemeMatrixFormatterTest : public testing::Test
{
protected:
    // Members are initialised in declaration order, so a parent code must stand before the
    // children that take its id, and likewise recordings before speakers, speakers before segments
    // and segments before assignments.
    Code barriers = code(QStringLiteral("Barriers"));
    Code cost = code(QStringLiteral("Cost"), barriers.id);
    Code time = code(QStringLiteral("Time"), barriers.id);
    Code trust = code(QStringLiteral("Trust"));
    // Children come before their parent here, so the output order has to come from the parent ids
    // and names, not from the list.
    QList<Code> codes = { trust, time, barriers, cost };

    Recording interviewB = recording(QStringLiteral("Interview B"));
    Recording interviewA = recording(QStringLiteral("interview a"));
    Speaker ana = speaker(interviewA.id, QStringLiteral("Ana"));
    Speaker ben = speaker(interviewB.id, QStringLiteral("Ben"));
    Segment inA = segment(interviewA.id, ana.id, 10, QStringLiteral("in a"));
    Segment inB = segment(interviewB.id, ben.id, 20, QStringLiteral("in b"));
    QList<Segment> segments = { inA, inB };
    // By recording, accepted coding gives Barriers 1 and 0, Cost 2 and 1, Trust 0 and 3 for
    // "interview a" and "Interview B". The pending and the rejected assignment would turn Trust's
    // 0 into 1 or 2 if status were ignored.
    QList<CodeAssignment> assignments = {
        assignment(inA, barriers),
        assignment(inA, cost),
        assignment(inA, cost),
        assignment(inB, cost),
        assignment(inB, trust),
        assignment(inB, trust),
        assignment(inB, trust),
        assignment(inA, trust, CodeAssignmentStatus::pending),
        assignment(inA, trust, CodeAssignmentStatus::rejected),
    };
};

TEST_F(ThemeMatrixFormatterTest, CodesByRecordingHaveSubtotalsRowTotalsAndCodeRowColumnTotals)
{
    const QString csv
        = ThemeMatrixFormatter::codeByRecordingCSV(codes, assignments, segments, { interviewB, interviewA });
    // A subtotal includes the parent's own coding: for "interview a" it is 1 + 2 + 0 = 3. The
    // total row adds code rows only, so that column is 1 + 2 + 0 + 0 = 3; adding the subtotal as
    // well would give 6.
    EXPECT_EQ(csvLines(csv),
              QStringList({
                  "Code,interview a,Interview B,Total", "Barriers,1,0,1", "  Cost,2,1,3", "  Time,0,0,0",
                  "Subtotal: Barriers,3,1,4", "Trust,0,3,3",
                  "Total,3,4,7", // the grand total counts each assignment once
              }));

    const ThemeMatrixFormatter::Grid grid
        = ThemeMatrixFormatter::codeByRecordingGrid(codes, assignments, segments, { interviewB, interviewA });
    // Four code rows and one subtotal. The header and the total row are not among the grid's
    // lines, so index 3 is the Barriers subtotal and index 1 is Cost.
    ASSERT_EQ(grid.lines.size(), 5);
    EXPECT_EQ(grid.lines[3].kind, ThemeMatrixFormatter::MatrixLine::Kind::subtotalRow);
    EXPECT_EQ(grid.lines[1].kind, ThemeMatrixFormatter::MatrixLine::Kind::codeRow);
}

TEST_F(ThemeMatrixFormatterTest, ThreeLevelsCloseInnerSubtotalsFirst)
{
    // A chain of three codes and one root without children, passed with the deepest code first.
    // Counts roll up level by level: C has 2, B closes at 1 + 2 = 3 and A at 1 + 3 = 4. A subtotal
    // is indented like the code it closes, and codes without children (C and D) get none.
    const Code a = code(QStringLiteral("A"));
    const Code b = code(QStringLiteral("B"), a.id);
    const Code c = code(QStringLiteral("C"), b.id);
    const Code lone = code(QStringLiteral("D"));
    const QList<CodeAssignment> coded
        = { assignment(inA, a), assignment(inA, b), assignment(inA, c), assignment(inA, c) };
    const QString csv = ThemeMatrixFormatter::codeByRecordingCSV({ c, lone, b, a }, coded, segments, { interviewA });
    EXPECT_EQ(csvLines(csv),
              QStringList({
                  "Code,interview a,Total",
                  "A,1,1",
                  "  B,1,1",
                  "    C,2,2",
                  "  Subtotal: B,3,3",
                  "Subtotal: A,4,4",
                  "D,0,0",
                  "Total,4,4",
              }));
}

TEST_F(ThemeMatrixFormatterTest, CodesBySpeakerAddANoSpeakerColumnOnlyWhenSomethingLandsThere)
{
    // Only Trust is passed, so the coding with Barriers and Cost drops out. Ana keeps a column of
    // zeros because she was passed, while her pending and rejected assignments stay uncounted.
    EXPECT_EQ(csvLines(ThemeMatrixFormatter::codeBySpeakerCSV({ trust }, assignments, segments, { ben, ana })),
              QStringList({ "Code,Ana,Ben,Total", "Trust,0,3,3", "Total,0,3,3" }));

    // Two ways to land in the extra column: a segment with no speaker at all, and one whose
    // speaker is not in the list passed. Together they make the 2 beside Ana's 1.
    const Speaker elsewhere = speaker(interviewA.id, QStringLiteral("Not passed"));
    const Segment noSpeaker = segment(interviewA.id, std::nullopt, 30, QStringLiteral("nobody"));
    const Segment unknownSpeaker = segment(interviewA.id, elsewhere.id, 40, QStringLiteral("unknown"));
    const QList<CodeAssignment> coded
        = { assignment(inA, trust), assignment(noSpeaker, trust), assignment(unknownSpeaker, trust) };
    const QList<Segment> allSegments = { inA, noSpeaker, unknownSpeaker };
    EXPECT_EQ(csvLines(ThemeMatrixFormatter::codeBySpeakerCSV({ trust }, coded, allSegments, { ana })),
              QStringList({ "Code,Ana,(No speaker),Total", "Trust,1,2,3", "Total,1,2,3" }));
    // With no speakers passed, Ana's assignment moves to the extra column too, so nothing is lost
    // and the total stays 3.
    EXPECT_EQ(csvLines(ThemeMatrixFormatter::codeBySpeakerCSV({ trust }, coded, allSegments, {})),
              QStringList({ "Code,(No speaker),Total", "Trust,3,3", "Total,3,3" }));
    // The segment without a speaker is still passed here, but nothing is coded on it. The column
    // depends on counted assignments, not on segments.
    EXPECT_EQ(csvLines(ThemeMatrixFormatter::codeBySpeakerCSV({ trust }, {}, allSegments, {})),
              QStringList({ "Code,Total", "Trust,0", "Total,0" }));
}

TEST_F(ThemeMatrixFormatterTest, EmptyInputsGiveHeaderAndTotalLines)
{
    // Without codes the recordings keep their columns, and the total row shows zeros although the
    // assignments are still passed.
    EXPECT_EQ(csvLines(ThemeMatrixFormatter::codeByRecordingCSV({}, assignments, segments, { interviewA, interviewB })),
              QStringList({ "Code,interview a,Interview B,Total", "Total,0,0,0" }));
    // Without recordings no coding has a place to count, so the row total is 0 even though Trust
    // has three accepted assignments. Recordings have no catch-all column as speakers do.
    EXPECT_EQ(csvLines(ThemeMatrixFormatter::codeByRecordingCSV({ trust }, assignments, segments, {})),
              QStringList({ "Code,Total", "Trust,0", "Total,0" }));
}

TEST_F(ThemeMatrixFormatterTest, HeadersAndLabelsGoThroughTheFieldRuleAndSortStably)
{
    // As a child of Trust the label is indented, and the two spaces end up inside the quotes: the
    // label is built first and escaped as a whole afterwards.
    const Code quoted = code(QStringLiteral("Say \"no\", firmly"), trust.id);
    // Sorting ignores case, so "beta" and "Beta" compare equal and keep the order passed. The two
    // recordings named "Alpha" remain two columns.
    const QList<Recording> recordings
        = { recording(QStringLiteral("beta")), recording(QStringLiteral("Smith, J.")),
            recording(QStringLiteral("Alpha")), recording(QStringLiteral("Beta")), recording(QStringLiteral("Alpha")) };
    const ThemeMatrixFormatter::Grid grid
        = ThemeMatrixFormatter::codeByRecordingGrid({ trust, quoted }, {}, segments, recordings);
    // The grid holds raw names. Quotes around "Smith, J." appear only once the CSV is written.
    EXPECT_EQ(grid.columnHeaders, QStringList({ "Alpha", "Alpha", "beta", "Beta", "Smith, J." }));
    const QStringList lines
        = csvLines(ThemeMatrixFormatter::codeByRecordingCSV({ trust, quoted }, {}, segments, recordings));
    EXPECT_EQ(lines[0], QStringLiteral("Code,Alpha,Alpha,beta,Beta,\"Smith, J.\",Total"));
    // Six zeros stand for five recordings and the row total.
    EXPECT_EQ(lines[2], QStringLiteral("\"  Say \"\"no\"\", firmly\",0,0,0,0,0,0"));
}

TEST_F(ThemeMatrixFormatterTest, SkipsWhatDoesNotMatchWithoutNotice)
{
    // Each of the last three assignments breaks at a different step: its segment was not passed,
    // its segment's recording was not passed, or its code was not passed. None of them adds a row,
    // a column or a count, so only the first two remain.
    const Segment missing = segment(interviewA.id, ana.id, 1, QStringLiteral("not passed"));
    const Recording outside = recording(QStringLiteral("Outside"));
    const Segment inOutside = segment(outside.id, std::nullopt, 1, QStringLiteral("outside"));
    const QList<CodeAssignment> coded = {
        assignment(inA, trust),
        assignment(inA, trust), // two on one segment count twice
        assignment(missing, trust),
        assignment(inOutside, trust),
        assignment(inA, code(QStringLiteral("Not in the codebook"))),
    };
    EXPECT_EQ(csvLines(ThemeMatrixFormatter::codeByRecordingCSV({ trust }, coded, { inA, inOutside }, { interviewA })),
              QStringList({ "Code,interview a,Total", "Trust,2,2", "Total,2,2" }));
}

TEST_F(ThemeMatrixFormatterTest, CodingCountedWhereItLiesGivesTheSameGrids)
{
    using Placed = ThemeMatrixFormatter::PlacedCount;
    const Segment noSpeaker = segment(interviewB.id, std::nullopt, 30, QStringLiteral("nobody"));
    // Keeps the pending and rejected assignments in this list. The summed counts leave them out,
    // so the grids match only if the assignment route filters by status.
    QList<CodeAssignment> coded = assignments;
    coded << assignment(noSpeaker, trust) << assignment(noSpeaker, trust);
    const QList<Segment> lines = { inA, inB, noSpeaker };
    // The accepted coding above, summed by place; a code outside the codebook and an empty cell count nothing.
    const QList<Placed> placed = {
        { barriers.id, interviewA.id, ana.id, 1 },    { cost.id, interviewA.id, ana.id, 2 },
        { cost.id, interviewB.id, ben.id, 1 },        { trust.id, interviewB.id, ben.id, 3 },
        { trust.id, interviewB.id, std::nullopt, 2 }, { code(QStringLiteral("Gone")).id, interviewA.id, ana.id, 4 },
        { time.id, interviewA.id, ana.id, 0 },
    };
    // With both speakers passed, only the 2 assignments on the speakerless segment fall into the
    // extra column. With Ana alone, Ben's counts must join them: Trust gets 3 + 2 = 5 there and
    // Cost gets 1.
    for (const QList<Speaker> &speakers : { QList<Speaker> { ana, ben }, QList<Speaker> { ana } }) {
        const ThemeMatrixFormatter::Grid counted = ThemeMatrixFormatter::codeBySpeakerGrid(codes, placed, speakers);
        EXPECT_EQ(counted, ThemeMatrixFormatter::codeBySpeakerGrid(codes, coded, lines, speakers));
        EXPECT_EQ(ThemeMatrixFormatter::csv(counted),
                  ThemeMatrixFormatter::codeBySpeakerCSV(codes, coded, lines, speakers));
    }
    const ThemeMatrixFormatter::Grid byRecording
        = ThemeMatrixFormatter::codeByRecordingGrid(codes, placed, { interviewB, interviewA });
    EXPECT_EQ(byRecording, ThemeMatrixFormatter::codeByRecordingGrid(codes, coded, lines, { interviewB, interviewA }));
    // For "interview a" 1 + 2 = 3, for "Interview B" 1 + 3 + 2 = 6. The 4 assignments of the
    // unknown code would make the total 13 if they were counted.
    EXPECT_EQ(csvLines(ThemeMatrixFormatter::csv(byRecording)).last(), QStringLiteral("Total,3,6,9"));
}

// Columns stand for speakers, not names: the "Speaker 2" of every interview is a column of its own under the same
// header, in the order the speakers were passed (names compare case-insensitively, the sort is stable).
TEST_F(ThemeMatrixFormatterTest, SpeakersSharingANameAreSeparateColumnsWithEqualHeaders)
{
    const Recording interviewC = recording(QStringLiteral("Interview C"));
    const Speaker secondInA = speaker(interviewA.id, QStringLiteral("Speaker 2"));
    const Speaker secondInB = speaker(interviewB.id, QStringLiteral("Speaker 2"));
    const Speaker secondInC = speaker(interviewC.id, QStringLiteral("speaker 2"));
    const Speaker benInA = speaker(interviewA.id, QStringLiteral("Ben"));
    const Segment bySecondInB = segment(interviewB.id, secondInB.id, 30, QStringLiteral("b"));
    const Segment bySecondInA = segment(interviewA.id, secondInA.id, 40, QStringLiteral("a"));
    const QList<CodeAssignment> coded = { assignment(bySecondInB, trust), assignment(inB, trust),
                                          assignment(bySecondInA, trust), assignment(bySecondInA, trust) };
    const QList<Segment> lines = { inB, bySecondInB, bySecondInA };
    // Mixed order with equal names: the sort must yield Ana, then Ben of B before Ben of A, then
    // the second speakers of C, B and A. The counts 1, 0 and 0, 1, 2 under those headers show
    // which speaker each column stands for.
    const QList<Speaker> speakers = { secondInC, ana, secondInB, ben, secondInA, benInA };

    EXPECT_EQ(csvLines(ThemeMatrixFormatter::codeBySpeakerCSV({ trust }, coded, lines, speakers)),
              QStringList({ "Code,Ana,Ben,Ben,speaker 2,Speaker 2,Speaker 2,Total", "Trust,0,1,0,0,1,2,4",
                            "Total,0,1,0,0,1,2,4" }));
}

} // namespace
