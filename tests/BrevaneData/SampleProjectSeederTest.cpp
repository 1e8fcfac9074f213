#include "StoreFixture.h"

#include <BrevaneData/FileSystemError.h>
#include <BrevaneData/SampleProjectSeeder.h>

#include <BrevaneModel/TextService.h>

#include <QFile>

using testing::ElementsAre;

namespace {

class SampleProjectSeederTest : public StoreFixture
{
protected:
    const Segment &line(qint64 orderIndex) const
    {
        for (const Segment &segment : m_lines) {
            if (segment.orderIndex == orderIndex)
                return segment;
        }
        throw std::out_of_range("no such line");
    }

    void seed()
    {
        m_recordingId = SampleProjectSeeder().seed(m_database);
        m_lines = m_database.fetchAllSegments();
    }

    QUuid m_recordingId;
    QList<Segment> m_lines;
};

TEST_F(SampleProjectSeederTest, seedsTheWholeInterviewWithItsCoding)
{
    seed();

    const Recording recording = *m_database.fetchRecording(m_recordingId);
    EXPECT_EQ(recording.displayName, QStringLiteral("Sample: UX Research Interview"));
    EXPECT_EQ(recording.originalRelpath, SampleProjectSeeder::sampleMediaRelpath(m_recordingId));
    EXPECT_EQ(recording.originalRelpath,
              QStringLiteral("media/") + m_recordingId.toString(QUuid::WithoutBraces).toUpper()
                  + QStringLiteral("/original.m4a"));
    EXPECT_EQ(recording.durationSeconds, 182.916);
    EXPECT_EQ(recording.status, RecordingStatus::transcribed);
    EXPECT_EQ(recording.language, QStringLiteral("en"));
    EXPECT_EQ(recording.model, QStringLiteral("qwen2.5:3b"));

    const QList<Speaker> speakers = m_database.fetchAllSpeakers();
    ASSERT_EQ(speakers.size(), 2);
    EXPECT_EQ(speakers[0].displayName, QStringLiteral("Interviewer"));
    EXPECT_EQ(speakers[1].colorHex, QStringLiteral("#9c4221"));
    QStringList codeNames;
    for (const Code &code : m_database.fetchAllCodes()) {
        codeNames.append(code.name);
        EXPECT_EQ(code.projectId, recording.projectId);
    }
    EXPECT_THAT(codeNames, ElementsAre("Usability Issue", "Core Value", "Feature Request"));

    ASSERT_EQ(m_lines.size(), 20);
    EXPECT_EQ(line(0).words.size(), 26);
    EXPECT_EQ(line(0).words.first().text, QStringLiteral("Thanks"));
    EXPECT_NEAR(line(0).words.last().end, 7.246, 1e-9);
    EXPECT_EQ(line(16).words.size(), 67);
    EXPECT_EQ(line(19).end, 182.916);
    EXPECT_EQ(line(5).speakerId, line(6).speakerId);
    EXPECT_EQ(TextService::characterCount(line(1).text), 189);
    EXPECT_EQ(line(1).text.toUtf8().size(), 191);

    QList<qint64> codedLines;
    for (const CodeAssignment &assignment : m_database.fetchAllCodeAssignments()) {
        for (const Segment &segment : m_lines) {
            if (segment.id == assignment.segmentId)
                codedLines.append(segment.orderIndex);
        }
    }
    EXPECT_THAT(codedLines, ElementsAre(3, 5, 5, 6, 8));
    const QList<CodeAssignment> coding = m_database.fetchAllCodeAssignments();
    EXPECT_EQ(std::pair(coding[0].rangeStart, coding[0].rangeEnd), std::pair(qint64(0), qint64(149)));
    EXPECT_EQ(coding[1].rangeEnd, 182);
    EXPECT_EQ(coding[2].status, CodeAssignmentStatus::rejected);
    EXPECT_EQ(coding[2].aiRationale,
              QStringLiteral("The user mentions wanting to export data, implying a need for a feature."));
    EXPECT_EQ(std::pair(coding[3].rangeStart, coding[3].rangeEnd), std::pair(qint64(42), qint64(65)));
    EXPECT_EQ(coding[3].quotedText(line(6).text), QStringLiteral("a dedicated export icon"));
    EXPECT_EQ(coding[4].rangeEnd, 113);
}

TEST_F(SampleProjectSeederTest, aSampleLineSplitsWithItsWordTimings)
{
    seed();
    const auto [left, right] = m_database.splitSegment(line(4).id, 21);
    EXPECT_FALSE(left.words.isEmpty());
    EXPECT_FALSE(right.words.isEmpty());
}

TEST_F(SampleProjectSeederTest, seedingTwiceAddsASecondIndependentSample)
{
    seed();
    const QUuid second = SampleProjectSeeder().seed(m_database);
    EXPECT_NE(second, m_recordingId);
    EXPECT_EQ(count("recording"), 2);
    EXPECT_EQ(count("speaker"), 4);
    EXPECT_EQ(count("code"), 6);
    EXPECT_EQ(count("segment"), 40);
    EXPECT_EQ(count("code_assignment"), 10);
}

TEST_F(SampleProjectSeederTest, installingTheMediaTwiceLeavesTheSecondCopy)
{
    const QString root = m_folder.filePath(QStringLiteral("Study.qproj"));
    const QUuid recordingId = QUuid::createUuid();
    const SampleProjectSeeder seeder;
    seeder.installSampleMedia(m_folder.writeFile(QStringLiteral("first.m4a"), "first"), recordingId, root);
    seeder.installSampleMedia(m_folder.writeFile(QStringLiteral("second.m4a"), "second"), recordingId, root);
    QFile installed(root + QLatin1Char('/') + SampleProjectSeeder::sampleMediaRelpath(recordingId));
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    EXPECT_EQ(installed.readAll(), QByteArray("second"));
    EXPECT_THROW(seeder.installSampleMedia(m_folder.filePath(QStringLiteral("missing.m4a")), recordingId, root),
                 FileSystemError);
}

} // namespace
