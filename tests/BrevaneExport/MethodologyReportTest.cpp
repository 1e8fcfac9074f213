/*
 * Checks the methodology report at two levels: the computed content (statistics, trails, synthesis
 * audit, value formats) and its Markdown, styled, DOCX and PDF forms. Each test starts from
 * emptyData, adds linked model values from the fixtures and the local builders, and compares
 * results with literal text or numbers. Input lists are often given out of order on purpose, so
 * that the expected order can only come from the report code. The DOCX is read back through
 * DocxContent and the PDF through outside tools.
 */
#include "DocxContent.h"
#include "ExportFixtures.h"
#include "OutsideTools.h"
#include "QtPrinters.h"

#include <BrevaneExport/MethodologyReportContent.h>
#include <BrevaneExport/MethodologyReportFormatter.h>
#include <BrevaneModel/GraphemeText.h>

#include <gmock/gmock.h>

#include <QTimeZone>

namespace {

using namespace ExportFixtures;
using Content = MethodologyReportContent;
using testing::HasSubstr;
using testing::Not;

// Times are given as small second counts in UTC, so tests can order items with numbers such as 10
// and 20 and the machine's time zone has no influence.
QDateTime at(qint64 secondsSinceEpoch)
{
    return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch, Qt::UTC);
}

// The range ends at the number of user-visible characters, not UTF-16 units, so the suggestion
// covers the whole segment. The source is overwritten afterwards because the fixture marks
// assignments as manual.
CodeAssignment suggested(const Segment &segment, const Code &code, CodeAssignmentStatus status)
{
    CodeAssignment value = assignment(segment, code, status, 0, GraphemeText::count(segment.text));
    value.source = CodeAssignmentSource::aiSuggested;
    return value;
}

// One instant fills both time fields, so a question built here cannot show which of the two a sort
// uses.
ResearchQuestion question(const QString &text, qint64 createdAt, const QString &focus = {})
{
    return ResearchQuestion { newId(), text, focus, at(createdAt), at(createdAt) };
}

// The status is fixed to supported, which the Markdown prints as "Supported". The updatedAt
// argument also sets the creation time.
Finding finding(const QString &title, std::optional<QUuid> questionId, qint64 updatedAt, const QString &claim = {})
{
    Finding value;
    value.id = newId();
    value.title = title;
    value.claim = claim;
    value.researchQuestionId = questionId;
    value.status = Finding::Status::supported;
    value.createdAt = at(updatedAt);
    value.updatedAt = at(updatedAt);
    return value;
}

// An empty title is allowed and is how the tests reach the "Untitled memo" text. Passing no
// question id places the memo in the cross-cutting trail.
ResearchMemo memo(const QString &title, std::optional<QUuid> questionId, qint64 updatedAt, const QString &body = {})
{
    ResearchMemo value;
    value.id = newId();
    value.title = title;
    value.body = body;
    value.kind = ResearchMemo::Kind::reflexive;
    value.researchQuestionId = questionId;
    value.updatedAt = at(updatedAt);
    return value;
}

// Only the ids of the finding and the assignment are kept, so both objects must also be added to
// the report data for the link to lead anywhere.
FindingEvidence evidence(const Finding &finding, const CodeAssignment &assignment, FindingEvidence::Role role)
{
    return FindingEvidence { newId(), finding.id, assignment.id, role, QString(), at(1) };
}

// The links carry random ids that match no assignment, so the audit's "cited excerpts" figure can
// only be a count of links. An accepted candidate still needs its acceptedFindingId set by the
// test.
SynthesisCandidate candidate(const QUuid &questionId, const QString &claim, SynthesisCandidate::Status status,
                             qint64 createdAt, int links = 0)
{
    SynthesisCandidate value;
    value.id = newId();
    value.researchQuestionId = questionId;
    value.claim = claim;
    value.model = QStringLiteral("qwen2.5:3b");
    value.status = status;
    value.createdAt = at(createdAt);
    for (int index = 0; index < links; ++index) {
        value.evidenceLinks.append({ newId(), SynthesisCandidate::EvidenceRole::supports });
    }
    return value;
}

// Holds only a project title and a tool version; the lists stay empty, which is the baseline the
// other tests build on.
MethodologyReportData emptyData(const QString &title = QStringLiteral("Pilot"))
{
    MethodologyReportData data;
    data.project.title = title;
    data.toolVersion = QStringLiteral("Quillet 1.0");
    return data;
}

