#pragma once

#include "CodingUndoManager.h"
#include "TranscriptLines.h"

#include "app/AppAlertError.h"
#include "app/LatestRead.h"
#include "app/ProjectSession.h"

#include <BrevaneModel/Code.h>
#include <BrevaneModel/CodeAssignment.h>
#include <BrevaneModel/Recording.h>
#include <BrevaneModel/Segment.h>
#include <BrevaneModel/Speaker.h>
#include <BrevaneModel/TranscriptSelection.h>

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class ProjectSession;
class EditorCoding;
class EditorStructure;
class EditorSpeakers;
class TranscriptSearch;

// The transcript editor without widgets: one visit of one transcribed recording. It reads the recording's lines,
// speakers, codebook and coding through the project session, keeps them as caches the view draws from, owns the
// selection, the keyboard map, the open editors and sheets, the alerts and the one undo history, and writes
// every change through the session at once. Its signals name what changed, so the view repaints only that.
class TranscriptEditorState : public QObject
{
    Q_OBJECT

public:
    // The clock and the identifiers of new rows, replaceable by tests.
    struct Environment
    {
        std::function<QDateTime()> now;
        std::function<QUuid()> newId;
    };

    enum class Alert { structuralEdit = 1, read, suggestion, exportFailure };

    TranscriptEditorState(ProjectSession &session, Recording recording, Environment environment = {},
                          QObject *parent = nullptr);
    ~TranscriptEditorState() override;

    ProjectSession &session() const { return m_session; }
    const Recording &recording() const { return m_recording; }
    // The recording as the window now knows it (a rename); its lines stay as they are.
    void setRecording(const Recording &recording);
    QDateTime now() const { return m_environment.now(); }
    QUuid newId() const { return m_environment.newId(); }
    // The recording's media file, and whether it is there (the sample project has none).
    QString mediaPath() const;
    bool hasMedia() const;

    EditorCoding &coding() const { return *m_coding; }
    EditorStructure &structure() const { return *m_structure; }
    EditorSpeakers &speakers() const { return *m_speakers; }
    TranscriptSearch &search() const { return *m_search; }
    CodingUndoManager &undoManager() { return m_undo; }

    // Loading. Reads only this recording's rows, on the job runner: the window stays responsive while a long
    // transcript is read, what was shown stays until the lines arrive with linesReset(), and a read started again
    // replaces the one in flight. A failure raises one "Couldn't Read Transcript" alert and keeps what was shown.
    void load();
    bool isLoading() const { return m_read.isRunning(); }
    bool hasLoaded() const { return m_loaded; }
    // Why the first read failed, while nothing has been read: the list has nothing to show and offers to read
    // again. A later failed reload keeps the lines shown and is only alerted.
    const std::optional<QString> &firstReadFailure() const { return m_firstReadFailure; }
    // Try Again after a failed first read: the same read on the job runner.
    void retryFirstRead();
    // Patches the caches after the editor's own structural edit with the lines the store read back in the edit's
    // transaction: a line still stored takes its new text, place and coding, a line gone leaves the caches, and a
    // renumbering moves every line's number. Nothing is read: the edit's caller already has what changed.
    void applyEditedLines(const EditedLines &edited);

    // Caches, in transcript order.
    const QList<Segment> &segments() const { return m_lines.all(); }
    // The lines the speaker filter leaves; every list, keyboard and search rule works on these.
    const QList<Segment> &visibleSegments() const { return m_lines.visible(); }
    const Segment *segment(const QUuid &id) const { return m_lines.find(id); }
    qsizetype indexOf(const QUuid &id) const { return m_lines.indexOf(id); }
    qsizetype visibleIndexOf(const QUuid &id) const { return m_lines.visibleIndexOf(id); }
    QList<QUuid> visibleIds() const { return m_lines.visibleIds(); }
    const QHash<QUuid, Speaker> &speakerLookup() const { return m_speakerLookup; }
    QList<Speaker> sortedSpeakers() const;
    // The codebook in keyboard order: position n − 1 is digit key n.
    const QList<Code> &codebook() const { return m_codebook; }
    const QHash<QUuid, Code> &codeLookup() const { return m_codeLookup; }
    // Every assignment of a line, whatever its status; absent when the line's coding could not be read.
    std::optional<QList<CodeAssignment>> assignments(const QUuid &lineId) const;
    QList<CodeAssignment> acceptedAssignments(const QUuid &lineId) const;
    QList<Code> acceptedCodes(const QUuid &lineId) const;
    // Coding is refused on a line whose assignments were not read: writing blind could duplicate or lose coding.
    bool canCodeLine(const QUuid &lineId) const { return m_assignmentsBySegment.contains(lineId); }
    bool opensSpeakerTurn(qsizetype visibleIndex) const;

