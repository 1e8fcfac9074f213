/*
 * Builds the project, editors and recordings that the editor tests share, and makes chosen store
 * writes fail on demand. Loading goes through the session's job runner, so the helpers that open
 * an editor or window settle the session before they return it. Failures are injected with
 * temporary SQLite triggers, which stay in force until stopFailing removes them.
 */
#include "EditorTestSupport.h"

#include <shell/ProjectViewState.h>

#include <QTest>

namespace EditorTest {

// The base fixture is constructed first, so the session exists before the samples are seeded; the
// editor is opened in the body, once both recordings are stored.
EditorFixture::EditorFixture()
    : ProjectFixture(QStringLiteral("Editor"))
    , recordingId(seedSample())
    , otherRecordingId(seedSample())
{
    state = openEditor(recordingId);
}

std::unique_ptr<TranscriptEditorState> EditorFixture::openEditor(const QUuid &id)
{
    const std::optional<Recording> recording = store().fetchRecording(id);
    EXPECT_TRUE(recording.has_value());
    auto editor = std::make_unique<TranscriptEditorState>(session(), *recording);
    // Lets a flash end as soon as events are processed, so tests need not wait for it.
    editor->setFlashDuration(0);
    editor->load();
    EXPECT_TRUE(QuilletTest::settle(session()));
    EXPECT_TRUE(editor->hasLoaded());
    return editor;
}

std::unique_ptr<ProjectView> EditorFixture::showProjectWindow()
{
    auto window = std::make_unique<ProjectView>(*app, std::make_unique<ProjectViewState>(*app, session()));
    window->resize(1180, 760);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The window reads its recordings on the job runner.
    EXPECT_TRUE(QuilletTest::settle(session()));
    return window;
}

// Index 0 stands for Ana and 1 for Ben, and a negative index leaves the line without a speaker.
// Anything above 1 is out of range.
QUuid EditorFixture::addRecording(const QList<std::pair<QString, int>> &lines)
{
    Recording recording = newRecording(QStringLiteral("Added"));
    recording.originalRelpath = QStringLiteral("media/added/original.wav");
    recording.durationSeconds = 0;
    add(recording);
    QList<Speaker> speakers;
    for (const char *name : { "Ana", "Ben" })
        speakers.append({ QUuid::createUuid(), recording.id, QString::fromLatin1(name), QString::fromLatin1(name),
                          QStringLiteral("#336699") });
    QStringList texts;
    for (const auto &line : lines)
        texts.append(line.first);
    QList<Segment> segments = newLines(recording.id, texts, 0, 1, 0.9);
    for (qsizetype index = 0; index < lines.size(); ++index) {
        if (lines[index].second >= 0)
            segments[index].speakerId = speakers[lines[index].second].id;
    }
    addTranscript(recording.id, segments, speakers);
    return recording.id;
}

// A missing name records a failure but does not stop the test, which goes on with an empty code.
Code EditorFixture::code(const QString &name) const
{
    for (const Code &code : state->codebook()) {
        if (code.name == name)
            return code;
    }
    ADD_FAILURE() << "no code " << name.toStdString();
    return {};
}

// The condition is raw SQL that may use NEW or OLD, and the default matches every row. ABORT
// undoes the whole statement and reports an error. The trigger is named after table and operation,
// so the same pair cannot be set up twice without stopFailing in between.
void EditorFixture::failWrites(const char *table, const char *operation, const QByteArray &when)
{
    const QByteArray sql = QByteArray("CREATE TEMP TRIGGER fail_") + table + "_" + operation + " BEFORE " + operation
        + " ON \"" + table + "\" WHEN " + when + " BEGIN SELECT RAISE(ABORT, 'The disk is full.'); END";
    execute(sql);
}

// Drops triggers by name, so a new combination of table and operation passed to failWrites has to
// be added to this list. IF EXISTS lets it run whichever of them are set.
void EditorFixture::stopFailing()
{
    session().bundle().database().dbQueue()->write([](SqliteConnection &db) {
        for (const char *trigger :
             { "fail_code_assignment_INSERT", "fail_code_assignment_DELETE", "fail_segment_DELETE",
               "fail_segment_UPDATE", "fail_segment_INSERT", "fail_speaker_UPDATE" })
            db.execute(QByteArray("DROP TRIGGER IF EXISTS temp.") + trigger);
    });
}

// No alert and an alert without text both give an empty string.
QString EditorFixture::alertMessage(TranscriptEditorState::Alert kind) const
{
    const std::optional<AppAlertError> alert = state->alert(kind);
    return alert ? alert->message : QString();
}

} // namespace EditorTest