TEST(MethodologyReportTest, EmptyProjectMarkdownIsTheSkeletonWithZeroes)
{
    // The three long passages come from the content class itself, so this test fixes the layout
    // and the zero values but not the wording of those passages.
    const QString expected
        = QStringLiteral("# Methodology Report: Pilot\n\n## 1. Project Overview\n\n- **Total Recordings**: 0\n"
                         "- **Total Audio Duration**: 0m\n- **Transcription Engine**: %1\n\n## 2. Codebook\n\n*No "
                         "codes defined.*\n\n"
                         "## 3. Coding Process\n\n- **Total Coding Actions**: 0\n- **Manual Coding**: 0 (0%)\n"
                         "- **AI-Suggested Coding**: 0 (0%)\n- **Whole-Segment Coding**: 0 (0%)\n- **Selected-Excerpt "
                         "Coding**: 0 (0%)\n"
                         "- **Researcher Decision Rate**: N/A (no AI suggestions were made in this project)\n"
                         "- **Local Model Used**: Local LLM via Ollama\n\n## 4. AI Assistance Disclosure\n\n%2\n\n"
                         "## 5. Data Provenance\n\n%3\n")
              .arg(Content::transcriptionEngineText(), Content::disclosureParagraph(), Content::provenanceParagraph());
    EXPECT_EQ(MethodologyReportFormatter::markdown(emptyData()), expected);

    // With no AI suggestions the two rates fall back to different values: acceptance is 0 and the
    // decision rate is 100. The Markdown above prints N/A for the latter, so a formatter cannot
    // rely on the number alone.
    const ReportStatistics statistics = Content::computeStatistics(emptyData());
    EXPECT_EQ(statistics.aiAcceptanceRate, 0.0);
    EXPECT_EQ(statistics.researcherDecisionRate, 100.0);
}

TEST(MethodologyReportTest, StatisticsCountSourcesRangesAndDecisions)
{
    MethodologyReportData data = emptyData();
    // The first recording names no model and the third names a later one, so the expected
    // "whisper-turbo" shows that the first model found in list order is used.
    Recording first = recording(QStringLiteral("One"));
    first.durationSeconds = 1800.4;
    Recording second = recording(QStringLiteral("Two"));
    second.durationSeconds = 1800.7;
    second.model = QStringLiteral("whisper-turbo");
    Recording third = recording(QStringLiteral("Three"));
    third.durationSeconds = 0;
    third.model = QStringLiteral("later-model");
    data.recordings = { first, second, third };

    // The text is 4 visible characters, "H", "i", a space and the family emoji, but 11 UTF-16
    // units. A range of 0 to 4 therefore covers the whole segment only if ranges are measured in
    // visible characters.
    const Segment emoji = segment(first.id, std::nullopt, 0, QStringLiteral("Hi 👨‍👩‍👧"));
    const Code trust = code(QStringLiteral("Trust"));
    const Code unused = code(QStringLiteral("Unused"));
    data.segments = { emoji };
    data.codes = { trust, unused };
    // The segment behind this assignment is never added to the data. Its range of 3 to 4 cannot be
    // compared with a text length, and the expected counts below place it among the whole-segment
    // codings.
    CodeAssignment missingSegment = assignment(segment(first.id, std::nullopt, 0, QStringLiteral("gone")), trust,
                                               CodeAssignmentStatus::accepted, 3, 4);
    data.assignments = {
        assignment(emoji, trust, CodeAssignmentStatus::accepted, 0, 4), // the family emoji is one character
        assignment(emoji, trust, CodeAssignmentStatus::rejected, 1, 4),
        assignment(emoji, trust, CodeAssignmentStatus::pending, 0, 3),
        missingSegment,
        suggested(emoji, trust, CodeAssignmentStatus::accepted),
        suggested(emoji, trust, CodeAssignmentStatus::rejected),
        suggested(emoji, trust, CodeAssignmentStatus::pending),
        suggested(emoji, trust, CodeAssignmentStatus::pending),
    };

    const ReportStatistics statistics = Content::computeStatistics(data);
    // The durations are summed before formatting: 1800.4 + 1800.7 + 0 = 3601.1 seconds, which is
    // one hour and no full minute.
    EXPECT_EQ(statistics.durationString, QStringLiteral("1h 0m"));
    EXPECT_EQ(statistics.totalAssignments, 8);
    EXPECT_EQ(statistics.manualCount, 4);
    EXPECT_EQ(statistics.aiSuggestedCount, 4);
    // Six whole segments are the manual 0 to 4 range, the assignment without a segment and the
    // four suggestions. The two excerpts are the ranges 1 to 4 and 0 to 3.
    EXPECT_EQ(statistics.wholeSegmentCount, 6);
    EXPECT_EQ(statistics.excerptCount, 2);
    // Usage counts accepted assignments from both sources: one manual, the one whose segment is
    // absent and one AI suggestion.
    EXPECT_EQ(statistics.usageCountByCodeId.value(trust.id), 3);
    EXPECT_EQ(statistics.usageCountByCodeId.value(unused.id), 0);
    // value() returns 0 for an absent key too, so this separate check proves that an unused code
    // has an entry of its own.
    EXPECT_TRUE(statistics.usageCountByCodeId.contains(unused.id));
    // Pending suggestions stay in the denominator: 1 accepted out of 4 suggestions gives 25%, not
    // 1 out of the 2 decided ones.
    EXPECT_DOUBLE_EQ(statistics.aiAcceptanceRate, 25.0);
    EXPECT_EQ(statistics.aiPendingCount, 2);
    EXPECT_EQ(statistics.aiDecidedCount, 2);
    // A rejection is a decision as much as an acceptance, so 2 of 4 suggestions are decided.
    EXPECT_DOUBLE_EQ(statistics.researcherDecisionRate, 50.0);
    EXPECT_EQ(statistics.modelName, QStringLiteral("whisper-turbo"));

    const QString markdown = MethodologyReportFormatter::markdown(data);
    EXPECT_THAT(markdown.toStdString(),
                HasSubstr("\n  - **AI Suggestion Acceptance Rate**: 25.0%\n"
                          "- **Researcher Decision Rate**: 50.0% (2 of 4 AI suggestions "
                          "explicitly accepted or rejected; 2 still awaiting review)\n"));
    EXPECT_THAT(markdown.toStdString(), HasSubstr("- **Whole-Segment Coding**: 6 (75.0%)\n"));
}

