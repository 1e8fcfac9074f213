/*
 * Exercises ExportsState and its ExportWriter against a real project session, from the counts and
 * previews offered to the files written. A test fills the project through the fixture's helpers,
 * loads the state, then compares its lists, previews and hints with what was put in. Reading,
 * deriving the scope and writing finish later than the call that starts them, so settle() stands
 * between such a call and the checks on its outcome. For files, a location chooser is set on the
 * writer before the export is asked for, and the result is read back from the fixture's folder or
 * unpacked with command line tools.
 */
#include "ReportsTestSupport.h"

#include <reports/ExportWriter.h>
#include <reports/ExportsState.h>

#include <BrevaneData/SampleProjectSeeder.h>

#include <gmock/gmock.h>

#include <QSignalSpy>

namespace {

using testing::HasSubstr;

// Both bases are complete before the exports member is built, so session() can be used in the
// constructor. On teardown the member goes first, while the session it was given still exists.
class ExportsStateTest : public testing::Test, public QuilletTest::ReportsFixture
{
protected:
    ExportsStateTest()
        : exports(session())
    { }

    // Starts a read and waits for it. Tests that look at the state while the read is under way, or
    // that expect it to fail, call exports.load() and settle() themselves.
    void load()
    {
        exports.load();
        settle();
    }

