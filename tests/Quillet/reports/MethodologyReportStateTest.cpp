/*
 * Checks the state behind the methodology report without a view: generating it, saving it in
 * several formats, and what remains when either goes wrong. generateReport() only starts the work;
 * settle() brings the result, and the phase then tells whether it succeeded. Saves go through the
 * report's own writer, whose location chooser the tests set beforehand.
 */
#include "ReportsTestSupport.h"

#include <reports/MethodologyReportState.h>

#include <BrevaneExport/MethodologyReportFormatter.h>

#include <gmock/gmock.h>

namespace {

using testing::HasSubstr;

class MethodologyReportStateTest : public testing::Test, public QuilletTest::ReportsFixture
{
protected:
    // The fixture is a base class and so is built before the member, which is why session() can
    // already be used here.
    MethodologyReportStateTest()
        : report(session())
    { }

    MethodologyReportState report;
};

TEST_F(MethodologyReportStateTest, GeneratesTheReportOfTheWholeProject)
{
    EXPECT_EQ(report.phase(), MethodologyReportState::Phase::generating);
    // 4,000 seconds are one hour and 400 seconds, that is 6 full minutes and 40 seconds; the
    // report drops the rest and says "1h 6m".
    const Recording interview = addRecording(QStringLiteral("Interview"), 4000);
    const QList<Segment> lines = addLines(interview, { { QStringLiteral("Ana"), QStringLiteral("Some words") } });
    code(lines[0], addCode(QStringLiteral("Trust")));

    report.generateReport();
    EXPECT_EQ(report.phase(), MethodologyReportState::Phase::generating);
    settle();
    ASSERT_EQ(report.phase(), MethodologyReportState::Phase::shown);
    ASSERT_TRUE(report.reportData().has_value());
    EXPECT_EQ(report.reportMarkdown(), MethodologyReportFormatter::markdown(*report.reportData()));
    EXPECT_THAT(report.reportMarkdown().toStdString(), HasSubstr("- **Total Audio Duration**: 1h 6m\n"));
    EXPECT_THAT(report.reportMarkdown().toStdString(), HasSubstr("### Trust\n"));
    EXPECT_TRUE(report.reportAttributed().plainText().startsWith(QStringLiteral("Pilot\nMethodology Report\n")));

    chooseFor(report.writer(), QStringLiteral("report.pdf"));
    report.saveAsPDF();
    settle();
    // "-" sends the text to standard output. Without pdftotext, toolOutput() returns a "missing"
    // note, so the checks below fail instead of being skipped.
    const QString text = toolOutput(QStringLiteral("pdftotext"),
                                    { folder.filePath(QStringLiteral("report.pdf")), QStringLiteral("-") });
    EXPECT_THAT(text.toStdString(), HasSubstr("Methodology Report"));
    EXPECT_THAT(text.toStdString(), HasSubstr("Total Audio Duration: 1h 6m"));

    chooseFor(report.writer(), QStringLiteral("report.md"));
    report.saveToFile();
    settle();
    EXPECT_EQ(QString::fromUtf8(read(folder.filePath(QStringLiteral("report.md")))), report.reportMarkdown());
    EXPECT_EQ(proposed,
              QStringList({ QStringLiteral("Methodology_Report.pdf"), QStringLiteral("Methodology_Report.md") }));
}

TEST_F(MethodologyReportStateTest, AMissingProjectRowFailsUntilARetrySucceeds)
{
    report.generateReport();
    settle();
    ASSERT_EQ(report.phase(), MethodologyReportState::Phase::shown);
    const QString first = report.reportMarkdown();

    ASSERT_TRUE(runSql(QStringLiteral("DELETE FROM project;")));
    report.generateReport();
    settle();
    // A failed run changes the phase but not the last Markdown, so the phase has to be asked
    // before the text is taken as current.
    ASSERT_EQ(report.phase(), MethodologyReportState::Phase::failed);
    EXPECT_EQ(report.errorMessage(), QStringLiteral("Project not found"));
    EXPECT_EQ(report.reportMarkdown(), first); // kept, though not shown

    // Saving a project gives the report a title to find again, and the same object recovers from
    // failed to shown.
    Project renamed;
    renamed.title = QStringLiteral("Renamed");
    session().saveProject(renamed);
    report.generateReport();
    settle();
    ASSERT_EQ(report.phase(), MethodologyReportState::Phase::shown);
    EXPECT_TRUE(report.reportMarkdown().startsWith(QStringLiteral("# Methodology Report: Renamed\n")));
}

TEST_F(MethodologyReportStateTest, AFailedSaveIsAnAlertAndTheReportStays)
{
    report.generateReport();
    settle();
    report.writer().setLocationChooser([this](const QString &, const QString &, auto onChosen) {
        onChosen(folder.filePath(QStringLiteral("no such folder/Methodology_Report.docx")));
    });
    report.saveAsWord();
    settle();
    // A failed save is kept apart from the phase, so dismissing it leaves the report on show.
    ASSERT_TRUE(report.saveError().has_value());
    EXPECT_EQ(report.phase(), MethodologyReportState::Phase::shown);
    report.dismissSaveError();
    EXPECT_FALSE(report.saveError().has_value());
}

} // namespace
