/*
 * Drives CodeBrowserState over coded transcript lines and compares the passages, source lines,
 * states and CSV exports that come out. The shared fixture class passes the browser two callbacks,
 * which record the lines it asks to open and the texts it asks to save. A typical test adds
 * recordings, lines, codes and assignments, then reloads, selects a code and looks at the shown
 * quotes. Reads run as jobs, so the helpers wait for them to settle before anything is checked.
 * Exports go through a file and python3's parser, and some tests use SQL directly to set up rows
 * that are gone.
 */
#include "CodebookFixture.h"

#include "../../BrevaneExport/OutsideTools.h"

#include <codebook/CodeBrowserState.h>
#include <services/FileExport.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

using QuilletTest::CodebookFixture;

// Keeps the order in which the quotes are shown, so a comparison with ElementsAre checks the
// sorting as well as the joining.
QStringList texts(const QList<CodeQuote> &quotes)
{
    QStringList result;
    for (const CodeQuote &quote : quotes)
        result << quote.text;
    return result;
}

// Owns the browser under test and the records its callbacks write. The callbacks capture this, and
// the two lists are declared after the browser, so neither callback may run while the browser
// itself is being constructed or destroyed.
class CodeBrowserStateTest : public CodebookFixture
{
protected:
    CodeBrowserStateTest()
        : browser(session(), [this](const QUuid &recordingId, const QUuid &segmentId) {
            // Keeps the pair in call order, so a test can check both how often a line was opened
            // and which one it was.
            opened.append({ recordingId, segmentId });
        })
    {
        // Exports land in a file of the test's own, read back by python3's csv module.
        browser.setSaveText([this](const QString &text, const QString &name, const auto &onError) {
            // The name is noted before the write is tried, so it is recorded even if the write
            // fails. A test that exports once can therefore expect a list of exactly one name.
            suggestedNames << name;
            try {
                FileExport::writeText(folder.filePath(QStringLiteral("export.csv")), text);
            } catch (const std::exception &error) {
                // A failed write goes back to the browser through its own error callback; the
                // exception must not escape into the code that asked for the save.
                onError(QString::fromUtf8(error.what()));
            }
        });
    }

