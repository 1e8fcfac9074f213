/*
 * Turns one project record into the methodology report, as Markdown text or as a styled document
 * that is then encoded to DOCX or PDF bytes. Both renderings walk the same five sections in the
 * same order and take their figures and longer shared texts from MethodologyReportContent, which
 * keeps the numbers alike across formats. The Markdown path collects lines in a list and joins
 * them at the end, while the styled path appends runs of text, each with its own attributes and
 * line breaks. The helpers come in pairs, one per path, so a change to one section's content
 * usually has to be made twice.
 */
#include "MethodologyReportFormatter.h"

#include "AppKitDocxEncoder.h"
#include "CodeTree.h"
#include "MethodologyReportContent.h"
#include "StyledTextLayout.h"

#include <BrevaneModel/TextService.h>

#include <QStringList>

#include <algorithm>

using Content = MethodologyReportContent;

namespace {

// QString::number ignores the user's locale and adds no group separators, so 12345 prints as
// "12345" on every machine.
QString count(qint64 value)
{
    return QString::number(value);
}

// ---- Markdown ----

void appendStudyFrameMarkdown(const StudyFrame &frame, QStringList &lines)
{
    // An empty frame adds nothing, not even a blank line, because the overview bullets before it
    // already end with one. In a partly filled frame each empty field loses its whole line, label
    // included.
    if (frame.isEmpty()) {
        return;
    }
    lines << QStringLiteral("### Study Frame");
    if (!frame.researchQuestion.isEmpty()) {
        lines << QStringLiteral("- **Research Question**: ") + frame.researchQuestion;
    }
    if (!frame.scope.isEmpty()) {
        lines << QStringLiteral("- **Scope**: ") + frame.scope;
    }
    if (!frame.workingLens.isEmpty()) {
        lines << QStringLiteral("- **Working Lens**: ") + frame.workingLens;
    }
    // An empty entry becomes a blank line once the list is joined; it ends the bullet list before
    // the next heading.
    lines << QString();
}

// Called last by appendAnalyticTrailMarkdown, so its heading sits under the Analytic Trail section
// at the same level as the individual trails.
void appendSynthesisAuditMarkdown(const MethodologyReportData &data, QStringList &lines)
{
    const std::optional<Content::SynthesisAudit> audit = Content::synthesisAudit(data);
    // The optional must be tested before the reads through audit-> below.
    if (!audit) {
        return;
    }
    lines << QStringLiteral("#### AI Synthesis Candidate Audit") << QString() << Content::auditIntroduction()
          << QString();
    lines << QStringLiteral("- **Total Candidates**: ") + count(audit->total)
          << QStringLiteral("- **Accepted as Findings**: ") + count(audit->accepted)
          << QStringLiteral("- **Dismissed**: ") + count(audit->dismissed)
          << QStringLiteral("- **Pending Review**: ") + count(audit->pending) << QString();
    // Group headings are bold text and not Markdown headings, so they stay out of the heading
    // outline. The empty entry after each group keeps its list apart from the next group's
    // heading.
    for (const Content::AuditGroup &group : audit->groups) {
        lines << QStringLiteral("**") + group.heading + QStringLiteral("**");
        for (const QString &line : group.lines) {
            lines << QStringLiteral("- ") + line;
        }
        lines << QString();
    }
}

void appendAnalyticTrailMarkdown(const MethodologyReportData &data, QStringList &lines)
{
    const QList<Content::AnalyticTrail> trails = Content::analyticTrails(data);
    const qint64 unlinked = Content::unlinkedAcceptedEvidenceCount(data);
    // The section is dropped only when all three sources are empty. The candidate test matters
    // because the audit is printed by the last call in this function: with no trails, no unlinked
    // excerpts and two candidates, returning here would lose the audit.
    if (trails.isEmpty() && unlinked == 0 && data.synthesisCandidates.isEmpty()) {
        return;
    }
    lines << QStringLiteral("### Analytic Trail (researcher-authored)") << QString() << Content::trailIntroduction();
    if (unlinked > 0) {
        lines << QStringLiteral("> **Evidence Review Queue**: ") + Content::queueSentence(unlinked) << QString();
    }
    // Separates the introduction from the first trail heading. When the queue note is printed it
    // has already added a blank line of its own, so two stand here instead of one.
    lines << QString();
    for (const Content::AnalyticTrail &trail : trails) {
        lines << QStringLiteral("#### ") + trail.title;
        // Covers both an absent focus and one that is present but empty; the presence test has to
        // come first because the second half dereferences the optional.
        if (trail.focus && !trail.focus->isEmpty()) {
            lines << QStringLiteral("- **Reading Focus**: ") + *trail.focus;
        }
        // A trail without findings is still printed, with a placeholder, so that a trail holding
        // only memos, or nothing yet, stays visible in the report.
        if (trail.findings.isEmpty()) {
            lines << QStringLiteral("- *No findings assigned yet.*");
        } else {
            lines << QStringLiteral("- **Working Findings**:");
            for (const Content::AnalyticFinding &item : trail.findings) {
                // Indentation carries the nesting: two spaces put the finding under "Working
                // Findings", and four put its claim under the finding. Changing one depth without
                // the other breaks the hierarchy.
                lines << QStringLiteral("  - **") + item.finding.title + QStringLiteral("** — ")
                        + displayName(item.finding.status) + QStringLiteral("; ") + item.evidenceDescription;
                if (!item.finding.claim.isEmpty()) {
                    lines << QStringLiteral("    - ") + item.finding.claim;
                }
            }
        }
        if (trail.memos.isEmpty()) {
            lines << QStringLiteral("- *No research memos assigned yet.*");
        } else {
            lines << QStringLiteral("- **Researcher Memos**:");
            for (const ResearchMemo &memo : trail.memos) {
                // The bold markers enclose both the kind and the title, unlike a finding, where
                // the bold ends after the title and the status follows in plain text.
                lines << QStringLiteral("  - **") + displayName(memo.kind) + QStringLiteral(": ")
                        + Content::memoTitle(memo) + QStringLiteral("**");
                if (!memo.body.isEmpty()) {
                    lines << QStringLiteral("    - ") + memo.body;
                }
            }
        }
        lines << QString();
    }
    // Runs whether or not any trail was printed, and adds nothing when there are no candidates.
    appendSynthesisAuditMarkdown(data, lines);
}

// ---- Styled text ----

struct Styles
{
    // All sizes and greys of the styled forms are set here, and attributedString hands one
    // constant instance to the helpers, so a change reaches the DOCX and the PDF alike.
    TextAttributes title = TextAttributes::boldSystemFont(28);
    TextAttributes subtitle = TextAttributes::systemFont(14);
    TextAttributes meta = TextAttributes::systemFont(11).withGrey(0.4);
    TextAttributes citeHeading = TextAttributes::boldSystemFont(16);
    TextAttributes citeBody = TextAttributes::systemFont(11);
    TextAttributes section = TextAttributes::boldSystemFont(18);
    TextAttributes body = TextAttributes::systemFont(12);
    TextAttributes heading = TextAttributes::boldSystemFont(14);
    TextAttributes definition = TextAttributes::italicSystemFont(11).withGrey(0.35);
    // Not the same as meta: meta serves the lines right under the report title, while this style
    // serves secondary text in the sections, such as claims, memo bodies, audit lines,
    // placeholders and code dates.
    TextAttributes metadata = TextAttributes::systemFont(10).withGrey(0.45);
};

// Unlike the Markdown helpers, which rely on the final join for line breaks, the styled helpers
// must put a newline into each piece of text; without it two lines would run together.
void appendStudyFrameAttributed(const StudyFrame &frame, StyledDocument &document, const Styles &styles)
{
    if (frame.isEmpty()) {
        return;
    }
    document.append(QStringLiteral("Study Frame\n"), styles.heading);
    // The array order is the print order. Each label already holds its colon and space, so the
    // loop only adds the value and a newline.
    const std::pair<QString, QString> fields[] = {
        { QStringLiteral("Research Question: "), frame.researchQuestion },
        { QStringLiteral("Scope: "), frame.scope },
        { QStringLiteral("Working Lens: "), frame.workingLens },
    };
    for (const auto &[label, value] : fields) {
        if (!value.isEmpty()) {
            document.append(label + value + u'\n', styles.body);
        }
    }
    document.append(QStringLiteral("\n"), styles.body);
}

void appendSynthesisAuditAttributed(const MethodologyReportData &data, StyledDocument &document, const Styles &styles)
{
    const std::optional<Content::SynthesisAudit> audit = Content::synthesisAudit(data);
    if (!audit) {
        return;
    }
    document.append(QStringLiteral("AI Synthesis Candidate Audit\n"), styles.heading);
    document.append(Content::auditIntroduction() + QStringLiteral("\n\n"), styles.body);
    document.append(QStringLiteral("Total Candidates: ") + count(audit->total) + u'\n', styles.body);
    document.append(QStringLiteral("Accepted as Findings: ") + count(audit->accepted) + u'\n', styles.body);
    document.append(QStringLiteral("Dismissed: ") + count(audit->dismissed) + u'\n', styles.body);
    // The second newline leaves an empty line between the four counts and the first group.
    document.append(QStringLiteral("Pending Review: ") + count(audit->pending) + QStringLiteral("\n\n"), styles.body);
    for (const Content::AuditGroup &group : audit->groups) {
        document.append(group.heading + u'\n', styles.body);
        for (const QString &line : group.lines) {
            // The bullet is an ordinary character in the text, not list formatting.
            document.append(QStringLiteral("• ") + line + u'\n', styles.metadata);
        }
        document.append(QStringLiteral("\n"), styles.body);
    }
}

void appendAnalyticTrailAttributed(const MethodologyReportData &data, StyledDocument &document, const Styles &styles)
{
    const QList<Content::AnalyticTrail> trails = Content::analyticTrails(data);
    const qint64 unlinked = Content::unlinkedAcceptedEvidenceCount(data);
    // The same condition as in appendAnalyticTrailMarkdown, written as less than one instead of
    // equal to zero. Keep the two in step, or a project could show this section in one format and
    // not in another.
    if (trails.isEmpty() && unlinked < 1 && data.synthesisCandidates.isEmpty()) {
        return;
    }
    document.append(QStringLiteral("Analytic Trail (researcher-authored)\n"), styles.heading);
    document.append(Content::trailIntroduction() + QStringLiteral("\n\n"), styles.body);
    if (unlinked >= 1) {
        document.append(QStringLiteral("Evidence Review Queue: ") + Content::queueSentence(unlinked)
                            + QStringLiteral("\n\n"),
                        styles.metadata);
    }
    for (const Content::AnalyticTrail &trail : trails) {
        document.append(trail.title + u'\n', styles.heading);
        if (trail.focus && !trail.focus->isEmpty()) {
            document.append(QStringLiteral("Reading Focus: ") + *trail.focus + u'\n', styles.body);
        }
        if (trail.findings.isEmpty()) {
            document.append(QStringLiteral("No findings assigned yet.\n"), styles.metadata);
        } else {
            document.append(QStringLiteral("Working Findings\n"), styles.body);
            for (const Content::AnalyticFinding &item : trail.findings) {
                document.append(QStringLiteral("• ") + item.finding.title + QStringLiteral(" — ")
                                    + displayName(item.finding.status) + QStringLiteral("; ") + item.evidenceDescription
                                    + u'\n',
                                styles.body);
                if (!item.finding.claim.isEmpty()) {
                    document.append(QStringLiteral("  ") + item.finding.claim + u'\n', styles.metadata);
                }
            }
        }
        if (trail.memos.isEmpty()) {
            // The placeholder brings its own empty line, whereas a filled memo list gets it from
            // the append after the loop. Either way one empty line closes the trail.
            document.append(QStringLiteral("No research memos assigned yet.\n\n"), styles.metadata);
        } else {
            document.append(QStringLiteral("Researcher Memos\n"), styles.body);
            for (const ResearchMemo &memo : trail.memos) {
                document.append(QStringLiteral("• ") + displayName(memo.kind) + QStringLiteral(": ")
                                    + Content::memoTitle(memo) + u'\n',
                                styles.body);
                if (!memo.body.isEmpty()) {
                    document.append(QStringLiteral("  ") + memo.body + u'\n', styles.metadata);
                }
            }
            document.append(QStringLiteral("\n"), styles.body);
        }
    }
    appendSynthesisAuditAttributed(data, document, styles);
}

} // namespace