TEST(MethodologyReportTest, ValueFormats)
{
    // Minutes are cut off, not rounded: 3599.9 seconds stay at 59m, and 7384 seconds are 2 hours,
    // 3 minutes and 4 seconds, shown as "2h 3m". Negative and not-a-number input both give "0m".
    const std::pair<double, const char *> durations[] = {
        { 0, "0m" },       { 59.9, "0m" },    { 3599, "59m" }, { 3599.9, "59m" },
        { 3600, "1h 0m" }, { 7384, "2h 3m" }, { -5, "0m" },    { std::numeric_limits<double>::quiet_NaN(), "0m" },
    };
    for (const auto &[seconds, text] : durations) {
        EXPECT_EQ(Content::formatDuration(seconds), QString::fromUtf8(text)) << seconds;
    }
    EXPECT_EQ(Content::formatPercentage(1, 3), QStringLiteral("33.3%"));
    EXPECT_EQ(Content::formatPercentage(0, 4), QStringLiteral("0.0%"));
    EXPECT_EQ(Content::formatPercentage(2, 2), QStringLiteral("100.0%"));
    // A zero total avoids the division and gives "0%" without a decimal, unlike the "0.0%" of a
    // real zero share.
    EXPECT_EQ(Content::formatPercentage(0, 0), QStringLiteral("0%"));
    // 23:30 five hours behind UTC is 04:30 on the next day in UTC.
    const QDateTime evening(QDate(2026, 3, 4), QTime(23, 30), QTimeZone(-5 * 3600));
    EXPECT_EQ(Content::formatDate(evening), QStringLiteral("Mar 5, 2026"));
}

