/*
 * Checks the project settings map, the study frame kept inside it, and the recording type with its
 * enumerations. The study frame is a view of a few keys in Project::settings: reading returns the
 * stored text as it is, while writing trims each field and removes the key of a blank one, leaving
 * unrelated keys alone. Recordings are compared field by field and sent through JSON, where a
 * missing key, a wrong type or an unknown status must throw ModelDataError.
 */
#include <BrevaneModel/ModelDataError.h>
#include <BrevaneModel/Project.h>
#include <BrevaneModel/Recording.h>

#include "ModelFixtures.h"

#include <gmock/gmock.h>

using namespace ModelFixtures;

namespace {

TEST(ProjectTest, StudyFrameReadsSettingsAsStored)
{
    Project project { QStringLiteral("Study"), QString(), {} };
    EXPECT_EQ(project.studyFrame(), StudyFrame());
    EXPECT_TRUE(project.studyFrame().isEmpty());

    // Written by something other than setStudyFrame: read back untrimmed, but still judged by its trimmed text.
    project.settings.insert(StudyFrame::scopeKey, QStringLiteral("  \n"));
    EXPECT_EQ(project.studyFrame().scope, QStringLiteral("  \n"));
    EXPECT_TRUE(project.studyFrame().isEmpty());
}

TEST(ProjectTest, SetStudyFrameTrimsRemovesBlanksAndKeepsOtherKeys)
{
    Project project { QStringLiteral("Study"),
                      QString(),
                      { { StudyFrame::scopeKey, QStringLiteral("old scope") },
                        { QStringLiteral("studyFrame.extra"), QStringLiteral("kept") },
                        { QStringLiteral("theme"), QStringLiteral("dark") } } };
    // The second field is the scope. It is blank after trimming, so the stored "old scope" has to
    // disappear instead of staying or turning into an empty string.
    project.setStudyFrame({ QStringLiteral("  Why do people stay?\n"), QStringLiteral(" \n\t "), QString() });

    // The map is compared as a whole, so a leftover scope key with an empty value would fail.
    // "studyFrame.extra" shares the prefix of the frame's keys and must survive, which rules out
    // clearing by prefix.
    const QMap<QString, QString> expected { { StudyFrame::researchQuestionKey, QStringLiteral("Why do people stay?") },
                                            { QStringLiteral("studyFrame.extra"), QStringLiteral("kept") },
                                            { QStringLiteral("theme"), QStringLiteral("dark") } };
    EXPECT_EQ(project.settings, expected);
    EXPECT_EQ(project.studyFrame().researchQuestion, QStringLiteral("Why do people stay?"));
    EXPECT_EQ(project.studyFrame().scope, QString());
}

TEST(ProjectTest, FrameIsEmptyOnlyWhenEveryFieldIsBlank)
{
    EXPECT_TRUE((StudyFrame { QStringLiteral("\t"), QStringLiteral(" "), QStringLiteral("\n") }.isEmpty()));
    // One field with visible text is enough, even when it is the last one and has spaces around
    // it.
    EXPECT_FALSE((StudyFrame { QString(), QString(), QStringLiteral(" x ") }.isEmpty()));
}

TEST(ProjectTest, SettingsColumnIsSortedWithEscapedSlashes)
{
    // QMap keeps its keys sorted, so "a" is written first although "b" is listed first. The null
    // string is stored as "" and still compares equal after decoding, because QString treats null
    // and empty as equal.
    const QMap<QString, QString> settings { { QStringLiteral("b"), QStringLiteral("1/2") },
                                            { QStringLiteral("a"), QString() } };
    EXPECT_EQ(Project::encodeSettings(settings), QByteArray(R"({"a":"","b":"1\/2"})"));
    EXPECT_EQ(Project::decodeSettings(Project::encodeSettings(settings)), settings);
    EXPECT_THROW(Project::decodeSettings(R"({"a":1})"), ModelDataError);
}

TEST(RecordingTest, EnumerationsReadOnlyTheirExactNames)
{
    EXPECT_EQ(fromRawValue<RecordingStatus>(QStringLiteral("transcribing")), RecordingStatus::transcribing);
    EXPECT_EQ(fromRawValue<SourceKind>(QStringLiteral("video")), SourceKind::video);
    EXPECT_EQ(rawValue(RecordingStatus::cancelled), QStringLiteral("cancelled"));
    // Unknown text gives no value instead of a default, and the empty string counts as unknown
    // too.
    for (const QString &other : { QStringLiteral("Transcribed"), QStringLiteral("AUDIO"), QString() }) {
        EXPECT_FALSE(fromRawValue<RecordingStatus>(other).has_value());
        EXPECT_FALSE(fromRawValue<SourceKind>(other).has_value());
    }
    // The list also fixes the order of the cases, so adding or moving a status means changing this
    // expectation.
    EXPECT_EQ(
        allCases<RecordingStatus>(),
        (QList<RecordingStatus> { RecordingStatus::imported, RecordingStatus::transcribing,
                                  RecordingStatus::transcribed, RecordingStatus::failed, RecordingStatus::cancelled }));
}

// The base for the tests below: the language is unset, and both instants carry milliseconds, so a
// JSON form that kept whole seconds would fail the round trip.
Recording sampleRecording()
{
    return Recording { id(1),
                       id(2),
                       QStringLiteral("Interview Caf\u00E9"),
                       QStringLiteral("media/00000000-0000-0000-0000-000000000001/original.m4a"),
                       62.5,
                       SourceKind::audio,
                       RecordingStatus::transcribed,
                       std::nullopt,
                       QStringLiteral("qwen2.5:3b"),
                       at(0, 123),
                       at(60, 456) };
}

TEST(RecordingTest, EqualityComparesEveryFieldAndCanonicalText)
{
    const Recording recording = sampleRecording();
    Recording decomposed = recording;
    // The same visible name with "e" plus a combining accent (U+0301) instead of the single
    // character U+00E9. A plain QString comparison would call the two different, so equality has
    // to go by canonical equivalence.
    decomposed.displayName = QStringLiteral("Interview Cafe\u0301");
    EXPECT_EQ(recording, decomposed);

    Recording later = recording;
    later.updatedAt = later.updatedAt.addMSecs(1);
    EXPECT_NE(recording, later);

    // An unset language and an empty one are different states, even though both would look blank
    // when shown.
    Recording emptyLanguage = recording;
    emptyLanguage.language = QString();
    EXPECT_NE(recording, emptyLanguage);
}

TEST(RecordingTest, JsonRoundTripsAndRejectsBadInput)
{
    const Recording recording = sampleRecording();
    const QJsonObject json = recording.toJson();
    EXPECT_FALSE(json.contains(QStringLiteral("language")));
    EXPECT_EQ(Recording::fromJson(json), recording);

    QJsonObject capitalised = json;
    capitalised.insert(QStringLiteral("status"), QStringLiteral("Transcribed"));
    EXPECT_THROW(Recording::fromJson(capitalised), ModelDataError);
    QJsonObject missing = json;
    missing.remove(QStringLiteral("createdAt"));
    EXPECT_THROW(Recording::fromJson(missing), ModelDataError);
    // The text "62.5" must not be converted to a number.
    QJsonObject wrongType = json;
    wrongType.insert(QStringLiteral("durationSeconds"), QStringLiteral("62.5"));
    EXPECT_THROW(Recording::fromJson(wrongType), ModelDataError);
}

} // namespace