    ExportsState exports;
};

// Pins the defaults before a read and the answers after one. Until the read ends the title is a
// fallback, "Quillet"; afterwards it is the project's own, "Pilot".
TEST_F(ExportsStateTest, AnEmptyProjectOffersOnlyWhatItCanExport)
{
    EXPECT_EQ(exports.selectedSection(), ExportsState::ReportSection::matrices);
    EXPECT_TRUE(exports.includeUnusedCodes());
    EXPECT_TRUE(exports.includeUncodedSources());
    EXPECT_EQ(exports.projectTitle(), QStringLiteral("Quillet"));
    load();
    EXPECT_EQ(exports.projectTitle(), QStringLiteral("Pilot"));
    EXPECT_FALSE(exports.canExportCodedWork());
    EXPECT_FALSE(exports.canExportPackage());
    EXPECT_EQ(exports.quoteTablePreview(), QStringLiteral("No accepted coded quotes in the current scope."));
    EXPECT_TRUE(exports.fullPackagePreview().startsWith(
        QStringLiteral("Everything: 0 recording transcripts, 0 codes, 0 accepted coded quotes, ")));
    // The sheet order matters beyond this text: the speaker matrix is named second, and another
    // test opens it in the workbook as sheet2.xml.
    EXPECT_EQ(exports.workbookPreview(),
              QStringLiteral("4 sheets: Codes × Recordings, Codes × Speakers, Codebook, "
                             "Summary — 0 codes, 0 recordings, 0 speakers in current "
                             "scope."));

    // A recording alone is enough for the package, not for the coded exports.
    addRecording(QStringLiteral("Only one"));
    // No second load() is called: the state picks up the added recording by itself, and settle()
    // only gives it time to do so.
    settle();
    EXPECT_TRUE(exports.canExportPackage());
    EXPECT_FALSE(exports.canExportCodedWork());
}

// Separates what counts as used from what is merely assigned. Only the first call to code() gives
// an accepted assignment; the others are rejected or pending, so one quote out of four assignments
// is accepted.
TEST_F(ExportsStateTest, ScopeOptionsNarrowTheCodedExportsButNeverThePackage)
{
    const Recording coded = addRecording(QStringLiteral("Coded"));
    const Recording pendingOnly = addRecording(QStringLiteral("Pending only"));
    const QList<Segment> codedLines = addLines(coded,
                                               { { QStringLiteral("Ana"), QStringLiteral("I never felt judged") },
                                                 { QStringLiteral("Ben"), QStringLiteral("We waited for months") } });
    const QList<Segment> pendingLines = addLines(pendingOnly, { { QStringLiteral("Cy"), QStringLiteral("Maybe so") } });
    const Code trust = addCode(QStringLiteral("Trust"));
    const Code undecided = addCode(QStringLiteral("Undecided"));
    code(codedLines[0], trust);
    code(codedLines[1], trust, CodeAssignmentStatus::rejected);
    code(pendingLines[0], trust, CodeAssignmentStatus::pending);
    code(codedLines[1], undecided, CodeAssignmentStatus::pending);
    load();

    // Taken while both options are still on, to be compared at the end, when both are off and the
    // coded exports have shrunk.
    const QString packagePreview = exports.fullPackagePreview();
    EXPECT_EQ(exports.scopedCodes().size(), 2);
    EXPECT_EQ(exports.scopedAssignmentCount(), 4);
    EXPECT_EQ(exports.acceptedQuoteCountForScope(), 1);
    EXPECT_TRUE(exports.canExportCodedWork());

    QSignalSpy changed(&exports, &ExportsState::changed);
    // A code is unused when it has no accepted assignment. "Undecided" has a single pending one,
    // so it leaves the scope and takes that assignment with it: 4 becomes 3. Recordings and
    // speakers are untouched by this option, hence still 2 and 3.
    exports.setIncludeUnusedCodes(false);
    settle(); // the scope is derived off the GUI thread
    // The new option and the scope derived from it are announced together, in one signal.
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(exports.scopedCodes().size(), 1);
    EXPECT_EQ(exports.scopedCodes()[0].name, QStringLiteral("Trust"));
    EXPECT_EQ(exports.scopedAssignmentCount(), 3); // Trust keeps its rejected and pending decisions
    EXPECT_THAT(exports.codebookPreview().toStdString(), testing::Not(HasSubstr("Undecided")));
    EXPECT_THAT(exports.workbookPreview().toStdString(), HasSubstr("— 1 code, 2 recordings, 3 speakers"));

    // The same rule applied to sources: "Pending only" has no accepted quote and drops out with
    // its speaker Cy. Ben drops out too, although his recording stays, because his only decided
    // assignment was rejected.
    exports.setIncludeUncodedSources(false);
    settle();
    ASSERT_EQ(exports.scopedRecordings().size(), 1);
    EXPECT_EQ(exports.scopedRecordings()[0].displayName, QStringLiteral("Coded"));
    ASSERT_EQ(exports.scopedSpeakers().size(), 1);
    EXPECT_EQ(exports.scopedSpeakers()[0].displayName, QStringLiteral("Ana"));
    EXPECT_EQ(exports.quoteTablePreview(), QStringLiteral("Trust — “I ne” (Ana · Coded · 00:00)"));
    EXPECT_EQ(exports.fullPackagePreview(), packagePreview);
}

TEST_F(ExportsStateTest, PreviewsShowTheFirstLinesAndCountTheRest)
{
    // The limit counts the header. Five rows fit a limit of 5 exactly and get no closing note; a
    // sixth gives "+1 more rows". CRLF row ends become plain newlines for display.
    EXPECT_EQ(ExportsState::previewCSV(QStringLiteral("h\r\n1\r\n2\r\n3\r\n4"), 5), QStringLiteral("h\n1\n2\n3\n4"));
    EXPECT_EQ(ExportsState::previewCSV(QStringLiteral("h\r\n1\r\n2\r\n3\r\n4\r\n5"), 5),
              QStringLiteral("h\n1\n2\n3\n4\n… +1 more rows"));
    // A newline inside a quoted field belongs to the field, so the quoted text must come through
    // unbroken, and bare newlines are accepted as row ends.
    EXPECT_EQ(ExportsState::previewCSV(QStringLiteral("h\n\"a\nb\"\n1"), 5), QStringLiteral("h\n\"a\nb\"\n1"));

    const Recording interview = addRecording(QStringLiteral("Interview 2"));
    QList<std::pair<std::optional<QString>, QString>> texts;
    for (int index = 0; index < 6; ++index) {
        texts.append({ index == 0 ? std::optional<QString>() : std::optional<QString>(QStringLiteral("Ana")),
                       QStringLiteral("Line %1 text").arg(index) });
    }
    const QList<Segment> lines = addLines(interview, texts);
    const Code trust = addCode(QStringLiteral("Trust"));
    for (int index = 0; index < 5; ++index) {
        code(lines[index], trust);
    }
    load();
    EXPECT_EQ(exports.quoteTablePreview(),
              QStringLiteral("Trust — “Line” (Interview 2 · 00:00)\n"
                             "Trust — “Line” (Ana · Interview 2 · 01:01)\n"
                             "Trust — “Line” (Ana · Interview 2 · 02:02)\n"
                             "Trust — “Line” (Ana · Interview 2 · 03:03)\n"
                             "… +1 more quotes"));
}

// A read that fails halfway may leave newer lists beside older ones. The test fixes which are
// which, so reordering the steps of the read can change the expected counts.
TEST_F(ExportsStateTest, AFailedReadKeepsTheListsReadBeforeItAndTheOlderOnesAfter)
{
    const Recording first = addRecording(QStringLiteral("First"));
    code(addLines(first, { { std::nullopt, QStringLiteral("Old line") } })[0], addCode(QStringLiteral("Old code")));
    load();
    ASSERT_EQ(exports.codingTallies().size(), 1);

    addCode(QStringLiteral("New code"));
    // Lets work set off by the added code end while the table still has its name, so that the
    // failure comes after the rename.
    settle();
    // With the table gone under its old name, a query on segment fails, while codes and recordings
    // can still be stored and read.
    ASSERT_TRUE(runSql(QStringLiteral("ALTER TABLE segment RENAME TO segment_elsewhere;")));
    const Recording second = addRecording(QStringLiteral("Second"));
    exports.load();
    settle();

    ASSERT_TRUE(exports.loadError().has_value());
    EXPECT_FALSE(exports.loadError()->message.isEmpty());
    EXPECT_EQ(exports.codes().size(), 2);
    EXPECT_EQ(exports.codingTallies().size(), 1); // counted where the lines lie, which can no longer be read
    EXPECT_EQ(exports.recordings().size(), 1); // read after the failing step: still the older list
    exports.dismissLoadError();
    EXPECT_FALSE(exports.loadError().has_value());
    Q_UNUSED(second);
}

// A first read that fails leaves the counts unknown: no preview and no hint tells of an empty project, and none says
// the project is still being read either. The next read that ends tells them.
TEST_F(ExportsStateTest, AFirstReadThatFailsClaimsNothingUntilAReadEnds)
{
    // Done before any read, so there are no older lists to fall back on, unlike in the test above.
    ASSERT_TRUE(runSql(QStringLiteral("ALTER TABLE segment RENAME TO segment_elsewhere;")));
    exports.load();
    // Checked before settle(), while the read is still pending. The hint passed in is replaced for
    // that time, becomes empty after a failure, and is handed back unchanged once a read has
    // succeeded.
    EXPECT_EQ(exports.disabledHint(ExportsState::codedWorkHint()).toStdString(), "The project is still being read.");
    settle();
    ASSERT_TRUE(exports.loadError().has_value());
    EXPECT_FALSE(exports.canExportCodedWork());
    EXPECT_EQ(exports.disabledHint(ExportsState::codedWorkHint()).toStdString(), "");
    for (const QString &preview :
         { exports.codebookPreview(), exports.matrixByRecordingPreview(), exports.matrixBySpeakerPreview(),
           exports.workbookPreview(), exports.quoteTablePreview(), exports.fullPackagePreview() })
        EXPECT_EQ(preview.toStdString(), "");

    exports.dismissLoadError();
    // The table must have its name back before the next load, or that read would fail in the same
    // way.
    ASSERT_TRUE(runSql(QStringLiteral("ALTER TABLE segment_elsewhere RENAME TO segment;")));
    load();
    EXPECT_FALSE(exports.loadError().has_value());
    EXPECT_EQ(exports.disabledHint(ExportsState::codedWorkHint()), ExportsState::codedWorkHint());
    EXPECT_EQ(exports.quoteTablePreview(), QStringLiteral("No accepted coded quotes in the current scope."));
}

TEST_F(ExportsStateTest, ExportsAreWrittenWhereTheResearcherChose)
{
    const Recording interview = addRecording(QStringLiteral("Interview 3"));
    const QList<Segment> lines = addLines(interview, { { QStringLiteral("Ana"), QStringLiteral("Hello, there") } });
    const Code trust = addCode(QStringLiteral("Trust"));
    code(lines[0], trust);
    load();

    // The chooser has to be in place before the export starts, and settle() must follow before the
    // file is read. Each later export in this test sets its own file name the same way.
    chooseFor(exports.writer(), QStringLiteral("codebook.csv"));
    exports.exportCodebookCSV();
    settle();
    // The definition is empty but keeps its column, and no line end follows the last row.
    EXPECT_EQ(read(folder.filePath(QStringLiteral("codebook.csv"))),
              QByteArray("Code,Definition,Color,Usage Count (Accepted)\r\nTrust,,#aa3300,1"));

    chooseFor(exports.writer(), QStringLiteral("interview.srt"));
    exports.exportTranscript(interview.id, ExportsState::ExportFormat::srt);
    settle();
    EXPECT_THAT(read(folder.filePath(QStringLiteral("interview.srt"))).toStdString(), HasSubstr("Ana: Hello, there"));

    chooseFor(exports.writer(), QStringLiteral("package.zip"));
    exports.exportFullPackage();
    settle();
    const QString listing
        = toolOutput(QStringLiteral("unzip"), { QStringLiteral("-l"), folder.filePath(QStringLiteral("package.zip")) });
    EXPECT_THAT(listing.toStdString(), HasSubstr("Transcripts/Interview 3.docx"));
    EXPECT_THAT(listing.toStdString(), HasSubstr("Methodology Report.pdf"));
    EXPECT_THAT(
        toolOutput(QStringLiteral("unzip"), { QStringLiteral("-t"), folder.filePath(QStringLiteral("package.zip")) })
            .toStdString(),
        HasSubstr("No errors detected"));
    // Proposed names are independent of the names chosen above. Project-wide exports begin with
    // the project title, a transcript with the recording's name.
    EXPECT_EQ(proposed,
              QStringList({ QStringLiteral("Pilot — Codebook.csv"), QStringLiteral("Interview 3.srt"),
                            QStringLiteral("Pilot — Research Package.zip") }));
    EXPECT_FALSE(exports.saveError().has_value());
}

// A study of many interviews has a "Speaker 2" in each: every one is a column of its own under the name as it stands,
// in the preview, the CSV and the workbook alike.
TEST_F(ExportsStateTest, SpeakersSharingANameAreColumnsUnderTheSameName)
{
    const Recording first = addRecording(QStringLiteral("Interview 12"));
    const Recording second = addRecording(QStringLiteral("Interview 3"));
    const Code trust = addCode(QStringLiteral("Trust"));
    code(addLines(first, { { QStringLiteral("Speaker 2"), QStringLiteral("We waited") } })[0], trust);
    for (const Segment &line : addLines(second,
                                        { { QStringLiteral("Speaker 2"), QStringLiteral("For months") },
                                          { QStringLiteral("Speaker 2"), QStringLiteral("Then more") } }))
        code(line, trust);
    load();
    ASSERT_EQ(exports.scopedSpeakers().size(), 2);
    // Equal names keep the order the scope hands the speakers over in.
    const bool firstComesFirst = exports.scopedSpeakers()[0].recordingId == first.id;
    // One coded line in the first interview and two in the second give 1 and 2, with a total of 3.
    // Merging the speakers by name would give a single column of 3.
    const QStringList matrix { QStringLiteral("Code,Speaker 2,Speaker 2,Total"),
                               firstComesFirst ? QStringLiteral("Trust,1,2,3") : QStringLiteral("Trust,2,1,3"),
                               firstComesFirst ? QStringLiteral("Total,1,2,3") : QStringLiteral("Total,2,1,3") };
    EXPECT_EQ(exports.matrixBySpeakerPreview(), matrix.join(u'\n'));

    chooseFor(exports.writer(), QStringLiteral("speakers.csv"));
    exports.exportMatrixBySpeaker();
    settle();
    // The file holds the same rows as the preview, differing only in its CRLF line ends.
    EXPECT_EQ(read(folder.filePath(QStringLiteral("speakers.csv"))), matrix.join(QStringLiteral("\r\n")).toUtf8());

    chooseFor(exports.writer(), QStringLiteral("matrices.xlsx"));
    exports.exportWorkbook();
    settle();
    const QString sheet = toolOutput(QStringLiteral("unzip"),
                                     { QStringLiteral("-p"), folder.filePath(QStringLiteral("matrices.xlsx")),
                                       QStringLiteral("xl/worksheets/sheet2.xml") });
    EXPECT_THAT(sheet.toStdString(),
                HasSubstr("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Code</t></is></c>"
                          "<c r=\"B1\" t=\"inlineStr\"><is><t>Speaker 2</t></is></c>"
                          "<c r=\"C1\" t=\"inlineStr\"><is><t>Speaker 2</t></is></c>"
                          "<c r=\"D1\" t=\"inlineStr\"><is><t>Total</t></is></c></row>"));
}

TEST_F(ExportsStateTest, AFailedWriteAlertsAndACancelledOneLeavesNothing)
{
    const Recording interview = addRecording(QStringLiteral("Interview"));
    addLines(interview, { { QStringLiteral("Ana"), QStringLiteral("Words") } });
    load();

    // The folder in this path was never created, so opening the file for writing has to fail.
    exports.writer().setLocationChooser([this](const QString &, const QString &, auto onChosen) {
        onChosen(folder.filePath(QStringLiteral("missing folder/package.zip")));
    });
    exports.exportFullPackage();
    settle();
    ASSERT_TRUE(exports.saveError().has_value());
    EXPECT_THAT(exports.saveError()->message.toStdString(), HasSubstr("package.zip"));
    // Cleared here so that the check after the cancelled export can only see an error from that
    // export.
    exports.dismissSaveError();

    chooseFor(exports.writer(), QStringLiteral("cancelled.zip"));
    exports.exportFullPackage();
    // Called without settle() in between, so the export is cancelled before its end has been
    // handled. Cancelling is not a failure and must raise no alert.
    exports.writer().cancel();
    settle();
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("cancelled.zip"))));
    EXPECT_FALSE(exports.saveError().has_value());
    EXPECT_FALSE(exports.writer().isWriting());
}

