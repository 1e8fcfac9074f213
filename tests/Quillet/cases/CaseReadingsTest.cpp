/*
 * Checks how counts per case are turned into the words, icons, tints and rows of the comparison
 * panes. No project, window or event loop is involved: small builders make recordings and cases by
 * hand, the reading classes take them as input, and results are read back at once. Two tables pin
 * the order in which competing readings are tried, with rows where more than one could apply. The
 * remaining tests cover the open-cases filter, the naming of cases, and sorting and totals when a
 * case's recording no longer exists.
 */
#include <cases/ComparisonCoverage.h>
#include <cases/FindingComparisonState.h>
#include <cases/QuestionCoverageReading.h>

#include <gmock/gmock.h>

namespace {

Recording recording(const QString &name)
{
    Recording made;
    made.id = QUuid::createUuid();
    made.displayName = name;
    return made;
}

// The counts have to be in place before isRepresented is asked, since it decides whether the case
// gets a segment to open. An open case keeps an empty firstSegmentID, just as the rows built from
// it later expect.
ComparisonCase comparisonCase(int support, int complication, int context, const QString &name = QStringLiteral("Case"))
{
    ComparisonCase made;
    made.recording = recording(name);
    made.supportCount = support;
    made.complicationCount = complication;
    made.contextCount = context;
    if (made.isRepresented())
        made.firstSegmentID = QUuid::createUuid();
    return made;
}

using IconTint = ComparisonCoverage::IconTint;

// Several readings can fit the same cases, so their order is part of what is tested. In the
// tension row one case is still open, yet support in one case and complication in another win over
// the reading about open cases.
TEST(FindingComparisonReading, TheFirstRuleThatHoldsReadsTheTerrain)
{
    const struct
    {
        const char *name;
        QList<ComparisonCase> cases;
        // Compared as a prefix, so the wording after it is free to change. The last row spells out
        // its numbers: 2 represented of 5 cases, with 3 open.
        const char *readingStart;
        const char *icon;
        IconTint tint;
        int open;
    } rows[] = {
        { "no cases", {}, "Import interviews to create a material base", "scope", IconTint::success, 0 },
        { "all open",
          { comparisonCase(0, 0, 0), comparisonCase(0, 0, 0) },
          "No case is represented yet.",
          "scope",
          IconTint::accent,
          2 },
        { "tension with open cases",
          { comparisonCase(1, 0, 0), comparisonCase(0, 1, 0), comparisonCase(0, 0, 0) },
          "Your evidence carries both support and complication",
          "arrow.triangle.branch",
          IconTint::danger,
          1 },
        { "all represented, one direction",
          { comparisonCase(2, 0, 0), comparisonCase(0, 0, 1) },
          "Every current case contributes material",
          "square.grid.2x2.fill",
          IconTint::success,
          0 },
        { "all represented, context only",
          { comparisonCase(0, 0, 1), comparisonCase(0, 0, 3) },
          "The case set is represented through contextual material.",
          "square.grid.2x2.fill",
          IconTint::success,
          0 },
        { "all represented, complication without support",
          { comparisonCase(0, 1, 0) },
          "The case set is represented through contextual material.",
          "square.grid.2x2.fill",
          IconTint::success,
          0 },
        { "two of five",
          { comparisonCase(1, 0, 0), comparisonCase(0, 0, 1), comparisonCase(0, 0, 0), comparisonCase(0, 0, 0),
            comparisonCase(0, 0, 0) },
          "The current reading reaches 2 of 5 cases. Open cases are invitations to look\u2014not evidence of absence.",
          "circle.dashed",
          IconTint::accent,
          3 },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const ComparisonCoverage coverage(row.cases);
        // The expected texts are narrow literals holding characters beyond ASCII, such as the dash
        // in the last row, and are therefore decoded as UTF-8 before comparing.
        EXPECT_TRUE(coverage.reading().startsWith(QString::fromUtf8(row.readingStart)))
            << coverage.reading().toStdString();
        EXPECT_EQ(coverage.icon(), QString::fromUtf8(row.icon));
        EXPECT_EQ(coverage.iconTint(), row.tint);
        EXPECT_EQ(coverage.openCount(), row.open);
    }
}

TEST(FindingComparisonReading, TheOpenCasesFilterChangesRowsNotTotals)
{
    FindingComparisonState pane;
    Finding finding;
    finding.title = QStringLiteral("Lists travel");
    const ComparisonCase represented = comparisonCase(1, 1, 0, QStringLiteral("Ward"));
    const ComparisonCase openOne = comparisonCase(0, 0, 0, QStringLiteral("Clinic"));
    const ComparisonCase openTwo = comparisonCase(0, 0, 0, QStringLiteral("Home"));
    // One represented case and two open ones: the filter has something to show, so the toggle is
    // offered and starts by listing all 3.
    pane.setInputs(finding, { represented, openOne, openTwo });
    EXPECT_TRUE(pane.offersGapToggle());
    EXPECT_EQ(pane.gapToggleTitle(), QStringLiteral("Show Open Cases"));
    EXPECT_EQ(pane.displayedRows().size(), 3);

    pane.toggleGaps();
    EXPECT_EQ(pane.gapToggleTitle(), QStringLiteral("Show All Cases"));
    EXPECT_EQ(pane.ledgerSubtitle(), QStringLiteral("Cases not yet represented in this reading."));
    // The filter drops Ward and leaves the two open cases in the order they were given.
    const QList<CaseComparisonRow> open = pane.displayedRows();
    ASSERT_EQ(open.size(), 2);
    EXPECT_EQ(open[0].caseName, QStringLiteral("Clinic"));
    EXPECT_EQ(open[0].actionTitle, QStringLiteral("Open Interview"));
    // With no segment to go to, an open case can only offer its interview, which is why the
    // action's title differs from that of a represented case.
    EXPECT_FALSE(open[0].segmentId);
    EXPECT_EQ(open[0].tint, CaseNaming::Tint::faintAccent);
    EXPECT_EQ(open[0].accessibleCounts(), QStringLiteral("0 supports, 0 complications, 0 context excerpts"));
    // Coverage is taken from the full input, so it still says 3 while only 2 rows are displayed.
    EXPECT_EQ(pane.coverage().caseCount, 3);

    // Another finding whose cases are all represented: the filter stays on and nothing is left to list.
    pane.setInputs(finding, { represented });
    EXPECT_TRUE(pane.showsOnlyGaps());
    EXPECT_TRUE(pane.displayedRows().isEmpty());
    EXPECT_FALSE(pane.offersGapToggle());
    // rowFor builds a row from the case alone and ignores the filter, so it also works for a case
    // the pane is hiding. This one has 1 support and 1 complication, and the complication decides
    // the tint.
    const CaseComparisonRow row = FindingComparisonState::rowFor(represented);
    EXPECT_EQ(row.actionTitle, QStringLiteral("Open Evidence"));
    EXPECT_EQ(row.segmentId, represented.firstSegmentID);
    EXPECT_EQ(row.tint, CaseNaming::Tint::danger);
    // Column 1 holds the complications and puts a true minus sign, not a hyphen, before the count.
    EXPECT_EQ(row.countText(1), QStringLiteral("\u22121"));
}

TEST(CaseNaming, LabelsAreTrimmedAndFieldsCutAtThree)
{
    const Recording ward = recording(QStringLiteral("Ward interview"));
    InterviewProfile profile { ward.id, QStringLiteral("  P04\n"), QString(), {}, {} };
    EXPECT_EQ(CaseNaming::caseName(ward, profile), QStringLiteral("P04"));
    // A label of nothing but whitespace is empty once trimmed, so the case falls back to the
    // interview's name exactly as it does without a profile.
    profile.caseLabel = QStringLiteral(" \n\t");
    EXPECT_EQ(CaseNaming::caseName(ward, profile), QStringLiteral("Ward interview"));
    EXPECT_EQ(CaseNaming::caseName(ward, std::nullopt), QStringLiteral("Ward interview"));
    EXPECT_FALSE(CaseNaming::attributeLine(profile));
    // Five fields go in and the first three come out, with no mark for the two left off. The
    // second has an empty value and still takes its place: "k2: " followed by the spaced dot gives
    // the three blanks seen below.
    for (int index = 1; index <= 5; ++index)
        profile.attributes.append({ QUuid::createUuid(), QStringLiteral("k%1").arg(index),
                                    index == 2 ? QString() : QStringLiteral("v%1").arg(index) });
    EXPECT_EQ(CaseNaming::attributeLine(profile), QStringLiteral("k1: v1  \u00b7  k2:   \u00b7  k3: v3"));
}

ResearchQuestionCaseCoverage::Case coverageCase(const Recording &recording, int support, int complication, int context)
{
    ResearchQuestionCaseCoverage::Case made;
    made.recordingID = recording.id;
    made.supportCount = support;
    made.complicationCount = complication;
    made.contextCount = context;
    if (made.isRepresented())
        made.firstSegmentID = QUuid::createUuid();
    // Both ids point to the same segment by default. A test that needs to know which of them a row
    // opens must set them apart itself.
    if (complication > 0)
        made.firstComplicationSegmentID = made.firstSegmentID;
    return made;
}

// Groups come before names: zeta leads because it has a complication, and Aardvark, the label of
// alpha, is last because it is open. beta and Beta differ only in case, so they stay in the order
// the coverage lists them.
TEST(QuestionCoverageReading, CasesSortIntoCounterRepresentedAndOpenGroups)
{
    const Recording zeta = recording(QStringLiteral("zeta"));
    const Recording alpha = recording(QStringLiteral("Alpha"));
    const Recording beta = recording(QStringLiteral("beta"));
    const Recording betaUpper = recording(QStringLiteral("Beta"));
    const Recording gone = recording(QStringLiteral("Deleted"));
    ResearchQuestionCaseCoverage::Case both = coverageCase(zeta, 2, 1, 0);
    // Two different segments make it visible that the counter row opens the complication while the
    // ledger row for the same case opens its first material.
    both.firstSegmentID = QUuid::createUuid();
    both.firstComplicationSegmentID = QUuid::createUuid();
    const ResearchQuestionCaseCoverage coverage(QUuid::createUuid(), 2,
                                                { coverageCase(alpha, 0, 0, 0), coverageCase(beta, 1, 0, 0),
                                                  coverageCase(betaUpper, 0, 0, 2), both,
                                                  coverageCase(gone, 0, 1, 0) });
    const InterviewProfile labelled { alpha.id, QStringLiteral("Aardvark"), QString(), {}, {} };
    const QuestionCoverageReading reading({ QUuid::createUuid(), QStringLiteral("Q"), QString(), {}, {} }, coverage,
                                          { alpha, beta, betaUpper, zeta }, { labelled });
    QStringList names;
    for (const auto &questionCase : reading.cases())
        names.append(questionCase.caseName());
    // Names equal but for case keep the coverage's order; the case whose recording is gone is left out.
    EXPECT_EQ(names, (QStringList { "zeta", "beta", "Beta", "Aardvark" }));
    // Totals come from the coverage and still include the deleted recording: zeta, beta, Beta and
    // the deleted one make 4 of 5. The counter title likewise adds its complication to zeta's for
    // 2 excerpts, although only zeta has a row to list.
    EXPECT_EQ(reading.heroCount(), QStringLiteral("4 / 5"));
    EXPECT_EQ(reading.summaryText().left(30), QStringLiteral("The current reading has both l"));
    EXPECT_EQ(reading.icon(), QStringLiteral("arrow.triangle.branch"));
    EXPECT_EQ(reading.counterTitle(),
              QStringLiteral("2 exact excerpts currently complicate a finding under this question."));
    EXPECT_EQ(reading.openTitle(), QStringLiteral("1 cases have no linked evidence for this question yet."));

    const QList<CaseComparisonRow> counter = reading.counterRows();
    ASSERT_EQ(counter.size(), 1);
    EXPECT_EQ(counter[0].actionTitle, QStringLiteral("Open Limiting Material"));
    EXPECT_EQ(counter[0].segmentId, both.firstComplicationSegmentID);
    EXPECT_EQ(counter[0].actionTint, CaseComparisonRow::ActionTint::danger);
    // Rows follow the sorted cases: 0 is zeta, 1 is beta without a profile, and 3 is Aardvark,
    // which has a profile but no evidence and so offers the interview.
    const QList<CaseComparisonRow> ledger = reading.ledgerRows();
    EXPECT_EQ(ledger[0].actionTitle, QStringLiteral("Open Material"));
    EXPECT_EQ(ledger[0].segmentId, both.firstSegmentID);
    EXPECT_EQ(ledger[3].actionTitle, QStringLiteral("Open Interview"));
    EXPECT_FALSE(ledger[3].isUnprofiled);
    EXPECT_TRUE(ledger[1].isUnprofiled);
    ASSERT_EQ(reading.openRows().size(), 1);
    EXPECT_FALSE(reading.openRows()[0].segmentId);
}

// Complication is considered first, then open cases, then whether the material is contextual only.
// Rows three and four differ in one support, which alone moves the text from one reading to the
// other.
TEST(QuestionCoverageReading, SummaryFollowsCounterOpenAndOneSidedCases)
{
    const Recording first = recording(QStringLiteral("One"));
    const Recording second = recording(QStringLiteral("Two"));
    // Both recordings are passed every time, even for the row with no cases. That row still does
    // not read as having open cases, so openness comes from the coverage and not from the list of
    // recordings.
    const auto readingOf = [&](QList<ResearchQuestionCaseCoverage::Case> cases) {
        return QuestionCoverageReading({}, ResearchQuestionCaseCoverage(QUuid(), 1, cases), { first, second }, {});
    };
    const struct
    {
        QList<ResearchQuestionCaseCoverage::Case> cases;
        const char *start;
        const char *icon;
    } rows[] = {
        { { coverageCase(first, 0, 1, 0), coverageCase(second, 1, 0, 0) },
          "This question already has material",
          "arrow.triangle.branch" },
        { { coverageCase(first, 1, 0, 0), coverageCase(second, 0, 0, 0) },
          "Some cases have not entered this question\u2019s evidence trail.",
          "circle.dashed" },
        { { coverageCase(first, 1, 0, 0), coverageCase(second, 0, 0, 1) },
          "Every current case is represented, but",
          "square.grid.2x2.fill" },
        { { coverageCase(first, 0, 0, 1), coverageCase(second, 0, 0, 1) },
          "Current cases are represented through contextual material.",
          "square.grid.2x2.fill" },
        { {}, "Current cases are represented through contextual material.", "square.grid.2x2.fill" },
    };
    for (const auto &row : rows) {
        const QuestionCoverageReading reading = readingOf(row.cases);
        EXPECT_TRUE(reading.summaryText().startsWith(QString::fromUtf8(row.start)))
            << reading.summaryText().toStdString();
        EXPECT_EQ(reading.icon(), QString::fromUtf8(row.icon));
    }
}

} // namespace
