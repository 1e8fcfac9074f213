#pragma once

#include "../ProjectFixture.h"

#include <app/ProjectSession.h>
#include <editor/TranscriptEditorState.h>
#include <shell/ProjectView.h>

#include <BrevaneModel/Code.h>
#include <BrevaneModel/Segment.h>

#include <gmock/gmock.h>

#include <memory>

namespace EditorTest {

// A real package with the sample interview (20 lines, two speakers, three codes) plus a second copy of it, and
// an editor on the first recording, loaded.
class EditorFixture : public testing::Test, public QuilletTest::ProjectFixture
{
protected:
    EditorFixture();

    TranscriptEditorState &editor() const { return *state; }
    // A fresh editor on a recording, loaded.
    std::unique_ptr<TranscriptEditorState> openEditor(const QUuid &recordingId);
    // The project window around the editor, shown, its recordings read in.
    std::unique_ptr<ProjectView> showProjectWindow();
    // Adds a transcribed recording whose lines have the given texts and speakers (index into two speakers, or
    // -1 for none), one second apart.
    QUuid addRecording(const QList<std::pair<QString, int>> &lines);

    // The line at a visible position, and its code of the codebook by name.
    const Segment &line(qsizetype index) const { return state->visibleSegments().at(index); }
    Code code(const QString &name) const;
    QList<QUuid> ids() const { return state->visibleIds(); }
    // Every write of this kind to the table fails inside the store, as a full disk would.
    void failWrites(const char *table, const char *operation, const QByteArray &when = "1");
    void stopFailing();
    QString alertMessage(TranscriptEditorState::Alert kind) const;

    // Here `state` is the editor's; the application is `app`.
    std::unique_ptr<AppState> &app = ProjectFixture::state;
    QUuid recordingId;
    QUuid otherRecordingId;
    std::unique_ptr<TranscriptEditorState> state;
};

} // namespace EditorTest