// Reads neither the clock nor the tool version, so unlike the styled forms the Markdown carries no
// generation date and no citation block.
QString MethodologyReportFormatter::markdown(const MethodologyReportData &data)
{
    const ReportStatistics statistics = Content::computeStatistics(data);
    QStringList lines;
    // Addition binds tighter than the stream operator, so each label and its value form one list
    // entry. One entry is one output line, and an empty QString is a blank line.
    lines << QStringLiteral("# Methodology Report: ") + data.project.title << QString()
          << QStringLiteral("## 1. Project Overview") << QString()
          << QStringLiteral("- **Total Recordings**: ") + count(data.recordings.size())
          << QStringLiteral("- **Total Audio Duration**: ") + statistics.durationString
          << QStringLiteral("- **Transcription Engine**: ") + Content::transcriptionEngineText() << QString();

    appendStudyFrameMarkdown(data.project.studyFrame(), lines);
    appendAnalyticTrailMarkdown(data, lines);

    lines << QStringLiteral("## 2. Codebook") << QString();
    if (data.codes.isEmpty()) {
        lines << QStringLiteral("*No codes defined.*") << QString();
    } else {
        // The sort works in place and the data is constant, hence the copy. Stability keeps names
        // that compare as equal in their input order, so repeated exports do not swap them.
        QList<Code> codes = data.codes;
        std::stable_sort(codes.begin(), codes.end(), [](const Code &left, const Code &right) {
            return TextService::localizedCaseInsensitiveCompare(left.name, right.name) < 0;
        });
        for (const Code &code : codes) {
            // Codes are listed flat, without their place in the hierarchy, and the definition line
            // appears even when the definition is empty. A code with no entry in the usage map
            // shows 0.
            lines << QStringLiteral("### ") + code.name << QStringLiteral("- **Definition**: ") + code.definition
                  << QStringLiteral("- **Created**: ") + Content::formatDate(code.createdAt)
                  << QStringLiteral("- **Usage Count (Accepted)**: ")
                    + count(statistics.usageCountByCodeId.value(code.id, 0))
                  << QString();
        }
    }

    // The common denominator of the four percentages below. It is 0 for a project without
    // assignments, and that value goes to formatPercentage unchecked.
    const qint64 total = statistics.totalAssignments;
    lines << QStringLiteral("## 3. Coding Process") << QString()
          << QStringLiteral("- **Total Coding Actions**: ") + count(total)
          << QStringLiteral("- **Manual Coding**: ") + count(statistics.manualCount) + QStringLiteral(" (")
            + Content::formatPercentage(statistics.manualCount, total) + u')'
          << QStringLiteral("- **AI-Suggested Coding**: ") + count(statistics.aiSuggestedCount) + QStringLiteral(" (")
            + Content::formatPercentage(statistics.aiSuggestedCount, total) + u')'
          << QStringLiteral("- **Whole-Segment Coding**: ") + count(statistics.wholeSegmentCount) + QStringLiteral(" (")
            + Content::formatPercentage(statistics.wholeSegmentCount, total) + u')'
          << QStringLiteral("- **Selected-Excerpt Coding**: ") + count(statistics.excerptCount) + QStringLiteral(" (")
            + Content::formatPercentage(statistics.excerptCount, total) + u')';
    // Without any AI suggestion there is nothing to take a rate of, so the acceptance line is left
    // out and a fixed sentence stands in for the decision rate.
    if (statistics.aiSuggestedCount < 1) {
        lines << QStringLiteral("- **Researcher Decision Rate**: ") + Content::noSuggestionsDecisionLine();
    } else {
        lines << QStringLiteral("  - **AI Suggestion Acceptance Rate**: ")
                + Content::formatRate(statistics.aiAcceptanceRate)
              << QStringLiteral("- **Researcher Decision Rate**: ") + Content::decisionRateText(statistics);
    }
    lines << QStringLiteral("- **Local Model Used**: ") + statistics.modelName << QString();

    lines << QStringLiteral("## 4. AI Assistance Disclosure") << QString() << Content::disclosureParagraph()
          << QString();
    lines << QStringLiteral("## 5. Data Provenance") << QString() << Content::provenanceParagraph() << QString();
    // The join puts newlines only between entries. As the last entry is empty, the text ends with
    // exactly one newline after the provenance paragraph.
    return lines.join(u'\n');
}

