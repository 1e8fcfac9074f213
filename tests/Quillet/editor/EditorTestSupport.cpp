#include "EditorTestSupport.h"

#include <BrevaneData/SampleProjectSeeder.h>
#include <BrevaneData/SqliteConnection.h>

namespace EditorTest {

EditorFixture::EditorFixture()
    : app(launch())
{
    EXPECT_TRUE(app->createProject(packagePath(QStringLiteral("Editor"))));
    const SampleProjectSeeder seeder;
    recordingId = seeder.seed(session().bundle().database());
    otherRecordingId = seeder.seed(session().bundle().database());
    state = openEditor(recordingId);
}

std::unique_ptr<TranscriptEditorState> EditorFixture::openEditor(const QUuid &id)
{
    const std::optional<Recording> recording = session().fetchRecording(id);
    EXPECT_TRUE(recording.has_value());
    auto editor = std::make_unique<TranscriptEditorState>(session(), *recording);
    editor->setFlashDuration(0);
    editor->load();
    return editor;
}

QUuid EditorFixture::addRecording(const QList<std::pair<QString, int>> &lines)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    Recording recording;
    recording.id = QUuid::createUuid();
    recording.displayName = QStringLiteral("Added");
    recording.originalRelpath = QStringLiteral("media/added/original.wav");
    recording.status = RecordingStatus::transcribed;
    recording.createdAt = now;
    recording.updatedAt = now;
    session().insertRecording(recording);
    QList<Speaker> speakers;
    for (const char *name : { "Ana", "Ben" })
        speakers.append({ QUuid::createUuid(), recording.id, QString::fromLatin1(name), QString::fromLatin1(name),
                          QStringLiteral("#336699") });
    QList<Segment> segments;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        Segment segment;
        segment.id = QUuid::createUuid();
        segment.recordingId = recording.id;
        if (lines[index].second >= 0)
            segment.speakerId = speakers[lines[index].second].id;
        segment.start = double(index);
        segment.end = double(index) + 0.9;
        segment.text = lines[index].first;
        segment.orderIndex = index;
        segment.createdAt = now;
        segment.updatedAt = now;
        segments.append(segment);
    }
    session().commitTranscriptionResult(recording.id, segments, speakers, {});
    return recording.id;
}

Code EditorFixture::code(const QString &name) const
{
    for (const Code &code : state->codebook()) {
        if (code.name == name)
            return code;
    }
    ADD_FAILURE() << "no code " << name.toStdString();
    return {};
}

void EditorFixture::failWrites(const char *table, const char *operation, const QByteArray &when)
{
    const QByteArray sql = QByteArray("CREATE TEMP TRIGGER fail_") + table + "_" + operation + " BEFORE " + operation
        + " ON \"" + table + "\" WHEN " + when + " BEGIN SELECT RAISE(ABORT, 'The disk is full.'); END";
    session().bundle().database().dbQueue()->write([&](SqliteConnection &db) { db.execute(sql); });
}

void EditorFixture::stopFailing()
{
    session().bundle().database().dbQueue()->write([](SqliteConnection &db) {
        for (const char *trigger :
             { "fail_code_assignment_INSERT", "fail_code_assignment_DELETE", "fail_segment_DELETE",
               "fail_segment_UPDATE", "fail_segment_INSERT", "fail_speaker_UPDATE" })
            db.execute(QByteArray("DROP TRIGGER IF EXISTS temp.") + trigger);
    });
}

QString EditorFixture::alertMessage(TranscriptEditorState::Alert kind) const
{
    const std::optional<AppAlertError> alert = state->alert(kind);
    return alert ? alert->message : QString();
}

} // namespace EditorTest