TEST(MethodologyReportTest, AnalyticTrailsFollowQuestionsThenCrossCuttingWork)
{
    MethodologyReportData data = emptyData();
    const Recording interview = recording(QStringLiteral("One"));
    const Segment line = segment(interview.id, std::nullopt, 0, QStringLiteral("Some words"));
    const Code trust = code(QStringLiteral("Trust"));
    // Three accepted assignments and one rejected one share the same segment and code, so they can
    // be told apart only by id when evidence is matched.
    const CodeAssignment linked = assignment(line, trust);
    const CodeAssignment linkedToo = assignment(line, trust);
    const CodeAssignment unlinked = assignment(line, trust);
    const CodeAssignment rejected = assignment(line, trust, CodeAssignmentStatus::rejected);

    // The creation times 200 and 100 run against the order in which the questions are added below,
    // so the trails must be sorted by time to come out as expected.
    const ResearchQuestion later = question(QStringLiteral("Why later?"), 200);
    const ResearchQuestion earlier = question(QStringLiteral("How first?"), 100, QStringLiteral("Care work"));
    const Finding older = finding(QStringLiteral("Older"), earlier.id, 10, QStringLiteral("A claim"));
    const Finding newer = finding(QStringLiteral("Newer"), earlier.id, 20);
    // The question id is random and matches no question in the data, as if the question had been
    // deleted.
    const Finding orphan = finding(QStringLiteral("Orphan"), newId(), 30);
    data.recordings = { interview };
    data.segments = { line };
    data.codes = { trust };
    data.assignments = { linked, linkedToo, unlinked, rejected };
    data.researchQuestions = { later, earlier };
    data.findings = { older, newer, orphan };
    // linkedToo serves two findings, yet it is a single assignment and must count once when linked
    // evidence is subtracted.
    data.findingEvidence = { evidence(older, linked, FindingEvidence::Role::supports),
                             evidence(older, linkedToo, FindingEvidence::Role::complicates),
                             evidence(orphan, linkedToo, FindingEvidence::Role::context) };
    data.researchMemos = { memo(QString(), std::nullopt, 5, QStringLiteral("Body text")) };

    const QList<Content::AnalyticTrail> trails = Content::analyticTrails(data);
    ASSERT_EQ(trails.size(), 3);
    EXPECT_EQ(trails[0].title, QStringLiteral("Research Question: How first?"));
    ASSERT_EQ(trails[0].findings.size(), 2);
    // Within a trail the most recently updated finding comes first: 20 before 10, although the
    // data lists the older one first.
    EXPECT_EQ(trails[0].findings[0].finding.title, QStringLiteral("Newer"));
    EXPECT_EQ(trails[0].findings[0].evidenceDescription,
              QStringLiteral("0 linked excerpts (0 supports · 0 complicates · 0 context)"));
    EXPECT_EQ(trails[0].findings[1].evidenceDescription,
              QStringLiteral("2 linked excerpts (1 supports · 1 complicates · 0 context)"));
    EXPECT_EQ(trails[1].title, QStringLiteral("Research Question: Why later?"));
    // A question without any work still gets its own trail, so the report shows that nothing has
    // been written for it yet.
    EXPECT_TRUE(trails[1].findings.isEmpty() && trails[1].memos.isEmpty());
    EXPECT_EQ(trails[2].title, QStringLiteral("Cross-cutting Research Trail"));
    EXPECT_FALSE(trails[2].focus.has_value());
    // A finding whose question is gone belongs to no trail, but its evidence still counts as linked.
    EXPECT_EQ(Content::unlinkedAcceptedEvidenceCount(data), 1);

    const std::string markdown = MethodologyReportFormatter::markdown(data).toStdString();
    // Of the three accepted assignments two are linked, which leaves one; the rejected assignment
    // is not part of the queue.
    EXPECT_THAT(markdown,
                HasSubstr("> **Evidence Review Queue**: 1 accepted coded excerpt is not linked to a Finding."));
    EXPECT_THAT(markdown,
                HasSubstr("#### Research Question: How first?\n- **Reading Focus**: Care work\n"
                          "- **Working Findings**:\n  - **Newer** — Supported; 0 linked excerpts"));
    // The claim appears as a nested line only where it has text. The placeholder for memos is
    // printed even though the same trail has findings.
    EXPECT_THAT(markdown,
                HasSubstr("  - **Older** — Supported; 2 linked excerpts (1 supports · 1 complicates · "
                          "0 context)\n    - A claim\n- *No research memos assigned yet.*\n\n"));
    EXPECT_THAT(markdown, HasSubstr("- **Researcher Memos**:\n  - **Reflexive: Untitled memo**\n    - Body text\n"));

    // A fourth accepted assignment raises the unlinked count to two, which also switches the
    // sentence from "excerpt is" to "excerpts are".
    data.assignments.append(assignment(line, trust));
    EXPECT_THAT(MethodologyReportFormatter::markdown(data).toStdString(),
                HasSubstr("2 accepted coded excerpts are not linked"));
}