    // Selection and the keyboard.
    const TranscriptSelection &selection() const { return m_selection; }
    QList<Segment> selectedRowsInOrder() const;
    // A click on a line: Shift extends, else Ctrl toggles, else selects the line alone.
    void clickLine(const QUuid &id, Qt::KeyboardModifiers modifiers);
    void setSelectedSegmentId(const std::optional<QUuid> &id);
    void moveSelection(int direction, bool extending);
    void selectAll();
    void collapseSelection();
    // The transcript's key map; true when the key was used (also when it found nothing to do).
    bool handleKey(int key, Qt::KeyboardModifiers modifiers, const QString &text);
    bool isTextInputOrModalActive() const;

    // Scroll requests and the flash that follows them.
    void requestScroll(const QUuid &id);
    const std::optional<QUuid> &pendingScroll() const { return m_pendingScroll; }
    // Takes the pending request when its line is loaded: the flash starts and the line to bring into view (when
    // it is visible) is announced through scrollRequested.
    void consumePendingScroll();
    const std::optional<QUuid> &flashedSegmentId() const { return m_flashed; }
    void setFlashDuration(int milliseconds) { m_flashMilliseconds = milliseconds; }

    const std::optional<QUuid> &hoveredSegmentId() const { return m_hovered; }
    void setHoveredSegmentId(const std::optional<QUuid> &id);

    // Playback seams: the position of a player turns into the playing line.
    const std::optional<QUuid> &playingSegmentId() const { return m_playing; }
    void setPlaybackTime(double seconds);
    bool followPlayback() const { return m_followPlayback; }
    void setFollowPlayback(bool follow);

    // Speaker filter: choosing the chosen speaker again shows everyone. Hiding the line being edited saves it.
    const std::optional<QUuid> &speakerFilter() const { return m_speakerFilter; }
    void chooseSpeakerFilter(const std::optional<QUuid> &speakerId);

    // Open editors, popovers and sheets.
    bool showingQuickCode() const { return m_showingQuickCode; }
    void setShowingQuickCode(bool showing);
    const std::optional<QUuid> &editingSegmentId() const { return m_editingSegmentId; }
    const QString &editDraftText() const { return m_editDraftText; }
    // Opens the line's text editor on its stored text; a line already being edited is saved first.
    void beginTextEdit(const QUuid &lineId);
    // What is typed in the open editor, kept as it is typed so that hiding or moving the editor loses nothing.
    void setEditDraftText(const QString &text) { m_editDraftText = text; }
    void cancelTextEdit();
    const std::optional<Segment> &splittingSegment() const { return m_splittingSegment; }
    void setSplittingSegment(const std::optional<Segment> &line);
    const std::optional<Segment> &codingSelectionSegment() const { return m_codingSelectionSegment; }
    void setCodingSelectionSegment(const std::optional<Segment> &line);
    bool showingAISetup() const { return m_showingAISetup; }
    void setShowingAISetup(bool showing);
    bool searchFieldFocused() const { return m_searchFieldFocused; }
    void setSearchFieldFocused(bool focused);
    const std::optional<QUuid> &renamingSegmentId() const { return m_renamingSegmentId; }

    // Undo and redo, as the toolbar and Ctrl+Z run them; a failed step raises "Couldn't Read Transcript".
    void performUndo();
    void performRedo();
    bool canUndo() const { return m_undo.canUndo() && !isTextInputOrModalActive(); }
    bool canRedo() const { return m_undo.canRedo() && !isTextInputOrModalActive(); }

    // Alerts, each shown with its own fixed title.
    static QString alertTitle(Alert alert);
    std::optional<AppAlertError> alert(Alert kind) const;
    void raise(Alert kind, const QString &message);
    void dismissAlert(Alert kind);

