/*
 * Checks a transcript written as SubRip, WebVTT, plain text and DOCX. In each form segments are
 * put in order first, then get their times and, if the speaker is known, a name before the text.
 * Subtitles have stricter rules than the other forms: segment text must not break the cue
 * structure, and each cue must end after it starts. Besides comparing exact strings, several tests
 * hand the output to ffmpeg or ffprobe to see how another reader takes it.
 */
#include "DocxContent.h"
#include "ExportFixtures.h"
#include "OutsideTools.h"
#include "QtPrinters.h"

#include <BrevaneExport/TranscriptFormatter.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <limits>

namespace {

using namespace ExportFixtures;

// The segments are passed out of order, with order indexes 2, 0, 5 and 0, so gaps and a shared
// index are both covered. The trailing space in "Ana " must survive as "Ana : ", and the unknown
// speaker id belongs to no speaker passed, so that line gets no name.
class TranscriptFormatterTest : public testing::Test
{
protected:
    Recording interview = recording(QStringLiteral("Interview Müller"));
    Speaker ana = speaker(interview.id, QStringLiteral("Ana "));
    QUuid unknownSpeaker = newId();
    QList<Segment> segments = {
        segment(interview.id, ana.id, 61.9996, QStringLiteral("Second."), 2, 3725.4),
        segment(interview.id, std::nullopt, 0.0625, QStringLiteral("First, no speaker."), 0, 3.5),
        segment(interview.id, unknownSpeaker, 3600, QStringLiteral("Third, unknown speaker."), 5, 360000),
        segment(interview.id, ana.id, 10, QStringLiteral("Also first index."), 0, 12),
    };
};

TEST_F(TranscriptFormatterTest, SubRipNumbersCuesInOrderIndexOrder)
{
    // Cue numbers count positions after ordering: the segment with order index 5 becomes cue 4. Of
    // the two with index 0, the one passed first, which also starts first, leads. A blank line
    // separates cues, and the file ends with a single line feed.
    EXPECT_EQ(TranscriptFormatter::srt(segments, { ana }),
              QStringLiteral("1\n00:00:00,063 --> 00:00:03,500\nFirst, no speaker.\n\n"
                             "2\n00:00:10,000 --> 00:00:12,000\nAna : Also first index.\n\n"
                             "3\n00:01:02,000 --> 01:02:05,400\nAna : Second.\n\n"
                             "4\n01:00:00,000 --> 100:00:00,000\nThird, unknown speaker.\n"));
    EXPECT_EQ(TranscriptFormatter::srt({}, { ana }), QString());
}

TEST_F(TranscriptFormatterTest, WebVttHasHeaderAndNoCueNumbers)
{
    // The first two segments are passed in reverse, so ordering is checked here too. Milliseconds
    // follow a dot instead of SubRip's comma.
    EXPECT_EQ(TranscriptFormatter::vtt(segments.mid(0, 2), { ana }),
              QStringLiteral("WEBVTT\n\n00:00:00.063 --> 00:00:03.500\nFirst, no speaker.\n\n"
                             "00:01:02.000 --> 01:02:05.400\nAna : Second.\n"));
    // Unlike SubRip, which gives an empty string for no segments, WebVTT keeps its header line.
    EXPECT_EQ(TranscriptFormatter::vtt({}, {}), QStringLiteral("WEBVTT\n"));
}

TEST_F(TranscriptFormatterTest, PlainTextShowsTruncatedStartTimes)
{
    // The segment at 61.9996 s shows 01:01 here but 00:01:02,000 in SubRip, because this form cuts
    // seconds instead of rounding milliseconds. No line feed follows the last line.
    EXPECT_EQ(TranscriptFormatter::plainText(segments, { ana }),
              QStringLiteral("[00:00] First, no speaker.\n[00:10] Ana : Also first index.\n[01:01] Ana : Second.\n"
                             "[1:00:00] Third, unknown speaker."));
    EXPECT_EQ(TranscriptFormatter::plainText({}, {}), QString());
}

TEST_F(TranscriptFormatterTest, SegmentTextCannotEndASubtitleCueEarly)
{
    // A blank line ends a cue in both subtitle formats, so runs of line breaks shrink to one. The
    // first break stays because "Ana : " stands before it on the same line.
    const QList<Segment> broken = {
        segment(interview.id, ana.id, 1, QStringLiteral("\nWell,\n\n\r\nI said <b>no</b> & --> left\r\n"), 0, 2),
    };
    // The arrow is the mark of a timing line, so SubRip text gets "->" instead. The tags and the
    // ampersand stay as they are.
    EXPECT_EQ(TranscriptFormatter::srt(broken, { ana }),
              QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nAna : \nWell,\nI said <b>no</b> & -> left\n"));
    // WebVTT can escape characters, so the arrow survives as "--&gt;". The ">" in "b>" is left
    // alone.
    EXPECT_EQ(TranscriptFormatter::vtt(broken, { ana }),
              QStringLiteral("WEBVTT\n\n00:00:01.000 --> 00:00:02.000\n"
                             "Ana : \nWell,\nI said &lt;b>no&lt;/b> &amp; --&gt; left\n"));
    // Plain text keeps the text exactly as stored.
    EXPECT_EQ(TranscriptFormatter::plainText(broken, { ana }),
              QStringLiteral("[00:01] Ana : \nWell,\n\n\r\nI said <b>no</b> & --> left\r\n"));

    // Without a speaker name, a leading break would put a blank line right under the timing and
    // leave the cue empty, so it is dropped here.
    const QList<Segment> leading = { segment(interview.id, std::nullopt, 1, QStringLiteral("\n\nHello\n"), 0, 2) };
    EXPECT_EQ(TranscriptFormatter::srt(leading, {}), QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nHello\n"));
}

TEST_F(TranscriptFormatterTest, FfmpegReadsOneCuePerSegmentWithItsWholeText)
{
    const QList<Segment> awkward = {
        segment(interview.id, ana.id, 1, QStringLiteral("Well,\n\nI said --> no & left"), 0, 2),
        segment(interview.id, std::nullopt, 3, QStringLiteral("\r\n\r\nSecond\n\n\nline\n"), 1, 4),
        segment(interview.id, ana.id, 5, QStringLiteral("Third"), 2, 6),
    };
    // ffmpeg's reading is compared in SubRip form for both inputs. The placeholder takes the
    // arrow, the one difference: SubRip text lost a dash for good, while WebVTT's entities are
    // decoded back to "-->".
    const QString expected = QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nAna : Well,\nI said %1 no & left\n\n"
                                            "2\n00:00:03,000 --> 00:00:04,000\nSecond\nline\n\n"
                                            "3\n00:00:05,000 --> 00:00:06,000\nAna : Third\n\n");
    for (const QString &extension : { QStringLiteral("srt"), QStringLiteral("vtt") }) {
        const QString written = extension == u"srt" ? TranscriptFormatter::srt(awkward, { ana })
                                                    : TranscriptFormatter::vtt(awkward, { ana });
        const std::optional<QString> readBack = OutsideTools::subtitlesReadByFfmpeg(written, extension);
        // An empty result means the tool is not there, so the test is skipped rather than failed.
        if (!readBack) {
            GTEST_SKIP() << "ffmpeg missing";
        }
        EXPECT_EQ(*readBack, expected.arg(extension == u"srt" ? QStringLiteral("->") : QStringLiteral("-->")))
            << extension.toStdString();
    }
}

// Text written to look like subtitle structure stays the text of its own cue, whatever reads the file.
TEST_F(TranscriptFormatterTest, SegmentTextCannotForgeCuesOrBreakAStrictReader)
{
    // The arrow with three dashes matters: replacing "-->" by "->" just once would turn "--->"
    // into "-->", a valid arrow again. The second segment carries Unicode noncharacters, which
    // must vanish from the text, and ends at 7.5 s, before its start at 8 s.
    const QList<Segment> forged = {
        segment(interview.id, std::nullopt, 1,
                QStringLiteral("Fine\n2\n00:00:05,000 --> 00:00:09,000\nInjected\n3\n00:00:10,000 ---> 00:00:11,000"),
                0, 2),
        segment(interview.id, std::nullopt, 8, QStringLiteral("Out of order\uFFFE\uFFFF\uFDD0 times"), 1, 7.5),
    };
    EXPECT_EQ(TranscriptFormatter::srt(forged, {}),
              QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nFine\n2\n00:00:05,000 -> 00:00:09,000\nInjected\n3\n"
                             "00:00:10,000 -> 00:00:11,000\n\n"
                             "2\n00:00:08,000 --> 00:00:08,001\nOut of order times\n"));
    // The same removal and the same one-millisecond cue are expected from WebVTT.
    EXPECT_EQ(TranscriptFormatter::vtt(forged.mid(1), {}),
              QStringLiteral("WEBVTT\n\n00:00:08.000 --> 00:00:08.001\nOut of order times\n"));

    const std::optional<QString> readBack
        = OutsideTools::subtitlesReadByFfmpeg(TranscriptFormatter::srt(forged, {}), QStringLiteral("srt"));
    ASSERT_TRUE(readBack) << "ffmpeg missing";
    // Two segments must give two timing lines after the round trip. An injected cue that ffmpeg
    // accepted would raise the count.
    EXPECT_EQ(readBack->count(QStringLiteral(" --> ")), 2) << readBack->toStdString();
}

// A strict reader refuses a whole file over one cue that does not end after it starts, so in both forms such a cue
// lasts one millisecond from its start, whatever made its times so.
TEST_F(TranscriptFormatterTest, EveryCueEndsAfterItStarts)
{
    const double nothing = std::numeric_limits<double>::quiet_NaN();
    const double infinite = std::numeric_limits<double>::infinity();
    const double never = -infinite;
    struct Case
    {
        const char *what;
        double start;
        double end;
        const char *timing; // as SubRip writes it; WebVTT has "." for ","
    };
    // Times are compared after rounding: 5.0001 s and 5.0004 s both become 5000 ms, so the end
    // moves to 5001. At the upper limit the extra millisecond is added after clamping, or both
    // ends would still be equal. A start that is not finite becomes zero here because each line is
    // first written alone, with no line before it, and its end is then ignored even if it is a
    // usable 3.
    const Case cases[] = {
        { "an ordinary line", 1, 2.5, "00:00:01,000 --> 00:00:02,500" },
        { "no length", 5, 5, "00:00:05,000 --> 00:00:05,001" },
        { "end before start", 8, 7.5, "00:00:08,000 --> 00:00:08,001" },
        { "ends in the millisecond it starts", 5.0001, 5.0004, "00:00:05,000 --> 00:00:05,001" },
        { "a millisecond long", 9, 9.001, "00:00:09,000 --> 00:00:09,001" },
        { "both clamped at the limit", 2e12, 3e12, "277777777:46:40,000 --> 277777777:46:40,001" },
        { "both no number", nothing, nothing, "00:00:00,000 --> 00:00:00,001" },
        { "end no number", 4, nothing, "00:00:04,000 --> 00:00:04,001" },
        { "both minus infinity", never, never, "00:00:00,000 --> 00:00:00,001" },
        { "start no number", nothing, 3, "00:00:00,000 --> 00:00:00,001" },
        { "start infinity", infinite, 3, "00:00:00,000 --> 00:00:00,001" },
        { "start minus infinity", never, 3, "00:00:00,000 --> 00:00:00,001" },
        { "end infinity", 4, infinite, "00:00:04,000 --> 00:00:04,001" },
        { "end minus infinity", 4, never, "00:00:04,000 --> 00:00:04,001" },
        { "start no number, end infinity", nothing, infinite, "00:00:00,000 --> 00:00:00,001" },
        { "both infinity", infinite, infinite, "00:00:00,000 --> 00:00:00,001" },
        { "start minus infinity, end infinity", never, infinite, "00:00:00,000 --> 00:00:00,001" },
        { "start infinity, end no number", infinite, nothing, "00:00:00,000 --> 00:00:00,001" },
        { "start no number, end below zero", nothing, -2, "00:00:00,000 --> 00:00:00,001" },
    };
    QList<Segment> lines;
    for (const Case &test : cases) {
        // The order index follows the table, so lines written together later keep the order of the
        // cases.
        Segment line = segment(interview.id, std::nullopt, test.start, QString::fromUtf8(test.what), int(lines.size()));
        line.end = test.end; // the fixture reads a negative end as "none given"
        lines.append(line);
        const QString timing = QString::fromUtf8(test.timing);
        // The timing is the second line of a SubRip file, after the cue number. In WebVTT it is
        // the third, after the header and a blank line.
        EXPECT_EQ(TranscriptFormatter::srt({ line }, {}).section(u'\n', 1, 1), timing) << test.what;
        EXPECT_EQ(TranscriptFormatter::vtt({ line }, {}).section(u'\n', 2, 2), QString(timing).replace(u',', u'.'))
            << test.what;
    }

    // ffprobe gives a cue that ends where it starts no duration at all.
    for (const QString &extension : { QStringLiteral("srt"), QStringLiteral("vtt") }) {
        const QString written
            = extension == u"srt" ? TranscriptFormatter::srt(lines, {}) : TranscriptFormatter::vtt(lines, {});
        const std::optional<QList<OutsideTools::SubtitleCue>> cues
            = OutsideTools::subtitleCuesReadByFfprobe(written, extension);
        if (!cues) {
            GTEST_SKIP() << "ffprobe missing";
        }
        // Fatal, because a dropped or merged cue would shift every later index away from its case.
        ASSERT_EQ(cues->size(), lines.size()) << extension.toStdString();
        for (qsizetype index = 0; index < cues->size(); ++index) {
            // A missing duration counts as zero and so fails like a cue without length.
            EXPECT_GT(cues->at(index).durationMilliseconds.value_or(0), 0)
                << extension.toStdString() << ": " << cases[index].what;
        }
    }
}

// A line whose start is no number sits where the line before it ends, for one millisecond, in every form: read as
// zero it would run from the recording's start to its end, shown over every line before it.
TEST_F(TranscriptFormatterTest, ALineWhoseStartIsNoNumberCoversNoOtherLine)
{
    const double nothing = std::numeric_limits<double>::quiet_NaN();
    const double infinite = std::numeric_limits<double>::infinity();
    const struct
    {
        const char *what;
        double start;
        double end;
    } cases[] = {
        { "start no number", nothing, 7 },
        { "start infinity", infinite, 7 },
        { "start minus infinity", -infinite, 7 },
        { "start no number, end no number", nothing, nothing },
        { "start no number, end later than the next line", nothing, 60 },
    };
    for (const auto &test : cases) {
        Segment broken = segment(interview.id, std::nullopt, 0, QStringLiteral("Broken"), 1);
        // Start and end are set directly, so the formatter sees these exact values whatever the
        // fixture makes of its arguments.
        broken.start = test.start;
        broken.end = test.end;
        // "Line before" means before in order index, not in the list: the broken line has index 1,
        // so it must attach to "Before", which is passed last and ends at 2.5 s.
        const QList<Segment> lines = {
            segment(interview.id, std::nullopt, 7, QStringLiteral("After"), 2, 9),
            broken,
            segment(interview.id, std::nullopt, 1, QStringLiteral("Before"), 0, 2.5),
        };
        EXPECT_EQ(TranscriptFormatter::srt(lines, {}),
                  QStringLiteral("1\n00:00:01,000 --> 00:00:02,500\nBefore\n\n"
                                 "2\n00:00:02,500 --> 00:00:02,501\nBroken\n\n"
                                 "3\n00:00:07,000 --> 00:00:09,000\nAfter\n"))
            << test.what;
        // Header, blank line, timing, text and blank line come first, so the second cue's timing
        // is at index 5.
        EXPECT_EQ(TranscriptFormatter::vtt(lines, {}).section(u'\n', 5, 5),
                  QStringLiteral("00:00:02.500 --> 00:00:02.501"))
            << test.what;
        // The borrowed start of 2.5 s is cut to 00:02, so the line carries a time between its
        // neighbours instead of 00:00.
        EXPECT_EQ(TranscriptFormatter::plainText(lines, {}),
                  QStringLiteral("[00:01] Before\n[00:02] Broken\n[00:07] After"))
            << test.what;
        EXPECT_EQ(
            DocxContent::plainText(DocxContent::paragraphs(TranscriptFormatter::docx(QStringLiteral("T"), lines, {}))),
            QStringLiteral("T\n[00:01] Before\n\n[00:02] Broken\n\n[00:07] After\n"))
            << test.what;

        for (const QString &extension : { QStringLiteral("srt"), QStringLiteral("vtt") }) {
            const QString written
                = extension == u"srt" ? TranscriptFormatter::srt(lines, {}) : TranscriptFormatter::vtt(lines, {});
            std::optional<QList<OutsideTools::SubtitleCue>> cues
                = OutsideTools::subtitleCuesReadByFfprobe(written, extension);
            ASSERT_TRUE(cues) << "ffprobe missing or refused the file";
            ASSERT_EQ(cues->size(), 3) << test.what << " " << extension.toStdString();
            // Sorting by start makes it enough to compare neighbours, whatever order ffprobe
            // reports the cues in.
            std::sort(cues->begin(), cues->end(), [](const auto &left, const auto &right) {
                return left.startMilliseconds < right.startMilliseconds;
            });
            for (qsizetype index = 1; index < cues->size(); ++index) {
                const OutsideTools::SubtitleCue &before = cues->at(index - 1);
                // Cues may touch but not overlap: "Before" ends at 2500 ms, exactly where "Broken"
                // starts, and "Broken" ends at 2501 ms, well before 7000 ms.
                EXPECT_LE(before.startMilliseconds + before.durationMilliseconds.value_or(0),
                          cues->at(index).startMilliseconds)
                    << test.what << " " << extension.toStdString() << ": cue " << index << " overlaps the next";
            }
        }
    }
}

TEST_F(TranscriptFormatterTest, DocxHasTitleTimecodesSpeakersAndEditedMarker)
{
    QList<Segment> lines = segments.mid(0, 2);
    // Marks "Second.", which is passed first but written last, so the marker has to follow its
    // segment through the ordering.
    lines[0].edited = true;
    const QByteArray docx = TranscriptFormatter::docx(QStringLiteral("Interview Müller"), lines, { ana });
    const QList<DocxContent::Paragraph> paragraphs = DocxContent::paragraphs(docx);
    EXPECT_EQ(DocxContent::plainText(paragraphs),
              QStringLiteral("Interview Müller\n[00:00] First, no speaker.\n\n[01:01] Ana : Second.  (edited)\n"));

    // Paragraph 0 is the title and an empty paragraph follows each segment, so the edited segment
    // is paragraph 3. The size check guards the indexes below.
    ASSERT_GE(paragraphs.size(), 4);
    EXPECT_TRUE(paragraphs[0].runs[0].bold);
    // Sizes are in half points: 40 is 20 pt for the title, 20 is 10 pt for the timecode and 26 is
    // 13 pt for the speaker.
    EXPECT_EQ(paragraphs[0].runs[0].halfPoints, 40);
    const QList<DocxContent::Run> runs = paragraphs[3].runs;
    // The runs are timecode, speaker, text and marker. Timecode and marker share one grey, while
    // the text has no colour of its own.
    ASSERT_EQ(runs.size(), 4);
    EXPECT_EQ(runs[0].color, QStringLiteral("737373"));
    EXPECT_EQ(runs[0].halfPoints, 20);
    EXPECT_TRUE(runs[1].bold);
    EXPECT_EQ(runs[1].halfPoints, 26);
    EXPECT_FALSE(runs[2].bold);
    EXPECT_TRUE(runs[2].color.isEmpty());
    EXPECT_EQ(runs[3].text, QStringLiteral("  (edited)"));
    EXPECT_EQ(runs[3].color, QStringLiteral("737373"));

    // With no segments the title stands alone, without an empty paragraph after it.
    const QByteArray empty = TranscriptFormatter::docx(QStringLiteral("Only the title"), {}, {});
    EXPECT_EQ(DocxContent::plainText(DocxContent::paragraphs(empty)), QStringLiteral("Only the title"));

    const OutsideTools::ArchiveReport report = OutsideTools::checkArchive(docx, true);
    // The archive check needs outside tools. Where they are missing it is left out, and the checks
    // above still count.
    if (report.toolsAvailable) {
        EXPECT_THAT(report.problems, testing::IsEmpty()) << report.problems.join(u'\n').toStdString();
    }
}

} // namespace