TEST(MethodologyReportTest, SynthesisAuditGroupsLiveQuestionsFirstThenDeletedOnesByIdText)
{
    MethodologyReportData data = emptyData();
    const ResearchQuestion asked = question(QStringLiteral("What matters?"), 100);
    const ResearchQuestion silent = question(QStringLiteral("No drafts here"), 50);
    // As text, the id starting with 0 sorts before the one starting with a. The candidates below
    // are added the other way round, so the expected order cannot come from the input.
    const QUuid goneA = QUuid(QStringLiteral("{aaaaaaaa-0000-0000-0000-000000000000}"));
    const QUuid goneB = QUuid(QStringLiteral("{0bbbbbbb-0000-0000-0000-000000000000}"));
    const Finding kept = finding(QStringLiteral("Kept title"), asked.id, 1);
    // One character more than the 120 the audit shows. The other long claim, of exactly 120
    // characters, marks the limit from the other side.
    const QString longClaim = QString(121, u'x');

    SynthesisCandidate accepted
        = candidate(asked.id, QStringLiteral("Accepted claim"), SynthesisCandidate::Status::accepted, 10, 1);
    accepted.acceptedFindingId = kept.id;
    SynthesisCandidate acceptedGone = candidate(goneA, QStringLiteral("Lost"), SynthesisCandidate::Status::accepted, 5);
    // This id belongs to no finding in the data, which leads to the "(finding later deleted)"
    // text.
    acceptedGone.acceptedFindingId = newId();
    data.researchQuestions = { asked, silent };
    data.findings = { kept };
    data.synthesisCandidates = {
        candidate(asked.id, longClaim, SynthesisCandidate::Status::pending, 5, 2),
        accepted,
        acceptedGone,
        candidate(goneB, QString(120, u'y'), SynthesisCandidate::Status::dismissed, 7),
    };

    const std::optional<Content::SynthesisAudit> audit = Content::synthesisAudit(data);
    ASSERT_TRUE(audit);
    EXPECT_EQ(audit->total, 4);
    EXPECT_EQ(audit->accepted, 2);
    EXPECT_EQ(audit->dismissed, 1);
    EXPECT_EQ(audit->pending, 1);
    // Four candidates fall into three groups: one live question and two deleted ones. The question
    // without candidates gets no group.
    ASSERT_EQ(audit->groups.size(), 3);
    EXPECT_EQ(audit->groups[0].heading, QStringLiteral("What matters?"));
    // Lines within a group run from newest to oldest, so the accepted candidate created at 10
    // precedes the pending one created at 5. The long claim is cut to 120 characters with no
    // ellipsis.
    EXPECT_EQ(audit->groups[0].lines,
              QList<QString>({ QStringLiteral("Accepted — \"Accepted claim\" — 1 cited excerpt — model qwen2.5:3b — "
                                              "became Finding \"Kept title\"."),
                               QStringLiteral("Pending — \"") + QString(120, u'x')
                                   + QStringLiteral("\" — 2 cited excerpts — model qwen2.5:3b.") }));
    EXPECT_EQ(audit->groups[1].heading, QStringLiteral("(research question later deleted)"));
    // The group at index 1 belongs to the id starting with 0, and its 120-character claim is kept
    // whole. The group at index 2 is therefore the one whose accepted finding is gone.
    EXPECT_THAT(audit->groups[1].lines.value(0).toStdString(), HasSubstr(std::string(120, 'y') + "\" — 0 cited"));
    EXPECT_THAT(audit->groups[2].lines.value(0).toStdString(),
                HasSubstr("became Finding \"(finding later deleted)\"."));

    // Candidates alone still open the trail block, which then goes straight into the audit.
    MethodologyReportData onlyCandidates = emptyData();
    onlyCandidates.synthesisCandidates
        = { candidate(goneA, QStringLiteral("c"), SynthesisCandidate::Status::pending, 1) };
    EXPECT_THAT(MethodologyReportFormatter::markdown(onlyCandidates).toStdString(),
                HasSubstr("### Analytic Trail (researcher-authored)\n\n" + Content::trailIntroduction().toStdString()
                          + "\n\n#### AI Synthesis Candidate Audit\n"));
}