    // Exports one way and returns the records as python3 reads the file.
    QList<QStringList> exported(void (CodeBrowserState::*exportIt)())
    {
        // The export works from what the browser holds, so pending reads have to finish first. The
        // checks in this method are EXPECT and not ASSERT because GoogleTest's fatal assertions
        // need a function that returns void.
        EXPECT_TRUE(QuilletTest::settle(session()));
        (browser.*exportIt)();
        // Waiting for the runner covers the work done in jobs; processing events afterwards
        // delivers what was queued back to this thread. Opening the file before both steps could
        // find it missing or incomplete.
        EXPECT_TRUE(state->jobs().waitForIdle(5000));
        QCoreApplication::processEvents();
        QFile file(folder.filePath(QStringLiteral("export.csv")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const std::optional<QList<QStringList>> records = OutsideTools::csvRecords(QString::fromUtf8(file.readAll()));
        EXPECT_TRUE(records.has_value()) << "python3 could not read the export";
        // An unreadable export yields an empty list, so a caller that asserts the record count
        // stops there and does not index into nothing.
        return records.value_or(QList<QStringList> {});
    }

    // The browser reads on the job runner: these return once what it read is shown.
    void reload()
    {
        browser.loadData();
        EXPECT_TRUE(QuilletTest::settle(session()));
    }
    void select(const QUuid &codeId)
    {
        browser.setSelectedCodeId(codeId);
        EXPECT_TRUE(QuilletTest::settle(session()));
    }

    CodeBrowserState browser;
    QList<std::pair<QUuid, QUuid>> opened;
    QStringList suggestedNames;
};

// A merge leaves a gap in the lines' numbers; the lines on either side of it are still neighbours.
TEST_F(CodeBrowserStateTest, LinesNextToEachOtherAfterAMergeStillJoinIntoOnePassage)
{
    const Recording ward = addRecording(QStringLiteral("Ward"));
    const QList<Segment> lines = addLines(ward,
                                          { QStringLiteral("Before."), QStringLiteral("Shifts run"),
                                            QStringLiteral("late."), QStringLiteral("Always.") });
    const Segment merged = session().mergeSegmentsCapturingUndo(lines[1].id, lines[2].id).merged;
    const Code fatigue = addCode(QStringLiteral("Fatigue"));
    addAssignment(merged, fatigue);
    addAssignment(lines[3], fatigue);
    reload();
    select(fatigue.id);
    const QList<CodeQuote> quotes = browser.shownQuotes();
    EXPECT_THAT(texts(quotes), testing::ElementsAre(QStringLiteral("Shifts run late. Always.")));
    ASSERT_EQ(quotes.size(), 1);
    // Falling back to an empty context makes a missing neighbour fail the comparison with a
    // readable message, where dereferencing an empty optional would be undefined.
    EXPECT_EQ(quotes[0].previousContext.value_or(CodeQuote::Context {}).text, QStringLiteral("Before."));
}

TEST_F(CodeBrowserStateTest, WholeLinesInARowJoinIntoOnePassageAndPartialCodingStandsAlone)
{
    const Recording ward = addRecording(QStringLiteral("Ward"));
    const Speaker ana = addSpeaker(ward, QStringLiteral("Ana"));
    const Speaker ben = addSpeaker(ward, QStringLiteral("Ben"));
    // The positions matter: 4 and 5 form the joined passage, 3 and 6 are its uncoded neighbours, 7
    // is coded in part and 8 as a whole. The single speaker applies to all nine lines, which is
    // why the contexts below also expect Ana.
    const QList<Segment> lines
        = addLines(ward,
                   { QStringLiteral("zero"), QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("Before it."),
                     QStringLiteral("Nights are long."), QStringLiteral("  Very long. "), QStringLiteral("After it."),
                     QStringLiteral("Later: rotas change."), QStringLiteral("Rotas again.") },
                   { ana.id });
    const Code fatigue = addCode(QStringLiteral("Fatigue"));
    const Code pending = addCode(QStringLiteral("Pending only"), fatigue.id);
    const CodeAssignment first = addAssignment(lines[4], fatigue);
    addAssignment(lines[5], fatigue);
    addAssignment(lines[7], fatigue, CodeAssignmentStatus::accepted, std::pair<qint64, qint64> { 7, 19 });
    addAssignment(lines[8], fatigue);
    // The pending code is a sub-code of Fatigue, so these two lines would turn up among Fatigue's
    // quotes if pending or rejected coding were shown.
    addAssignment(lines[1], pending, CodeAssignmentStatus::pending);
    addAssignment(lines[2], pending, CodeAssignmentStatus::rejected);
    reload();
    // Loading alone selects nothing, even though there are codes to choose from.
    EXPECT_EQ(browser.detail(), CodeBrowserState::Detail::noSelection);

    select(fatigue.id);
    const QList<CodeQuote> quotes = browser.shownQuotes();
    // The spaces around "  Very long. " are trimmed before the lines are joined with a single
    // space. Three passages come from four accepted assignments.
    EXPECT_THAT(texts(quotes),
                testing::ElementsAre(QStringLiteral("Nights are long. Very long."), QStringLiteral("rotas change"),
                                     QStringLiteral("Rotas again.")));
    ASSERT_EQ(quotes.size(), 3);
    EXPECT_EQ(quotes[0].id, first.id);
    EXPECT_EQ(quotes[0].timecode, QStringLiteral("00:40\u201300:59"));
    // The code has a sub-code and sub-codes are included, so the source names the code.
    EXPECT_EQ(browser.sourceLine(quotes[0]), QStringLiteral("Ana \u00B7 Fatigue \u00B7 Ward \u00B7 00:40\u201300:59"));
    EXPECT_EQ(quotes[0].previousContext, (CodeQuote::Context { QStringLiteral("Before it."), QStringLiteral("Ana") }));
    EXPECT_EQ(quotes[0].nextContext, (CodeQuote::Context { QStringLiteral("After it."), QStringLiteral("Ana") }));
    EXPECT_EQ(quotes[2].nextContext, std::nullopt);

    browser.openInTranscript(quotes[0]);
    ASSERT_EQ(opened.size(), 1);
    // Opening a passage of several lines leads to the first of them.
    EXPECT_EQ(opened[0], std::make_pair(ward.id, lines[4].id));

    // Only pending and rejected coding: nothing to show; the message depends on sub-codes being included.
    select(pending.id);
    EXPECT_EQ(browser.detail(), CodeBrowserState::Detail::noQuotes);
    EXPECT_EQ(browser.noQuotesMessage(), QStringLiteral("No transcript segments have been coded with this code yet."));
    // The selected code has nothing to export, but Fatigue's quotes remain in the project, so the
    // general export stays available.
    EXPECT_FALSE(browser.canExportSelected());
    EXPECT_TRUE(browser.canExport());

    // A passage of two speakers names none in its source and shows both in its text.
    const QList<Segment> dialogue = addLines(addRecording(QStringLiteral("Talk")),
                                             { QStringLiteral("Tired?"), QStringLiteral("Very.") }, { ana.id, ben.id });
    addAssignment(dialogue[0], pending);
    addAssignment(dialogue[1], pending);
    select(pending.id);
    ASSERT_EQ(browser.shownQuotes().size(), 1);
    // Within one speaker's passage lines are joined by a space; here each turn starts a new line
    // with its speaker's name. The source line also leaves out the code, because this one has no
    // sub-codes.
    EXPECT_EQ(browser.shownQuotes()[0].text, QStringLiteral("Ana: Tired?\nBen: Very."));
    EXPECT_EQ(browser.sourceLine(browser.shownQuotes()[0]), QStringLiteral("Talk \u00B7 00:00\u201300:19"));
}

TEST_F(CodeBrowserStateTest, SubcodesAreIncludedOnRequestAndNamedInTheSource)
{
    // Beta is created first and its capital would sort before a lower-case letter in a plain
    // comparison. Expecting alpha's lines first therefore rules out both creation order and
    // case-sensitive order.
    const Recording beta = addRecording(QStringLiteral("Beta"));
    const Recording alpha = addRecording(QStringLiteral("alpha"));
    const Code parent = addCode(QStringLiteral("Parent"));
    const Code child = addCode(QStringLiteral("Child"), parent.id);
    const QList<Segment> betaLines = addLines(beta, { QStringLiteral("b0"), QStringLiteral("b1") });
    const QList<Segment> alphaLines = addLines(alpha, { QStringLiteral("a0"), QStringLiteral("a1") });
    addAssignment(betaLines[0], parent);
    addAssignment(alphaLines[0], parent);
    // The two alpha lines are neighbours and both coded whole, but with different codes, so they
    // stay separate passages: joining needs the same code.
    addAssignment(alphaLines[1], child);
    // A line whose recording has gone sorts last.
    const QList<Segment> lost = addLines(addRecording(QStringLiteral("Lost")), { QStringLiteral("l0") });
    addAssignment(lost[0], parent);
    // Removing just the recording's row leaves its line and coding in place, which is how a quote
    // without a recording comes about.
    runSql(QStringLiteral("DELETE FROM recording WHERE displayName = 'Lost'"));
    reload();
    select(parent.id);

    ASSERT_TRUE(browser.selectedHasSubcodes());
    EXPECT_THAT(
        texts(browser.shownQuotes()),
        testing::ElementsAre(QStringLiteral("a0"), QStringLiteral("a1"), QStringLiteral("b0"), QStringLiteral("l0")));
    // A passage of one line shows its start time alone, and a line without a speaker adds no empty
    // part to the source.
    EXPECT_EQ(browser.sourceLine(browser.shownQuotes()[1]), QStringLiteral("Child \u00B7 alpha \u00B7 00:10"));
    EXPECT_EQ(browser.shownQuotes()[3].recordingName, QStringLiteral("Unknown Recording"));
    EXPECT_EQ(browser.selectedExportTitle(), QStringLiteral("This Code & Sub-codes\u2019 Quotes (CSV)\u2026"));
    EXPECT_EQ(browser.selectedExportName(), QStringLiteral("Parent and Sub-codes Quotes"));

    // Changing the setting starts a new read, so the result has to settle before the quotes are
    // compared. Child's a1 then drops out, and the source, title and file name no longer mention
    // codes below the parent.
    browser.setIncludeSubcodes(false);
    ASSERT_TRUE(QuilletTest::settle(session()));
    EXPECT_THAT(texts(browser.shownQuotes()),
                testing::ElementsAre(QStringLiteral("a0"), QStringLiteral("b0"), QStringLiteral("l0")));
    EXPECT_EQ(browser.sourceLine(browser.shownQuotes()[0]), QStringLiteral("alpha \u00B7 00:00"));
    EXPECT_EQ(browser.selectedExportTitle(), QStringLiteral("This Code\u2019s Quotes (CSV)\u2026"));
    EXPECT_EQ(browser.selectedExportName(), QStringLiteral("Parent Quotes"));

    // Expansion survives choosing another code and back.
    const QUuid opened = browser.shownQuotes()[0].id;
    browser.toggleExpanded(opened);
    select(child.id);
    select(parent.id);
    EXPECT_TRUE(browser.isExpanded(opened));
}

TEST_F(CodeBrowserStateTest, TwoRangesOfOneLineKeepTheirStoredOrderAndCodingElsewhereShowsAtOnce)
{
    const QList<Segment> lines
        = addLines(addRecording(QStringLiteral("R")), { QStringLiteral("Late shifts, early starts.") });
    const Code rota = addCode(QStringLiteral("Rota"));
    // The later range is stored first on purpose. Sorting by position in the line would put "Late
    // shifts" (0 to 11) ahead of "early starts" (13 to 25), and the expectation below would fail.
    addAssignment(lines[0], rota, CodeAssignmentStatus::accepted, std::pair<qint64, qint64> { 13, 25 });
    addAssignment(lines[0], rota, CodeAssignmentStatus::accepted, std::pair<qint64, qint64> { 0, 11 });
    reload();
    select(rota.id);
    EXPECT_THAT(texts(browser.shownQuotes()),
                testing::ElementsAre(QStringLiteral("early starts"), QStringLiteral("Late shifts")));

    // The transcript editor codes the whole line: the session's announcement brings it here.
    addAssignment(lines[0], rota);
    // Coding the whole line does not absorb the two ranges inside it; it counts as a third quote.
    EXPECT_EQ(browser.shownQuotes().size(), 3);
}

// The quotations are read again only for a change to what they show: their codes' coding, and the lines, speakers
// and names of the interviews they quote.
TEST_F(CodeBrowserStateTest, AQuotationOpensOnlyWithTheLinesAroundItInHand)
{
    const Recording ward = addRecording(QStringLiteral("Ward"));
    const QList<Segment> lines
        = addLines(ward, { QStringLiteral("Before."), QStringLiteral("Nights."), QStringLiteral("After.") });
    const Code fatigue = addCode(QStringLiteral("Fatigue"));
    addAssignment(lines[1], fatigue);
    reload();

    // Opened the moment the quotation shows, before the lines around it are read: it stays closed until they are.
    std::optional<bool> openAtOnce;
    const auto opening = QObject::connect(&browser, &CodeBrowserState::quotesChanged, &browser, [&] {
        // The second condition asks whether a value is set, not whether it is true. It limits the
        // handler to one toggle; another would undo the first.
        if (browser.shownQuotes().isEmpty() || openAtOnce)
            return;
        const CodeQuote quote = browser.shownQuotes().first();
        browser.toggleExpanded(quote.id);
        openAtOnce = browser.isExpanded(quote.id) && !quote.previousContext;
    });
    QSignalSpy contexts(&browser, &CodeBrowserState::contextsChanged);
    select(fatigue.id);
    QObject::disconnect(opening);
    ASSERT_EQ(openAtOnce, false);
    // The spy was created after the reload, so it counts the selection alone: the surrounding
    // lines arrive in a single announcement.
    ASSERT_EQ(contexts.count(), 1);
    const CodeQuote shown = browser.shownQuotes().first();
    // The request made too early is remembered, not dropped: the quote opens by itself once its
    // neighbours are there.
    EXPECT_TRUE(browser.isExpanded(shown.id));
    EXPECT_EQ(shown.previousContext.value_or(CodeQuote::Context {}).text, QStringLiteral("Before."));
    EXPECT_EQ(shown.nextContext.value_or(CodeQuote::Context {}).text, QStringLiteral("After."));

    // Read again after a change, it stays open with the lines it had until the new ones arrive.
    Segment edited = lines[2];
    edited.text = QStringLiteral("Later.");
    // Taken at the moment the new quotes are announced, before their contexts are checked.
    // Starting at false makes the test fail as well if no announcement comes.
    bool stayedOpen = false;
    const auto reread = QObject::connect(&browser, &CodeBrowserState::quotesChanged, &browser,
                                         [&] { stayedOpen = browser.isExpanded(shown.id); });
    session().updateSegment(edited);
    ASSERT_TRUE(QuilletTest::settle(session()));
    QObject::disconnect(reread);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(browser.shownQuotes().first().nextContext.value_or(CodeQuote::Context {}).text, QStringLiteral("Later."));
}

TEST_F(CodeBrowserStateTest, OnlyChangesToWhatIsQuotedReadTheQuotationsAgain)
{
    // The recording and speaker are not const because the cases below rename them in place,
    // through lambdas that capture by reference.
    Recording ward = addRecording(QStringLiteral("Ward"));
    Speaker ana = addSpeaker(ward, QStringLiteral("Ana"));
    const QList<Segment> wardLines = addLines(
        ward, { QStringLiteral("Before."), QStringLiteral("Nights."), QStringLiteral("After.") }, { ana.id });
    const QList<Segment> otherLines = addLines(addRecording(QStringLiteral("Other")), { QStringLiteral("Money.") });
    const Code fatigue = addCode(QStringLiteral("Fatigue"));
    const Code money = addCode(QStringLiteral("Money"));
    addAssignment(wardLines[1], fatigue);
    reload();
    select(fatigue.id);
    // Created after the selection has settled, so the first read of the quotes is not counted.
    QSignalSpy reads(&browser, &CodeBrowserState::quotesChanged);

    // Coding of another code, in another interview or in this one, and a new code: nothing quoted changed.
    addAssignment(otherLines[0], money);
    // This line is the context of the shown quote, but a context shows text and speaker, not
    // coding, so a different code on it needs no new read.
    addAssignment(wardLines[0], money);
    addCode(QStringLiteral("Unused"));
    EXPECT_EQ(reads.count(), 0);
    // The list of codes did follow the new code; just the quotes were left alone.
    EXPECT_EQ(browser.codes().size(), 3);

    // One change and the check that it became visible. The rows run in order on the same project,
    // so each starts from what the earlier ones left behind.
    struct Case
    {
        const char *name;
        std::function<void()> change;
        std::function<bool(const CodeQuote &)> shows;
    };
    const QList<Case> cases {
        { "the line before the quotation is edited",
          [&] {
              Segment edited = wardLines[0];
              edited.text = QStringLiteral("Earlier.");
              session().updateSegment(edited);
          },
          [](const CodeQuote &quote) { return quote.previousContext->text == QStringLiteral("Earlier."); } },
        { "the speaker is renamed",
          [&] {
              ana.displayName = QStringLiteral("Ana B.");
              session().updateSpeaker(ana);
          },
          [](const CodeQuote &quote) { return quote.speakerName == QStringLiteral("Ana B."); } },
        { "the interview is renamed",
          [&] {
              ward.displayName = QStringLiteral("Night ward");
              session().updateRecording(ward);
          },
          [](const CodeQuote &quote) { return quote.recordingName == QStringLiteral("Night ward"); } },
        { "the line after is coded with the same code", [&] { addAssignment(wardLines[2], fatigue); },
          [](const CodeQuote &quote) { return quote.text == QStringLiteral("Nights. After."); } },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        // Resetting the spy gives each row its own count. Expecting exactly 1 catches a missed
        // change as well as a change that is read twice.
        reads.clear();
        row.change();
        ASSERT_TRUE(QuilletTest::settle(session()));
        EXPECT_EQ(reads.count(), 1);
        // This holds for the last row too: the newly coded line joins the existing passage and
        // does not add a second one.
        ASSERT_EQ(browser.shownQuotes().size(), 1);
        EXPECT_TRUE(row.shows(browser.shownQuotes().first()));
    }
}

TEST_F(CodeBrowserStateTest, AFailedReadKeepsWhatIsShown)
{
    const QList<Segment> lines = addLines(addRecording(QStringLiteral("R")), { QStringLiteral("x") });
    const Code kept = addCode(QStringLiteral("Kept"));
    addAssignment(lines[0], kept);
    reload();
    select(kept.id);
    ASSERT_EQ(browser.shownQuotes().size(), 1);
    // Written behind the session's back, so nothing reloads before the failing read.
    runSql(QStringLiteral("INSERT INTO code (id, projectId, name, colorHex, definition, createdAt, updatedAt) VALUES "
                          "('6F9619FF-8B86-D011-B42D-00C04FC964FF', '6F9619FF-8B86-D011-B42D-00C04FC964F0', 'Added', "
                          "'#123456', '', '2026-01-01 00:00:00.000', '2026-01-01 00:00:00.000');"
                          "DROP TABLE segment;"));

    reload();
    ASSERT_TRUE(browser.loadError());
    // The codes were read; the quotations could not be, and the ones shown stay.
    EXPECT_EQ(browser.codes().size(), 2);
    EXPECT_EQ(browser.shownQuotes().size(), 1);
    EXPECT_EQ(browser.detail(), CodeBrowserState::Detail::quotes);
    EXPECT_TRUE(browser.canExport());
}

TEST_F(CodeBrowserStateTest, TheSelectedCodesQuotesExportAsShown)
{
    // The comma and quotation marks here, and the line break in the second line's text, are
    // characters that CSV has to quote. The export is correct if they come back unchanged.
    const Recording ward = addRecording(QStringLiteral("Ward, \"east\""));
    const QList<Segment> lines = addLines(ward, { QStringLiteral("One."), QStringLiteral("Two,\nthree.") },
                                          { addSpeaker(ward, QStringLiteral("Ana")).id });
    const Code trust = addCode(QStringLiteral("Trust"));
    addAssignment(lines[0], trust);
    addAssignment(lines[1], trust);
    reload();
    select(trust.id);

    const QList<QStringList> records = exported(&CodeBrowserState::exportSelectedCodeQuotes);
    // Sub-codes are included by default, but this code has none, so the name does not mention
    // them.
    EXPECT_EQ(suggestedNames, QStringList { QStringLiteral("Trust Quotes") });
    // A header and one row: the two neighbouring lines are exported as the joined passage, not as
    // separate assignments.
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].join(u'|'),
              QStringLiteral("Code|Quote|Recording|Timecode|Speaker|Status|Source|AI Rationale"));
    EXPECT_EQ(records[1],
              (QStringList { QStringLiteral("Trust"), QStringLiteral("One. Two,\nthree."),
                             QStringLiteral("Ward, \"east\""), QStringLiteral("00:00\u201300:19"),
                             QStringLiteral("Ana"), QStringLiteral("accepted"), QString(), QString() }));
}