// An export asked for while another is being written (a menu that stays enabled, a panel confirmed late) waits for
// it and is then written; none is dropped.
TEST_F(ExportsStateTest, ExportsAskedForWhileOneIsWrittenWaitAndAreAllWritten)
{
    const Recording interview = addRecording(QStringLiteral("Interview"));
    code(addLines(interview, { { QStringLiteral("Ana"), QStringLiteral("Hello, there") } })[0],
         addCode(QStringLiteral("Trust")));
    load();
    QStringList chosen;
    exports.writer().setLocationChooser([&](const QString &, const QString &extension, auto onChosen) {
        // The number is the list's size before the append, so file0 belongs to the first request
        // and index and request order stay in step. The list is captured by reference, so the
        // requests must be settled before the test returns.
        chosen << folder.filePath(QStringLiteral("file%1.%2").arg(chosen.size()).arg(extension));
        onChosen(chosen.last());
    });
    QSignalSpy finished(&exports.writer(), &ExportWriter::finished);

    exports.exportFullPackage();
    // The count of three waiting exports below holds only if the first is already being written
    // and so is not counted as waiting.
    ASSERT_TRUE(exports.writer().isWriting());
    exports.exportTranscript(interview.id, ExportsState::ExportFormat::plainText);
    exports.exportTranscript(interview.id, ExportsState::ExportFormat::vtt);
    exports.exportCodebookCSV();
    EXPECT_EQ(exports.writer().waitingCount(), 3);
    settle();

    ASSERT_EQ(chosen.size(), 4);
    ASSERT_EQ(finished.count(), 4);
    for (int index = 0; index < 4; ++index)
        EXPECT_EQ(finished[index][0].toString(), chosen[index]); // in the order they were asked for
    EXPECT_THAT(read(chosen[1]).toStdString(), HasSubstr("Hello, there"));
    EXPECT_TRUE(read(chosen[2]).startsWith("WEBVTT"));
    EXPECT_TRUE(read(chosen[3]).startsWith("Code,Definition"));
    EXPECT_FALSE(exports.writer().isWriting());
    EXPECT_EQ(exports.writer().waitingCount(), 0);
}