TEST(MethodologyReportTest, MarkdownListsCodesFlatByNameAndWritesValuesUnescaped)
{
    MethodologyReportData data = emptyData(QStringLiteral("*Bold* #1"));
    const Code beta = code(QStringLiteral("beta"));
    // This code is a child of beta, yet Markdown must list it before its parent because that form
    // ignores the tree.
    const Code upper = code(QStringLiteral("Alpha"), beta.id, QStringLiteral("  padded  "));
    const Code lower = code(QStringLiteral("alpha"));
    data.codes = { beta, upper, lower };
    StudyFrame frame;
    frame.workingLens = QStringLiteral("Care as labour");
    data.project.setStudyFrame(frame);

    const QString markdown = MethodologyReportFormatter::markdown(data);
    EXPECT_TRUE(markdown.startsWith(QStringLiteral("# Methodology Report: *Bold* #1\n")));
    // The definition keeps its own two leading spaces after the separator space, which makes
    // three. The second code has no definition, and its line is written all the same with nothing
    // after the colon.
    EXPECT_THAT(markdown.toStdString(),
                HasSubstr("\n\n### Study Frame\n- **Working Lens**: Care as labour\n\n## 2. Codebook\n\n"
                          "### Alpha\n- **Definition**:   padded  \n- **Created**: Nov 14, 2023\n"
                          "- **Usage Count (Accepted)**: 0\n\n### alpha\n- **Definition**: \n"));
    // indexOf gives -1 for absent text, which would pass as the smaller side; the check above has
    // already shown that the alpha heading exists.
    EXPECT_LT(markdown.indexOf(QStringLiteral("### alpha")), markdown.indexOf(QStringLiteral("### beta")));
}

TEST(MethodologyReportTest, StyledFormHasTheCodeTreeDatesAndDecisionLines)
{
    MethodologyReportData data = emptyData();
    const Code root = code(QStringLiteral("Root"), std::nullopt, QStringLiteral(" \n "));
    const Code child = code(QStringLiteral("Child"), root.id);
    const Code grandchild = code(QStringLiteral("Grandchild"), child.id, QStringLiteral("Deep"));
    // The codes are added deepest first, so the expected sequence of root before child has to come
    // from the parent links.
    data.codes = { grandchild, child, root };
    const QDateTime generatedAt = at(1'772'600'000); // Mar 4, 2026

    const StyledDocument document = MethodologyReportFormatter::attributedString(data, generatedAt);
    const QString text = document.plainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Pilot\nMethodology Report\n\nGenerated: Mar 4, 2026\n"
                                               "Prepared with: Quillet 1.0\n")));
    EXPECT_THAT(text.toStdString(), HasSubstr("Report generated Mar 4, 2026. AI-suggested"));
    // The root's definition is only whitespace, so the styled form leaves it out and goes from the
    // name straight to the creation line. The Markdown form would keep such a line.
    EXPECT_THAT(text.toStdString(),
                HasSubstr("2. Codebook\nRoot\nCreated Nov 14, 2023 · Usage Count (Accepted): 0\n\n"
                          "Child\n"));
    EXPECT_THAT(text.toStdString(),
                HasSubstr("Researcher Decision Rate: N/A (no AI suggestions were made in this "
                          "project)\nLocal Model Used"));
    // Sections without any content are left out entirely, heading included.
    EXPECT_THAT(text.toStdString(), Not(HasSubstr("Study Frame")));
    EXPECT_THAT(text.toStdString(), Not(HasSubstr("Analytic Trail")));

    for (const StyledRun &run : document.runs()) {
        if (run.text.startsWith(QStringLiteral("Root"))) {
            EXPECT_FALSE(run.attributes.indentPoints.has_value());
        }
        if (run.text.startsWith(QStringLiteral("Deep"))) {
            // The grandchild is two levels below a root, so its definition run carries an indent
            // for depth 2; the root's run has no indent value at all, not a zero.
            EXPECT_EQ(run.attributes, TextAttributes::italicSystemFont(11).withGrey(0.35).indentedForDepth(2));
        }
    }

    // The same runs reach Word: the grandchild's three paragraphs, and the blank line that closes its last run,
    // are indented 40 points (800 twips).
    const QList<DocxContent::Paragraph> paragraphs = DocxContent::paragraphs(MethodologyReportFormatter::docx(data));
    int indented = 0;
    for (const DocxContent::Paragraph &paragraph : paragraphs) {
        if (paragraph.leftIndentTwips == 800) {
            ++indented;
        }
    }
    // Twips are twentieths of a point, so 800 selects exactly the 40-point indent of depth 2 and
    // leaves out the child at depth 1.
    EXPECT_EQ(indented, 4);

    MethodologyReportData noCodes = emptyData();
    const QString styled = MethodologyReportFormatter::attributedString(noCodes).plainText();
    // The asterisks of the Markdown placeholder are markup, so the styled text shows the bare
    // sentence.
    EXPECT_THAT(styled.toStdString(), HasSubstr("2. Codebook\nNo codes defined.\n\n3. Coding Process\n"));
}