TEST_F(CodeBrowserStateTest, TheAuditTrailListsEveryDecisionInAConsistentOrder)
{
    const Recording b = addRecording(QStringLiteral("b"));
    const Recording a = addRecording(QStringLiteral("A"));
    const QList<Segment> bLines = addLines(b, { QStringLiteral("b line") });
    const QList<Segment> aLines = addLines(a, { QStringLiteral("a line") });
    // Two codes whose names are equal when case is ignored. A sort that stopped at that comparison
    // could leave their rows mixed.
    const Code upper = addCode(QStringLiteral("Beta"));
    const Code lower = addCode(QStringLiteral("beta"));
    const Code alpha = addCode(QStringLiteral("alpha"));
    // Interleaved on purpose: rows of names that differ only in case must not mix.
    addAssignment(bLines[0], upper);
    addAssignment(aLines[0], lower);
    // The range from 0 to 1 cuts "a line" down to "a". The rationale contains quotation marks and
    // a comma, so it tests the quoting too.
    addAssignment(aLines[0], upper, CodeAssignmentStatus::rejected, std::pair<qint64, qint64> { 0, 1 },
                  CodeAssignmentSource::aiSuggested, QStringLiteral("Mentions \"beta\", twice"));
    addAssignment(bLines[0], lower, CodeAssignmentStatus::pending);
    addAssignment(bLines[0], alpha);
    // Coding of a deleted code or line is left out.
    addAssignment(bLines[0], addCode(QStringLiteral("Deleted")));
    runSql(QStringLiteral("DELETE FROM code WHERE name = 'Deleted'"));
    reload();

    // No code is selected beforehand: this export covers the whole project. Unlike the shown
    // quotes, it includes pending and rejected coding.
    const QList<QStringList> records = exported(&CodeBrowserState::exportAllCodedQuotes);
    EXPECT_EQ(suggestedNames, QStringList { QStringLiteral("Quillet Coded Quotes") });
    QStringList summary;
    // Skips the header and leaves out timecode and speaker. Code, quote and recording come before
    // the space; status, source and rationale follow it. Manual coding has an empty rationale,
    // hence the slash at the end of "accepted/manual/".
    for (const QStringList &record : records.mid(1))
        summary << record.mid(0, 3).join(u'/') + u' ' + record.mid(5).join(u'/');
    // Either case variant may come first, but each keeps its rows together, recordings in name order.
    ASSERT_EQ(summary.size(), 5);
    EXPECT_EQ(summary[0], QStringLiteral("alpha/b line/b accepted/manual/"));
    // The comparison is case-sensitive, so it tells which of the two codes came first. Both orders
    // are accepted, but the rows inside each block are fixed: recording A before b, although b was
    // created first.
    const bool upperFirst = summary[1].startsWith(QStringLiteral("Beta"));
    const QStringList upperRows { QStringLiteral("Beta/a/A rejected/aiSuggested/Mentions \"beta\", twice"),
                                  QStringLiteral("Beta/b line/b accepted/manual/") };
    const QStringList lowerRows { QStringLiteral("beta/a line/A accepted/manual/"),
                                  QStringLiteral("beta/b line/b pending/manual/") };
    EXPECT_EQ(summary.mid(1), upperFirst ? upperRows + lowerRows : lowerRows + upperRows);
}

} // namespace