    // Writes to the caches after the store took the change. The actions (coding, structure, speakers,
    // suggestions) store first, then patch what the change touched here, which announces it.

    // The session announces every write; the editor's own writes are already in its caches.
    // Marks the editor's own writes while it lives; when it ends, a read still on its way was taken before the
    // write and starts again, so that what lands holds the edit.
    class OwnWrite
    {
    public:
        explicit OwnWrite(TranscriptEditorState &state)
            : m_state(state)
            , m_write(&state)
        { }
        ~OwnWrite() { m_state.readAgainAfterOwnWrite(); }
        OwnWrite(const OwnWrite &) = delete;
        OwnWrite &operator=(const OwnWrite &) = delete;

    private:
        TranscriptEditorState &m_state;
        ProjectSession::OwnWrite m_write;
    };

    void setSelection(const TranscriptSelection &selection);
    void replaceLine(const Segment &line);
    // The line's coding as the store now holds it.
    void replaceLineCoding(const QUuid &lineId, QList<CodeAssignment> coding);
    void appendAssignment(const CodeAssignment &assignment);
    void removeAssignment(const CodeAssignment &assignment);
    void setCodebook(QList<Code> codes);
    void replaceSpeaker(const Speaker &speaker);
    // The source speaker was folded into the target: its lines are the target's. The caller announces it.
    void reassignSpeaker(const QUuid &sourceId, const QUuid &targetId);
    // The open text editor's line was stored as this: the editor closes and the line shows its new text.
    void finishTextEdit(const Segment &stored);
    // Opens or closes a speaker header's popover on this line.
    void setRenamingSegmentId(const std::optional<QUuid> &lineId);

signals:
    // The lines were read again or the visible list changed: redraw the whole list.
    void linesReset();
    // One line looks different (coding, text, selection, hover, flash, playing).
    void lineChanged(const QUuid &id);
    void selectionChanged();
    void codebookChanged();
    void speakersChanged();
    void presentationChanged();
    void scrollRequested(const QUuid &id);
    void alertsChanged();
    void undoStateChanged();

private:
    struct Read
    {
        RecordingTranscript transcript;
        QList<Code> codes;
        std::optional<QString> transcriptError;
        std::optional<QString> codesError;
    };
    static Read readFrom(const BrevaneDatabase &store, const QUuid &recordingId);
    void apply(Read read);
    // The codebook alone, on the job runner, after another screen changed it.
    void rebuildVisible();
    void clearFlash(const QUuid &id);
    void readCodes();
    void readAgainAfterOwnWrite();

    ProjectSession &m_session;
    Recording m_recording;
    Environment m_environment;
    CodingUndoManager m_undo;
    std::unique_ptr<EditorCoding> m_coding;
    std::unique_ptr<EditorStructure> m_structure;
    std::unique_ptr<EditorSpeakers> m_speakers;
    std::unique_ptr<TranscriptSearch> m_search;

    bool m_loaded = false;
    std::optional<QString> m_firstReadFailure;
    LatestRead m_read;
    LatestRead m_codesRead;
    TranscriptLines m_lines;
    QHash<QUuid, Speaker> m_speakerLookup;
    QList<Code> m_codebook;
    QHash<QUuid, Code> m_codeLookup;
    QHash<QUuid, QList<CodeAssignment>> m_assignmentsBySegment;

    TranscriptSelection m_selection;
    std::optional<QUuid> m_pendingScroll;
    std::optional<QUuid> m_flashed;
    int m_flashMilliseconds = 2000;
    std::optional<QUuid> m_hovered;
    std::optional<QUuid> m_playing;
    bool m_followPlayback = true;
    std::optional<QUuid> m_speakerFilter;

    bool m_showingQuickCode = false;
    std::optional<QUuid> m_editingSegmentId;
    QString m_editDraftText;
    std::optional<Segment> m_splittingSegment;
    std::optional<Segment> m_codingSelectionSegment;
    bool m_showingAISetup = false;
    bool m_searchFieldFocused = false;
    std::optional<QUuid> m_renamingSegmentId;

    std::map<Alert, AppAlertError> m_alerts;
};