TEST(MethodologyReportTest, PdfPagesAreLetterSizedAndNumberedInCentredFooters)
{
    MethodologyReportData data = emptyData(QStringLiteral("Pilot Study Ünïcode"));
    // An empty optional means that the outside tool is missing; the test is then skipped instead
    // of failing.
    const std::optional<QList<OutsideTools::PdfPage>> shortPages
        = OutsideTools::pdfWords(MethodologyReportFormatter::pdf(data));
    if (!shortPages) {
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    }
    ASSERT_EQ(shortPages->size(), 1);
    // Letter paper is 8.5 by 11 inches, which at 72 points per inch is 612 by 792.
    EXPECT_EQ(shortPages->at(0).width, 612);
    EXPECT_EQ(shortPages->at(0).height, 792);

    // Enough codes for several pages.
    for (int index = 0; index < 120; ++index) {
        // The index is padded to three digits, such as "Code 007", so no code name is a prefix of
        // another and each can be searched for on its own below.
        data.codes.append(code(QStringLiteral("Code %1").arg(index, 3, 10, QChar(u'0')), std::nullopt,
                               QStringLiteral("A definition long enough to wrap onto a second line of the page, so "
                                              "that the layout has real paragraphs to break across pages.")));
    }
    const QByteArray pdf = MethodologyReportFormatter::pdf(data);
    const QList<OutsideTools::PdfPage> pages = *OutsideTools::pdfWords(pdf);
    ASSERT_GE(pages.size(), 3);
    for (qsizetype index = 0; index < pages.size(); ++index) {
        const QList<OutsideTools::PdfWord> &words = pages[index].words;
        // Guards the two lookups from the end of the list that follow.
        ASSERT_GE(words.size(), 2);
        const OutsideTools::PdfWord &label = words[words.size() - 2];
        const OutsideTools::PdfWord &number = words.last();
        EXPECT_EQ(label.text, QStringLiteral("Page"));
        EXPECT_EQ(number.text, QString::number(index + 1));
        // The footer is centred when the middle between the left edge of "Page" and the right edge
        // of the number is half the page width, 612 / 2 = 306.
        EXPECT_NEAR((label.xMin + number.xMax) / 2, 306, 1.5);
        // The baseline sits 24 points above the bottom edge: the box ends a little below it.
        EXPECT_GT(number.yMax, 792 - 24);
        EXPECT_LT(number.yMax, 792 - 20);
        // The two footer words are left out because they sit below the text area. The limits are
        // margins of 54 points with half a point of tolerance: 54 to 558 across and 54 to 738
        // down.
        for (const OutsideTools::PdfWord &word : words.mid(0, words.size() - 2)) {
            EXPECT_GE(word.xMin, 53.5);
            EXPECT_LE(word.xMax, 558.5);
            EXPECT_GE(word.yMin, 53.5);
            EXPECT_LE(word.yMax, 738.5);
        }
    }
    // If the tool fails the text is empty, so the checks below fail instead of passing unnoticed.
    const QString text = OutsideTools::pdfText(pdf).value_or(QString());
    EXPECT_THAT(text.toStdString(), HasSubstr("Pilot Study Ünïcode"));
    for (int index = 0; index < 120; ++index) {
        // Finding every name shows that no code was lost where the text moves from one page to the
        // next.
        EXPECT_TRUE(text.contains(QStringLiteral("Code %1").arg(index, 3, 10, QChar(u'0')))) << index;
    }
}

} // namespace