TEST_F(ExportsStateTest, TheSampleProjectPackagesWholeAndReadsBackWithRealTools)
{
    SampleProjectSeeder().seed(session().bundle().database());
    load();
    ASSERT_TRUE(exports.canExportPackage());
    ASSERT_TRUE(exports.canExportCodedWork());

    chooseFor(exports.writer(), QStringLiteral("sample.zip"));
    exports.exportFullPackage();
    settle();
    const QString archive = folder.filePath(QStringLiteral("sample.zip"));
    // The script prints the result of the CRC check, then the member names, then the README text,
    // and unpacks the report to the second path for the PDF check below.
    const QString listing
        = toolOutput(QStringLiteral("/usr/bin/python3"),
                     { QStringLiteral("-c"),
                       QStringLiteral("import sys, zipfile\n"
                                      "with zipfile.ZipFile(sys.argv[1]) as z:\n"
                                      "    print(z.testzip())\n"
                                      "    print('\\n'.join(z.namelist()))\n"
                                      "    open(sys.argv[2], 'wb').write(z.read('Methodology Report.pdf'))\n"
                                      "    print(z.read('README.txt').decode('utf-8'))\n"),
                       archive, folder.filePath(QStringLiteral("report.pdf")) });
    const QStringList lines = listing.split(u'\n');
    // Nine is the CRC result, six fixed members, at least one transcript and at least one README
    // line. The indexes used below rely on it.
    ASSERT_GE(lines.size(), 9) << listing.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("None")); // no member fails its CRC
    EXPECT_EQ(lines.mid(1, 6),
              QStringList({ QStringLiteral("README.txt"), QStringLiteral("Methodology Report.pdf"),
                            QStringLiteral("Codebook.docx"), QStringLiteral("Matrices.xlsx"),
                            QStringLiteral("Quotations.docx"), QStringLiteral("Coded Quotes (Audit Trail).csv") }));
    // Index 0 is the CRC result and 1 to 6 are the fixed members, so 7 is the first transcript.
    // The README must describe it under that same member name.
    const QString transcript = lines[7];
    EXPECT_TRUE(transcript.startsWith(QStringLiteral("Transcripts/"))) << transcript.toStdString();
    EXPECT_TRUE(listing.contains(transcript + QStringLiteral(" — full transcript of this recording.")));

    // The dash makes pdftotext write to standard output, so the report's text can be searched
    // directly.
    const QString report = toolOutput(QStringLiteral("pdftotext"),
                                      { folder.filePath(QStringLiteral("report.pdf")), QStringLiteral("-") });
    EXPECT_THAT(report.toStdString(), HasSubstr("Methodology Report"));
    EXPECT_THAT(report.toStdString(), HasSubstr("Total Recordings: 1"));
    EXPECT_THAT(report.toStdString(), HasSubstr("AI Suggestion Acceptance Rate"));
}

} // namespace