// Supplies the current time and leaves the rest to the overload below. The report shows the UTC
// day, which can differ from the local one: 23:30 on March 4 at five hours behind UTC is printed
// as March 5.
StyledDocument MethodologyReportFormatter::attributedString(const MethodologyReportData &data)
{
    return attributedString(data, QDateTime::currentDateTimeUtc());
}

// Taking the time as a parameter lets a caller fix the printed date and get a repeatable document.
StyledDocument MethodologyReportFormatter::attributedString(const MethodologyReportData &data,
                                                            const QDateTime &generatedAt)
{
    const ReportStatistics statistics = Content::computeStatistics(data);
    // Formatted once and used twice, so the "Generated" line and the citation cannot show
    // different days.
    const QString generated = Content::formatDate(generatedAt);
    const QString &title = data.project.title;
    const Styles styles;
    StyledDocument document;

    document.append(title + u'\n', styles.title);
    document.append(QStringLiteral("Methodology Report\n\n"), styles.subtitle);
    document.append(QStringLiteral("Generated: ") + generated + u'\n', styles.meta);
    document.append(QStringLiteral("Prepared with: ") + data.toolVersion + u'\n', styles.meta);
    document.append(QStringLiteral("Produced by a local-first, on-device research tool — no audio, transcripts, or "
                                   "coding data leave this computer during analysis.\n\n"),
                    styles.meta);
    document.append(QStringLiteral("How to Cite This Analysis\n"), styles.citeHeading);
    // Adjacent literals are joined into one string, so the space at the end of each piece is what
    // separates the words across the source lines. Take care to keep it when rewording.
    document.append(title + QStringLiteral(". Coded and analyzed with ") + data.toolVersion
                        + QStringLiteral(", a local-first, AI-assisted qualitative research tool. Report generated ")
                        + generated
                        + QStringLiteral(". AI-suggested codes served only as researcher-reviewed prompts — every "
                                         "coding decision reflected in this analysis was explicitly accepted or "
                                         "rejected by the human researcher, who retained full editorial authority "
                                         "over the codebook throughout.\n\n"),
                    styles.citeBody);

    document.append(QStringLiteral("1. Project Overview\n"), styles.section);
    document.append(QStringLiteral("Total Recordings: ") + count(data.recordings.size()) + u'\n', styles.body);
    document.append(QStringLiteral("Total Audio Duration: ") + statistics.durationString + u'\n', styles.body);
    document.append(QStringLiteral("Transcription Engine: ") + Content::transcriptionEngineText()
                        + QStringLiteral("\n\n"),
                    styles.body);
    appendStudyFrameAttributed(data.project.studyFrame(), document, styles);
    appendAnalyticTrailAttributed(data, document, styles);

    document.append(QStringLiteral("2. Codebook\n"), styles.section);
    if (data.codes.isEmpty()) {
        document.append(QStringLiteral("No codes defined.\n\n"), styles.metadata);
    } else {
        // The order and depth come from the code tree, not from the sort by name used for
        // Markdown, so the same codes may appear in a different order in the two forms.
        for (const CodeTreeRow &row : CodeTree::flattened(data.codes)) {
            // The heading, definition and metadata of a code are all indented by the same row
            // depth, which moves the block as a whole and shows the nesting of codes.
            document.append(row.code.name + u'\n', styles.heading.indentedForDepth(row.depth));
            // Trimming first means that a definition made only of whitespace is skipped, and that
            // stray line breaks at its ends do not open gaps under the code name.
            const QString definition = TextService::trimmed(row.code.definition);
            if (!definition.isEmpty()) {
                document.append(definition + u'\n', styles.definition.indentedForDepth(row.depth));
            }
            document.append(QStringLiteral("Created ") + Content::formatDate(row.code.createdAt)
                                + QStringLiteral(" · Usage Count (Accepted): ")
                                + count(statistics.usageCountByCodeId.value(row.code.id, 0)) + QStringLiteral("\n\n"),
                            styles.metadata.indentedForDepth(row.depth));
        }
    }

    const qint64 total = statistics.totalAssignments;
    // Holds total, document and styles by reference, so it is valid only inside this function.
    // With 3 manual codings out of 12 it writes "Manual Coding: 3 (", then the result of
    // formatPercentage(3, 12), then the closing bracket.
    const auto countLine = [&](const QString &label, qint64 value) {
        document.append(label + count(value) + QStringLiteral(" (") + Content::formatPercentage(value, total)
                            + QStringLiteral(")\n"),
                        styles.body);
    };
    document.append(QStringLiteral("3. Coding Process\n"), styles.section);
    document.append(QStringLiteral("Total Coding Actions: ") + count(total) + u'\n', styles.body);
    countLine(QStringLiteral("Manual Coding: "), statistics.manualCount);
    countLine(QStringLiteral("AI-Suggested Coding: "), statistics.aiSuggestedCount);
    countLine(QStringLiteral("Whole-Segment Coding: "), statistics.wholeSegmentCount);
    countLine(QStringLiteral("Selected-Excerpt Coding: "), statistics.excerptCount);
    // The same case split as in markdown(), so both forms switch to the fixed sentence at the same
    // point.
    if (statistics.aiSuggestedCount < 1) {
        document.append(QStringLiteral("Researcher Decision Rate: ") + Content::noSuggestionsDecisionLine() + u'\n',
                        styles.body);
    } else {
        document.append(QStringLiteral("AI Suggestion Acceptance Rate: ")
                            + Content::formatRate(statistics.aiAcceptanceRate) + u'\n',
                        styles.body);
        document.append(QStringLiteral("Researcher Decision Rate: ") + Content::decisionRateText(statistics) + u'\n',
                        styles.body);
    }
    document.append(QStringLiteral("Local Model Used: ") + statistics.modelName + QStringLiteral("\n\n"), styles.body);

    document.append(QStringLiteral("4. AI Assistance Disclosure\n"), styles.section);
    document.append(Content::disclosureParagraph() + QStringLiteral("\n\n"), styles.body);
    document.append(QStringLiteral("5. Data Provenance\n"), styles.section);
    // A single newline here, where the other sections end with two, because no section follows.
    document.append(Content::provenanceParagraph() + u'\n', styles.body);
    return document;
}

// Goes through the overload that reads the clock, as pdf(data) does, so a DOCX and a PDF requested
// on either side of midnight UTC carry different dates.
QByteArray MethodologyReportFormatter::docx(const MethodologyReportData &data)
{
    return AppKitDocxEncoder::encode(attributedString(data));
}

// Builds a new styled document on each call; a caller that already has one can pass it to the
// overload below instead.
QByteArray MethodologyReportFormatter::pdf(const MethodologyReportData &data)
{
    return pdf(attributedString(data));
}

// Lays out a finished document as it stands, so the date and content are those fixed when it was
// built. Use this to get a PDF that matches a document already shown or exported.
QByteArray MethodologyReportFormatter::pdf(const StyledDocument &document)
{
    return StyledTextLayout::pdf(document);
}
