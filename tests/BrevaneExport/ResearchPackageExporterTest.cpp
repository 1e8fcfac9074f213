/*
 * Tests the research package from the outside: a zip is built from contents made in memory,
 * external tools list and extract its members, and DocxContent and pdftotext read documents
 * inside. Further tests call the file naming functions directly, watch the progress and
 * cancellation callbacks, and check the row order of CodedQuoteRows. The archive test needs unzip,
 * xmllint and python3 and is skipped without them; the PDF text is compared only when pdftotext is
 * there too.
 */
#include "DocxContent.h"
#include "ExportFixtures.h"
#include "OutsideTools.h"
#include "QtPrinters.h"

#include <BrevaneExport/CodedQuoteRows.h>
#include <BrevaneExport/ExportCancelled.h>
#include <BrevaneExport/ResearchPackageExporter.h>

#include <gmock/gmock.h>

namespace {

using namespace ExportFixtures;
using testing::ElementsAre;
using testing::HasSubstr;

// The title and version set here reappear in the README as "Project: Pilot" and "Quillet 1.0", so
// changing them breaks the text checks below.
ResearchPackageExporter::Contents contentsWith(const QList<Recording> &recordings)
{
    ResearchPackageExporter::Contents contents;
    contents.project.title = QStringLiteral("Pilot");
    contents.toolVersion = QStringLiteral("1.0");
    contents.recordings = recordings;
    return contents;
}

// Members that a package holds even without recordings, in archive order. The comparison is on
// whole lists, so a reordered member fails as well as a missing one.
const QStringList fixedMembers = {
    QStringLiteral("README.txt"),      QStringLiteral("Methodology Report.pdf"),
    QStringLiteral("Codebook.docx"),   QStringLiteral("Matrices.xlsx"),
    QStringLiteral("Quotations.docx"), QStringLiteral("Coded Quotes (Audit Trail).csv"),
};

TEST(ResearchPackageExporterTest, MembersAndReadmeFollowTheContents)
{
    const QByteArray bare = ResearchPackageExporter::packageZip(contentsWith({}));
    const OutsideTools::ArchiveReport bareReport = OutsideTools::checkArchive(bare, false);
    if (!bareReport.toolsAvailable) {
        GTEST_SKIP() << "unzip, xmllint or python3 is not installed";
    }
    EXPECT_TRUE(bareReport.problems.isEmpty()) << bareReport.problems.join(u'\n').toStdString();
    EXPECT_EQ(bareReport.memberNames, fixedMembers);
    const QString bareReadme = QString::fromUtf8(OutsideTools::extractMember(bare, QStringLiteral("README.txt")));
    EXPECT_TRUE(bareReadme.startsWith(QStringLiteral("Quillet Research Package\n\nProject: Pilot\nGenerated: ")));
    EXPECT_TRUE(bareReadme.endsWith(QStringLiteral("with AI rationale where applicable.")));
    EXPECT_THAT(bareReadme.toStdString(), HasSubstr("\nPrepared with: Quillet 1.0\n"));

    // Three recordings named alike, one without segments; one synthesis candidate.
    const Recording first = recording(QStringLiteral("Interview"));
    // Differs from the others only in case. On a file system that ignores case the transcripts
    // would overwrite one another when extracted, so this one must get a number too.
    const Recording second = recording(QStringLiteral("interview"));
    const Recording third = recording(QStringLiteral("Interview"));
    ResearchPackageExporter::Contents contents = contentsWith({ first, second, third });
    const Speaker ana = speaker(first.id, QStringLiteral("Ana"));
    contents.speakers = { ana };
    contents.segments = { segment(first.id, ana.id, 1, QStringLiteral("First words")),
                          segment(second.id, std::nullopt, 2, QStringLiteral("Second words")) };
    SynthesisCandidate draft;
    draft.id = newId();
    draft.researchQuestionId = newId();
    draft.claim = QStringLiteral("Drafted");
    draft.createdAt = QDateTime::currentDateTimeUtc();
    contents.synthesisCandidates = { draft };

    const QByteArray archive = ResearchPackageExporter::packageZip(contents);
    const OutsideTools::ArchiveReport report = OutsideTools::checkArchive(archive, false);
    EXPECT_TRUE(report.problems.isEmpty()) << report.problems.join(u'\n').toStdString();
    // The optional CSV follows the fixed members, then come the transcripts in recording order.
    // The number goes before the extension, and a name keeps its own letter case.
    const QStringList expectedMembers = fixedMembers
        + QStringList({ QStringLiteral("Synthesis Candidates (Audit Trail).csv"),
                        QStringLiteral("Transcripts/Interview.docx"), QStringLiteral("Transcripts/interview (2).docx"),
                        QStringLiteral("Transcripts/Interview (3).docx") });
    EXPECT_EQ(report.memberNames, expectedMembers);
    const QString readme = QString::fromUtf8(OutsideTools::extractMember(archive, QStringLiteral("README.txt")));
    EXPECT_TRUE(readme.endsWith(QStringLiteral(
        "Synthesis Candidates (Audit Trail).csv — every AI-drafted synthesis candidate (pending, accepted, and "
        "dismissed), with its decision trail.\n"
        "Transcripts/Interview.docx — full transcript of this recording.\n"
        "Transcripts/interview (2).docx — full transcript of this recording.\n"
        "Transcripts/Interview (3).docx — full transcript of this recording.")));

    // The third recording has no segments, yet it still gets a transcript holding just its title.
    const QList<DocxContent::Paragraph> empty = DocxContent::paragraphs(
        OutsideTools::extractMember(archive, QStringLiteral("Transcripts/Interview (3).docx")));
    EXPECT_EQ(DocxContent::plainText(empty).trimmed(), QStringLiteral("Interview"));
    const QString firstTranscript = DocxContent::plainText(
        DocxContent::paragraphs(OutsideTools::extractMember(archive, QStringLiteral("Transcripts/Interview.docx"))));
    EXPECT_THAT(firstTranscript.toStdString(), HasSubstr("Ana: First words"));
    EXPECT_THAT(firstTranscript.toStdString(), testing::Not(HasSubstr("Second words")));

    const std::optional<QString> reportText
        = OutsideTools::pdfText(OutsideTools::extractMember(archive, QStringLiteral("Methodology Report.pdf")));
    // pdftotext is not covered by toolsAvailable, so a missing tool shows up here as nullopt and
    // drops only these checks.
    if (reportText) {
        EXPECT_THAT(reportText->toStdString(), HasSubstr("Prepared with: Quillet 1.0"));
        EXPECT_THAT(reportText->toStdString(), HasSubstr("Total Recordings: 3"));
    }
}

TEST(ResearchPackageExporterTest, TranscriptNamesAreSafeAndUniqueWhateverTheLetterCase)
{
    const std::pair<QString, QString> safeNames[] = {
        { QStringLiteral("a/b"), QStringLiteral("a-b") },
        { QStringLiteral("../x"), QStringLiteral("..-x") },
        { QStringLiteral("What? \"Yes\": <no>|*\\"), QStringLiteral("What- -Yes-- -no----") },
        { QStringLiteral("Tab\there\nnext"), QStringLiteral("Tab-here-next") },
        { QStringLiteral("Ends with dots. . ."), QStringLiteral("Ends with dots") },
        { QStringLiteral("  leading kept"), QStringLiteral("  leading kept") },
        { QString(), QStringLiteral("Recording") },
        { QStringLiteral("..."), QStringLiteral("Recording") },
        { QStringLiteral("Café"), QStringLiteral("Café") },
    };
    for (const auto &[given, expected] : safeNames) {
        EXPECT_EQ(ResearchPackageExporter::safeFileName(given), expected) << given.toStdString();
    }

    // Long names are cut to 200 bytes between characters: "é" is two bytes, the family emoji 18.
    const QString accents = ResearchPackageExporter::safeFileName(QString(150, u'é'));
    // 150 letters are 300 bytes; 100 of them fill the 200 exactly.
    EXPECT_EQ(accents, QString(100, u'é'));
    const QString family = QStringLiteral("👨‍👩‍👧");
    const QString families = ResearchPackageExporter::safeFileName(QString(u'a') + family.repeated(20));
    // The leading "a" takes 1 byte and 11 families take 198, which makes 199; a twelfth would
    // reach 217. A cut at byte 200 would leave one stray byte of the next emoji.
    EXPECT_EQ(families, QString(u'a') + family.repeated(11));
    EXPECT_LE(families.toUtf8().size(), 200);

    // Names are handed out in list order and compared without regard to case. In the last check
    // INTERVIEW becomes "INTERVIEW (2)", so "interview (2)" has to become "interview (2) (2)", and
    // "Interview.", cleaned to "Interview", finds the plain name and (2) taken and gets (3).
    const auto names = [](const QStringList &displayNames) {
        QList<Recording> recordings;
        for (const QString &name : displayNames) {
            recordings.append(recording(name));
        }
        return ResearchPackageExporter::transcriptFileNames(recordings);
    };
    EXPECT_EQ(
        names({ QStringLiteral("Interview"), QStringLiteral("Interview"), QStringLiteral("Interview") }),
        QStringList({ QStringLiteral("Interview"), QStringLiteral("Interview (2)"), QStringLiteral("Interview (3)") }));
    // The clash arises only after cleaning, since A/B turns into A-B, so uniqueness has to be
    // settled on the cleaned names.
    EXPECT_EQ(names({ QStringLiteral("A-B"), QStringLiteral("A/B") }),
              QStringList({ QStringLiteral("A-B"), QStringLiteral("A-B (2)") }));
    // A numbered name is taken too, so a recording already called "Interview (2)" cannot collide with it.
    EXPECT_EQ(names({ QStringLiteral("Interview"), QStringLiteral("INTERVIEW"), QStringLiteral("interview (2)"),
                      QStringLiteral("Interview.") }),
              QStringList({ QStringLiteral("Interview"), QStringLiteral("INTERVIEW (2)"),
                            QStringLiteral("interview (2) (2)"), QStringLiteral("Interview (3)") }));
}

TEST(ResearchPackageExporterTest, ReportsProgressAndStopsWhenCancelled)
{
    const ResearchPackageExporter::Contents contents
        = contentsWith({ recording(QStringLiteral("One")), recording(QStringLiteral("Two")) });
    QList<double> fractions;
    ResearchPackageExporter::packageZip(
        contents, { [&](double fraction, const QString &) { fractions << fraction; }, [] { return false; } });
    ASSERT_FALSE(fractions.isEmpty());
    EXPECT_EQ(fractions.first(), 0.0);
    // Fractions may repeat but must not fall, and the last one stays below 1.
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_LT(fractions.last(), 1.0);

    int asked = 0;
    // The cancel callback says no once and then yes. A count of exactly two shows that the export
    // is abandoned at the first yes, with no further polling. The progress callback is left empty,
    // which packageZip has to accept.
    EXPECT_THROW(ResearchPackageExporter::packageZip(contents, { {}, [&] { return ++asked > 1; } }), ExportCancelled);
    EXPECT_EQ(asked, 2);
}

TEST(CodedQuoteRowsTest, OneRowPerDecisionInAConsistentOrder)
{
    const Recording zeta = recording(QStringLiteral("Zeta"));
    const Recording alpha = recording(QStringLiteral("alpha"));
    const Speaker ana = speaker(zeta.id, QStringLiteral("Ana"));
    const Segment late = segment(zeta.id, ana.id, 3725.9, QStringLiteral("Late words"));
    const Segment early = segment(alpha.id, std::nullopt, 3, QStringLiteral("Early words"));
    // Neither its recording nor its speaker is in the lists passed in, so the row shows "Unknown
    // Recording" and an empty speaker.
    const Segment lost = segment(newId(), newId(), 4, QStringLiteral("Lost words"));
    const Code beta = code(QStringLiteral("Beta"));
    const Code alphaCode = code(QStringLiteral("alpha"));
    const Code trustUpper = code(QStringLiteral("Trust"));
    const Code trustLower = code(QStringLiteral("trust"));
    const Code deleted = code(QStringLiteral("Deleted"));

    // Range 0 to 4 quotes "Late" out of "Late words"; the source and the rationale must reach the
    // row as well.
    CodeAssignment rationale = assignment(late, alphaCode, CodeAssignmentStatus::rejected, 0, 4);
    rationale.source = CodeAssignmentSource::aiSuggested;
    rationale.aiRationale = QStringLiteral("Mentions time");
    // Seven assignments give six rows, because the deleted code is absent from the code list.
    // Pending and rejected decisions stay, unlike in the quotation table. trustLower comes before
    // trustUpper here but after it in the code list, so the expected order shows the tie following
    // the assignments.
    const QList<CodeAssignment> assignments = {
        assignment(late, trustLower),
        assignment(late, beta),
        assignment(late, trustUpper),
        assignment(early, beta, CodeAssignmentStatus::pending),
        rationale,
        assignment(late, deleted),
        assignment(lost, trustUpper),
    };
    const QList<CodedQuoteRow> rows = CodedQuoteRows::allDecisions(
        { beta, alphaCode, trustUpper, trustLower }, assignments, { late, early, lost }, { zeta, alpha }, { ana });
    QStringList order;
    for (const CodedQuoteRow &row : rows) {
        order << row.codeName + u'/' + row.recordingName;
    }
    // Rows of one code name by recording; "trust" and "Trust" compare the same but are not one name, so
    // "trust" keeps its place before them as given.
    EXPECT_EQ(order,
              QStringList({ QStringLiteral("alpha/Zeta"), QStringLiteral("Beta/alpha"), QStringLiteral("Beta/Zeta"),
                            QStringLiteral("trust/Zeta"), QStringLiteral("Trust/Unknown Recording"),
                            QStringLiteral("Trust/Zeta") }));
    EXPECT_EQ(rows[0],
              (CodedQuoteRow { QStringLiteral("alpha"), QStringLiteral("Late"), QStringLiteral("Zeta"),
                               QStringLiteral("1:02:05"), QStringLiteral("Ana"), QStringLiteral("rejected"),
                               QStringLiteral("aiSuggested"), QStringLiteral("Mentions time") }));
    // The early segment has no speaker id at all, while row 4 has an id that matches nobody; both
    // leave the name empty.
    EXPECT_EQ(rows[1].speakerName, QString());
    EXPECT_EQ(rows[1].status, QStringLiteral("pending"));
    EXPECT_EQ(rows[4].speakerName, QString());
}

} // namespace
