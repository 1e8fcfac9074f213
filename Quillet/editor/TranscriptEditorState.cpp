/*
 * Holds what the transcript editor shows of one recording: its lines, speakers, coding and
 * codebook, with the selection, open editors, playback line and alerts on top. A whole read from
 * the store fills these caches through apply(); later edits patch them in place, and changes
 * written by others trigger another read. Keys and clicks change the selection or go to the coding
 * helper. Through most methods the rule is the same: the fields are updated first and the signal
 * goes out afterwards, so a view that answers a signal reads the new state.
 */
#include "TranscriptEditorState.h"

#include "EditorCoding.h"
#include "EditorSpeakers.h"
#include "EditorStructure.h"
#include "TranscriptLineText.h"
#include "TranscriptSearch.h"

#include "app/ProjectSession.h"

#include <BrevaneModel/QuickCode.h>

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace {

// The message is read as UTF-8, so file names and other text outside ASCII survive into the alert.
QString messageOf(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

// The helpers are built in the initialiser list, before the body fills in a missing clock or id
// source, so a helper's constructor must not count on either being set.
TranscriptEditorState::TranscriptEditorState(ProjectSession &session, Recording recording, Environment environment,
                                             QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_recording(std::move(recording))
    , m_environment(std::move(environment))
    , m_coding(std::make_unique<EditorCoding>(*this))
    , m_structure(std::make_unique<EditorStructure>(*this))
    , m_speakers(std::make_unique<EditorSpeakers>(*this))
    , m_search(std::make_unique<TranscriptSearch>(*this))
{
    if (!m_environment.now)
        m_environment.now = [] { return QDateTime::currentDateTimeUtc(); };
    if (!m_environment.newId)
        m_environment.newId = [] { return QUuid::createUuid(); };
    connect(&m_undo, &CodingUndoManager::historyChanged, this, &TranscriptEditorState::undoStateChanged);
    connect(&m_session, &ProjectSession::changed, this, [this](const ProjectChanges &changes) {
        // The editor's own writes restart a read on its way as they end (OwnWrite).
        const StoreTables lineTables = StoreTable::segment | StoreTable::speaker | StoreTable::codeAssignment;
        // The editor's own writes are taken out because they patch the caches themselves; reading
        // again after each of them would be needless work.
        const ChangeSet others = changes.excluding(this);
        // Both tests must hold: a write to another recording, or one to this recording that leaves
        // lines, speakers and coding alone, does not cause a whole read.
        const bool mine = others.recordingIds().contains(m_recording.id) && others.touches(lineTables);
        if (isLoading()) {
            // A read in flight may have been taken before these writes: read again, so that what lands is stored.
            if (mine || others.touches(StoreTable::code))
                load();
            return;
        }
        // Before the first successful read nothing happens here, so a failed first read waits for
        // retryFirstRead(). After it, a change to this recording reads everything, while a change
        // to codes alone fetches only the codebook.
        if (m_loaded && mine)
            load();
        else if ((m_loaded || m_codesRead.isRunning()) && others.touches(StoreTable::code))
            readCodes();
    });
}

// Defined here, where the includes make the helper types complete, as unique_ptr needs in order to
// delete them.
TranscriptEditorState::~TranscriptEditorState() = default;

void TranscriptEditorState::setRecording(const Recording &recording)
{
    // Only newer details of the same recording are taken. Another id is ignored, because the
    // cached lines and coding belong to the present one.
    if (recording.id != m_recording.id || recording == m_recording)
        return;
    m_recording = recording;
    emit presentationChanged();
}

QString TranscriptEditorState::mediaPath() const
{
    // The stored path is relative to the project folder, so it still resolves after the whole
    // project has been moved.
    return QDir(m_session.rootURL()).filePath(m_recording.originalRelpath);
}

bool TranscriptEditorState::hasMedia() const
{
    // The empty path is ruled out first, as it would resolve to the project folder itself. The
    // disk is asked on each call, so a file that disappears is noticed the next time.
    return !m_recording.originalRelpath.isEmpty() && QFileInfo(mediaPath()).isFile();
}

// Turns store exceptions into fields of the result. A failed transcript ends the read at once,
// while a failed codebook still returns the lines, so that apply() can show them without codes.
TranscriptEditorState::Read TranscriptEditorState::readFrom(const BrevaneDatabase &store, const QUuid &recordingId)
{
    Read read;
    try {
        read.transcript = store.fetchTranscript(recordingId);
    } catch (const std::exception &error) {
        read.transcriptError = messageOf(error);
        return read;
    }
    try {
        read.codes = store.fetchAllCodes();
    } catch (const std::exception &error) {
        read.codesError = messageOf(error);
    }
    return read;
}

void TranscriptEditorState::load()
{
    // The whole read brings the codebook too.
    m_codesRead.cancel();
    // The reading function gets the id by copy and uses no member of the editor. No failure
    // handler is passed, since readFrom() reports store errors inside the result.
    m_read.start(
        m_session, this, [id = m_recording.id](const BrevaneDatabase &store) { return readFrom(store, id); },
        [this](Read read) { apply(std::move(read)); });
}

void TranscriptEditorState::retryFirstRead()
{
    // Does nothing once a transcript is loaded or while a read is under way, so pressing retry
    // twice starts one read.
    if (m_loaded || isLoading())
        return;
    m_firstReadFailure.reset();
    load();
    emit presentationChanged();
}

void TranscriptEditorState::apply(Read read)
{
    // A failed read leaves the lines already on show untouched and only raises the alert. The
    // failure is kept as a lasting state just when there is nothing to show yet.
    if (read.transcriptError) {
        raise(Alert::read, *read.transcriptError);
        if (!m_loaded) {
            m_firstReadFailure = read.transcriptError;
            emit presentationChanged();
        }
        return;
    }
    m_firstReadFailure.reset();
    RecordingTranscript &transcript = read.transcript;
    // The rest of the editor relies on transcript order. Lines with equal indexes keep the order
    // in which the store returned them.
    std::stable_sort(transcript.segments.begin(), transcript.segments.end(),
                     [](const Segment &left, const Segment &right) { return left.orderIndex < right.orderIndex; });
    m_lines.assign(std::move(transcript.segments));

    QSet<QUuid> ids;
    ids.reserve(m_lines.all().size());
    for (const Segment &line : m_lines.all())
        ids.insert(line.id);
    // The selection is pruned on a copy and set only further down, after linesReset, so listeners
    // to selectionChanged already have the new lines.
    TranscriptSelection pruned = m_selection;
    pruned.prune(ids);

    m_speakerLookup.clear();
    for (const Speaker &speaker : std::as_const(transcript.speakers))
        m_speakerLookup.insert(speaker.id, speaker);

    // Each line gets an entry, even without coding. assignments() depends on this to tell a line
    // with no codes, an empty list, from a line it does not know, nullopt.
    QHash<QUuid, QList<CodeAssignment>> assignments;
    assignments.reserve(m_lines.all().size());
    for (const QUuid &id : std::as_const(ids))
        assignments.insert(id, {});
    for (const CodeAssignment &assignment : std::as_const(transcript.assignments))
        assignments[assignment.segmentId].append(assignment);
    m_assignmentsBySegment = std::move(assignments);

    // Without a codebook the lines still appear, but the old codes are dropped: the digits then
    // have nothing to toggle and acceptedCodes() returns nothing until a later read succeeds.
    if (read.codesError) {
        setCodebook({});
        raise(Alert::read, *read.codesError);
    } else {
        setCodebook(std::move(read.codes));
    }

    // Remembered before the flag is raised. consumePendingScroll() refuses to work while m_loaded
    // is false, so the flag must be set before the call at the end.
    const bool wasLoaded = m_loaded;
    m_loaded = true;
    rebuildVisible();
    emit speakersChanged();
    emit linesReset();
    if (pruned != m_selection)
        setSelection(pruned);
    // A request that waited for its line (opening the recording at a line) is honoured once the line is here.
    if (!wasLoaded || m_pendingScroll)
        consumePendingScroll();
}

// Patches the caches after a structural edit without reading the store again. The edited lines
// must come with their complete coding, since whatever the cache held for them is discarded here.
void TranscriptEditorState::applyEditedLines(const EditedLines &edited)
{
    if (!edited.orderIndexes.isEmpty())
        m_lines.renumber(edited.orderIndexes);
    // Gathers the ids of removed lines and of lines delivered anew, so replaceSome() gets
    // everything it has to take out in one set.
    QSet<QUuid> replaced;
    bool selectionLost = false;
    for (const QUuid &id : edited.removedIds) {
        replaced.insert(id);
        m_assignmentsBySegment.remove(id);
        selectionLost = selectionLost || m_selection.contains(id);
    }
    // The entry is emptied before the assignments are appended below; otherwise a line that keeps
    // its id would show its codes twice.
    for (const Segment &line : edited.lines) {
        replaced.insert(line.id);
        m_assignmentsBySegment.insert(line.id, {});
    }
    for (const CodeAssignment &assignment : edited.assignments)
        m_assignmentsBySegment[assignment.segmentId].append(assignment);
    m_lines.replaceSome(replaced, edited.lines);

    TranscriptSelection pruned = m_selection;
    // The set of all line ids is built only when a selected line was removed, which spares long
    // transcripts the work on other edits. A removed id that comes back among the edited lines is
    // in the set and stays selected.
    if (selectionLost) {
        QSet<QUuid> kept;
        kept.reserve(m_lines.all().size());
        for (const Segment &line : m_lines.all())
            kept.insert(line.id);
        pruned.prune(kept);
    }
    rebuildVisible();
    emit linesReset();
    if (pruned != m_selection)
        setSelection(pruned);
    // The edit may have brought the line that a scroll request was waiting for.
    if (m_pendingScroll)
        consumePendingScroll();
}

// For use when one of the editor's own writes ends. A read already running may have been taken
// before that write and would put old data over the patched caches, so it is started again. With
// no read running there is nothing to repeat.
void TranscriptEditorState::readAgainAfterOwnWrite()
{
    if (isLoading())
        load();
    else if (m_codesRead.isRunning())
        readCodes();
}

void TranscriptEditorState::readCodes()
{
    // A whole read in flight brings the codebook as it is now.
    if (isLoading()) {
        load();
        return;
    }
    // A failure here raises the alert and keeps the codebook already shown, unlike a codebook that
    // fails within a whole read. On success the lines are reset too, because their codes are
    // looked up in the codebook.
    m_codesRead.start(
        m_session, this, [](const BrevaneDatabase &store) { return store.fetchAllCodes(); },
        [this](QList<Code> codes) {
            setCodebook(std::move(codes));
            emit linesReset();
        },
        [this](const QString &message) { raise(Alert::read, message); });
}

void TranscriptEditorState::setCodebook(QList<Code> codes)
{
    // The same codes are kept twice and must change together: the list in keyboard order, and the
    // lookup by id that acceptedCodes() uses.
    m_codebook = QuickCode::keyboardOrder(codes);
    m_codeLookup.clear();
    for (const Code &code : std::as_const(m_codebook))
        m_codeLookup.insert(code.id, code);
    emit codebookChanged();
}

void TranscriptEditorState::rebuildVisible()
{
    m_lines.filter(m_speakerFilter);
}

void TranscriptEditorState::replaceLine(const Segment &line)
{
    if (m_lines.replace(line))
        emit lineChanged(line.id);
}

// The lookup is a hash with no fixed order, so the names are sorted on each call, by the rules of
// the locale and without regard to case.
QList<Speaker> TranscriptEditorState::sortedSpeakers() const
{
    QList<Speaker> speakers = m_speakerLookup.values();
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(speakers.begin(), speakers.end(), [&](const Speaker &left, const Speaker &right) {
        return collator.compare(left.displayName, right.displayName) < 0;
    });
    return speakers;
}

// An empty list means a known line without coding; nullopt means the line is not in the cache.
std::optional<QList<CodeAssignment>> TranscriptEditorState::assignments(const QUuid &lineId) const
{
    const auto found = m_assignmentsBySegment.constFind(lineId);
    if (found == m_assignmentsBySegment.constEnd())
        return std::nullopt;
    return *found;
}

QList<CodeAssignment> TranscriptEditorState::acceptedAssignments(const QUuid &lineId) const
{
    QList<CodeAssignment> accepted;
    const auto found = m_assignmentsBySegment.constFind(lineId);
    if (found == m_assignmentsBySegment.constEnd())
        return accepted;
    for (const CodeAssignment &assignment : *found) {
        if (assignment.status == CodeAssignmentStatus::accepted)
            accepted.append(assignment);
    }
    return accepted;
}

QList<Code> TranscriptEditorState::acceptedCodes(const QUuid &lineId) const
{
    QList<Code> codes;
    for (const CodeAssignment &assignment : acceptedAssignments(lineId)) {
        // A code missing from the codebook is skipped, so this list can be shorter than
        // acceptedAssignments().
        const auto code = m_codeLookup.constFind(assignment.codeId);
        if (code != m_codeLookup.constEnd())
            codes.append(*code);
    }
    return codes;
}

bool TranscriptEditorState::opensSpeakerTurn(qsizetype visibleIndex) const
{
    // The index counts in the filtered lines, not in the whole transcript.
    return TranscriptLineText::opensSpeakerTurn(m_lines.visible(), visibleIndex, m_speakerFilter.has_value());
}

void TranscriptEditorState::appendAssignment(const CodeAssignment &assignment)
{
    // Nothing checks for duplicates, so an assignment already in the cache must not be passed
    // again.
    m_assignmentsBySegment[assignment.segmentId].append(assignment);
    emit lineChanged(assignment.segmentId);
}

void TranscriptEditorState::removeAssignment(const CodeAssignment &assignment)
{
    // Looked up with find() because the [] operator would create an entry for an unknown line, and
    // assignments() would then report that line as known. The match below is by assignment id, so
    // another assignment of the same code stays.
    const auto found = m_assignmentsBySegment.find(assignment.segmentId);
    if (found == m_assignmentsBySegment.end())
        return;
    found->removeIf([&](const CodeAssignment &cached) { return cached.id == assignment.id; });
    emit lineChanged(assignment.segmentId);
}

void TranscriptEditorState::replaceLineCoding(const QUuid &lineId, QList<CodeAssignment> coding)
{
    m_assignmentsBySegment.insert(lineId, std::move(coding));
    emit lineChanged(lineId);
}

void TranscriptEditorState::replaceSpeaker(const Speaker &speaker)
{
    m_speakerLookup.insert(speaker.id, speaker);
    emit speakersChanged();
    // One speaker can have many lines, so all of them are redrawn instead of being signalled one
    // by one.
    emit linesReset();
}

// Moves the lines of a merged speaker to the remaining one and forgets the old speaker. The
// filtered lines are rebuilt because the change of speaker can move lines in or out of them. This
// method emits no signal itself, so the caller has to announce the change.
void TranscriptEditorState::reassignSpeaker(const QUuid &sourceId, const QUuid &targetId)
{
    m_lines.reassignSpeaker(sourceId, targetId);
    m_speakerLookup.remove(sourceId);
    // Older undo steps must not bring back lines of a speaker that no longer exists.
    m_structure->speakerMerged(sourceId, targetId);
    rebuildVisible();
}

// Selection and the keyboard.

QList<Segment> TranscriptEditorState::selectedRowsInOrder() const
{
    QList<Segment> rows;
    if (m_selection.ids.isEmpty())
        return rows;
    // Walking the visible lines gives transcript order, whatever order the lines were clicked in.
    // A selected line that the speaker filter hides is left out.
    for (const Segment &line : m_lines.visible()) {
        if (m_selection.ids.contains(line.id))
            rows.append(line);
    }
    return rows;
}

void TranscriptEditorState::setSelection(const TranscriptSelection &selection)
{
    // An equal selection ends here, so a view that sends back the selection it was just told about
    // does not start another round of signals.
    if (selection == m_selection)
        return;
    m_selection = selection;
    emit selectionChanged();
}

void TranscriptEditorState::clickLine(const QUuid &id, Qt::KeyboardModifiers modifiers)
{
    TranscriptSelection next = m_selection;
    // Shift is tested first, so with Shift and Ctrl held together the click extends the selection.
    // Both work on the visible lines, so a range does not take in lines the filter hides.
    if (modifiers.testFlag(Qt::ShiftModifier))
        next.extend(id, visibleIds());
    else if (modifiers.testFlag(Qt::ControlModifier))
        next.toggle(id, visibleIds());
    else
        next.select(id);
    setSelection(next);
}

void TranscriptEditorState::setSelectedSegmentId(const std::optional<QUuid> &id)
{
    TranscriptSelection next = m_selection;
    if (id)
        next.select(*id);
    else
        next.clear();
    setSelection(next);
}

void TranscriptEditorState::moveSelection(int direction, bool extending)
{
    TranscriptSelection next = m_selection;
    const std::optional<QUuid> reached = next.move(direction, visibleIds(), extending);
    setSelection(next);
    // The request goes through requestScroll(), so a line reached by keyboard is flashed as well
    // as scrolled to.
    if (reached)
        requestScroll(*reached);
}

void TranscriptEditorState::selectAll()
{
    if (m_lines.visible().isEmpty())
        return;
    TranscriptSelection next;
    // The first visible line is the start of the range and the last one its end. With a speaker
    // filter on, only that speaker's lines are selected.
    next.select(m_lines.visible().first().id);
    next.extend(m_lines.visible().last().id, visibleIds());
    setSelection(next);
}

void TranscriptEditorState::collapseSelection()
{
    TranscriptSelection next = m_selection;
    next.collapseToFocus();
    setSelection(next);
}

bool TranscriptEditorState::isTextInputOrModalActive() const
{
    // While one of these is open or focused, handleKey() takes no key at all; without this, typing
    // a "c" or a "1" into a text field would open the palette or code a line.
    return m_editingSegmentId || m_renamingSegmentId || m_splittingSegment || m_showingAISetup
        || m_codingSelectionSegment || m_searchFieldFocused || m_showingQuickCode;
}

// Returns true when the key has been used and false when it should go on to other handlers. The
// checks run from specific to general: arrows, Escape, Ctrl+A, the palette, and last the digits.
bool TranscriptEditorState::handleKey(int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    if (isTextInputOrModalActive())
        return false;
    // Keypad keys carry an extra modifier. It is dropped so that they pass the exact modifier
    // comparisons below like the main keys.
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        moveSelection(key == Qt::Key_Up ? -1 : 1, held.testFlag(Qt::ShiftModifier));
        return true;
    }
    if (key == Qt::Key_Escape) {
        // With fewer than two lines selected there is nothing to collapse, so Escape is left for
        // others to handle.
        if (m_selection.ids.size() < 2)
            return false;
        collapseSelection();
        return true;
    }
    const QString lower = text.toLower();
    // Both forms are tested because the text that comes with Ctrl+A is often a control character
    // and not the letter.
    if (held == Qt::ControlModifier && (key == Qt::Key_A || lower == QLatin1String("a"))) {
        selectAll();
        return true;
    }
    // The typed text decides, and the key code counts only when there is no text, so the letter
    // follows the keyboard layout. Caps Lock still works through the lower-casing, while Shift+C
    // is refused by the exact modifier test.
    if (held == Qt::NoModifier && (lower == QLatin1String("c") || (text.isEmpty() && key == Qt::Key_C))) {
        if (m_codebook.isEmpty() || !m_selection.focus)
            return false;
        setShowingQuickCode(true);
        return true;
    }
    // Ctrl with a digit stays the window's navigation; the digits alone code.
    if (held.testFlag(Qt::ControlModifier))
        return false;
    // Reading the digit from the text also serves layouts that need Shift for digits. Typing "3"
    // gives 3 and toggles the code at position 2, the third chip of the legend; "0" and other
    // characters leave 0 and are not used.
    int digit = 0;
    if (!text.isEmpty() && text.front() >= QLatin1Char('1') && text.front() <= QLatin1Char('9'))
        digit = text.front().unicode() - '0';
    else if (text.isEmpty() && key >= Qt::Key_1 && key <= Qt::Key_9)
        digit = key - Qt::Key_0;
    if (digit == 0)
        return false;
    m_coding->toggleCodeAt(digit - 1);
    return true;
}

// Scroll requests, flash, hover and playback.

void TranscriptEditorState::requestScroll(const QUuid &id)
{
    // There is a single waiting request: a new one replaces an older one whose line has not
    // arrived.
    m_pendingScroll = id;
    consumePendingScroll();
}

void TranscriptEditorState::consumePendingScroll()
{
    // Until the line exists the request simply stays. apply() and applyEditedLines() call this
    // again when new lines come in.
    if (!m_pendingScroll || !m_loaded || indexOf(*m_pendingScroll) < 0)
        return;
    const QUuid id = *m_pendingScroll;
    // Cleared before any signal goes out, so a listener that leads back here does not serve the
    // same request twice.
    m_pendingScroll.reset();
    const std::optional<QUuid> previous = m_flashed;
    m_flashed = id;
    if (previous && *previous != id)
        emit lineChanged(*previous);
    emit lineChanged(id);
    // A line hidden by the speaker filter is marked as flashed but cannot be scrolled to; the
    // request still counts as served.
    if (visibleIndexOf(id) >= 0)
        emit scrollRequested(id);
    // The timer is tied to this object, so it does not fire after the editor is gone.
    QTimer::singleShot(m_flashMilliseconds, this, [this, id] { clearFlash(id); });
}

void TranscriptEditorState::clearFlash(const QUuid &id)
{
    // A newer flash is never cleared by an older timer.
    if (m_flashed != id)
        return;
    m_flashed.reset();
    emit lineChanged(id);
}

void TranscriptEditorState::setHoveredSegmentId(const std::optional<QUuid> &id)
{
    if (m_hovered == id)
        return;
    // The old line is remembered because both must be redrawn: one loses the hover look, the other
    // gains it.
    const std::optional<QUuid> previous = m_hovered;
    m_hovered = id;
    if (previous)
        emit lineChanged(*previous);
    if (id)
        emit lineChanged(*id);
}

void TranscriptEditorState::setPlaybackTime(double seconds)
{
    const std::optional<QUuid> line = TranscriptLineText::lineAtTime(m_lines.all(), seconds);
    // Playback reports many times within one line. Only a change of line goes further, which keeps
    // redraws and scrolling down.
    if (line == m_playing)
        return;
    const std::optional<QUuid> previous = m_playing;
    m_playing = line;
    if (previous)
        emit lineChanged(*previous);
    if (line) {
        emit lineChanged(*line);
        // The line is searched among all lines, so it can be one the filter hides; in that case it
        // becomes the playing line without a scroll.
        if (m_followPlayback && visibleIndexOf(*line) >= 0)
            emit scrollRequested(*line);
    }
}

void TranscriptEditorState::setFollowPlayback(bool follow)
{
    if (m_followPlayback == follow)
        return;
    // Turning this on does not scroll at once; the view follows from the next change of line.
    m_followPlayback = follow;
    emit presentationChanged();
}

void TranscriptEditorState::chooseSpeakerFilter(const std::optional<QUuid> &speakerId)
{
    // Choosing the speaker already filtered by turns the filter off, so the same click switches it
    // on and off.
    const std::optional<QUuid> chosen = speakerId && m_speakerFilter == speakerId ? std::nullopt : speakerId;
    // A line hidden while its text editor is open would leave an editor nobody can reach: what was typed is saved
    // first, and a failed save keeps the filter as it was, so the text stays in front of the researcher.
    if (chosen && m_editingSegmentId) {
        const Segment *editing = segment(*m_editingSegmentId);
        // Saving is needed only when the edited line belongs to someone other than the chosen
        // speaker and would vanish. Removing the filter hides nothing and skips this step.
        if (editing && editing->speakerId != chosen && !m_structure->saveEditedText())
            return;
    }
    m_speakerFilter = chosen;
    rebuildVisible();
    emit linesReset();
    emit presentationChanged();
    // The search is told last, when the new set of visible lines is in place.
    m_search->visibleLinesChanged();
}

// Editors, popovers and sheets.

void TranscriptEditorState::setShowingQuickCode(bool showing)
{
    if (m_showingQuickCode == showing)
        return;
    m_showingQuickCode = showing;
    emit presentationChanged();
    emit undoStateChanged();
}

void TranscriptEditorState::beginTextEdit(const QUuid &lineId)
{
    // Starting again on the line already being edited would replace the typed draft with the
    // stored text, so it is ignored.
    if (!segment(lineId) || m_editingSegmentId == lineId)
        return;
    // One line is edited at a time: the line being edited keeps what was typed by saving it, as Save would. A
    // save that fails leaves that editor open with its text.
    if (!m_structure->saveEditedText())
        return;
    // Looked up a second time because the save can change the line list, and a pointer taken
    // before it might no longer be valid.
    const Segment *line = segment(lineId);
    if (!line)
        return;
    m_editDraftText = line->text;
    m_editingSegmentId = lineId;
    emit lineChanged(lineId);
    emit presentationChanged();
    emit undoStateChanged();
}

void TranscriptEditorState::cancelTextEdit()
{
    // The draft is thrown away without being saved. The id is kept aside so the line can be
    // redrawn once the editor is closed.
    const std::optional<QUuid> previous = m_editingSegmentId;
    m_editingSegmentId.reset();
    m_editDraftText.clear();
    if (previous)
        emit lineChanged(*previous);
    emit presentationChanged();
    emit undoStateChanged();
}

void TranscriptEditorState::finishTextEdit(const Segment &stored)
{
    // The editor is closed before replaceLine() signals, so the line is redrawn as plain text with
    // its stored content. Unlike cancelTextEdit(), this sends no presentation or undo signal
    // itself.
    m_editingSegmentId.reset();
    m_editDraftText.clear();
    replaceLine(stored);
    if (m_speakerFilter)
        rebuildVisible();
}

void TranscriptEditorState::setRenamingSegmentId(const std::optional<QUuid> &lineId)
{
    // A line id opens the rename editor and nullopt closes it; while it is set, handleKey() leaves
    // the keyboard alone.
    m_renamingSegmentId = lineId;
    emit presentationChanged();
    emit undoStateChanged();
}

void TranscriptEditorState::setSplittingSegment(const std::optional<Segment> &line)
{
    // A copy of the line is held, not a pointer, so the split keeps its text even if the
    // transcript is read again meanwhile.
    m_splittingSegment = line;
    emit presentationChanged();
    emit undoStateChanged();
}

void TranscriptEditorState::setCodingSelectionSegment(const std::optional<Segment> &line)
{
    // Also a copy, which means it does not follow later changes to the line.
    m_codingSelectionSegment = line;
    emit presentationChanged();
    emit undoStateChanged();
}

void TranscriptEditorState::setShowingAISetup(bool showing)
{
    m_showingAISetup = showing;
    emit presentationChanged();
    emit undoStateChanged();
}

void TranscriptEditorState::setSearchFieldFocused(bool focused)
{
    if (m_searchFieldFocused == focused)
        return;
    m_searchFieldFocused = focused;
    emit undoStateChanged();
}

// Undo and redo.

void TranscriptEditorState::performUndo()
{
    if (!canUndo())
        return;
    // An undo step can throw. The exception is turned into an alert here, because it must not
    // escape into Qt's event handling.
    try {
        m_undo.undo();
    } catch (const std::exception &error) {
        raise(Alert::read, messageOf(error));
    }
}

void TranscriptEditorState::performRedo()
{
    if (!canRedo())
        return;
    // Handled as in performUndo(): a step that throws ends in an alert.
    try {
        m_undo.redo();
    } catch (const std::exception &error) {
        raise(Alert::read, messageOf(error));
    }
}

// Alerts.

QString TranscriptEditorState::alertTitle(Alert alert)
{
    // There is no default case, so a compiler can warn when a new kind of alert has no title.
    switch (alert) {
    case Alert::structuralEdit:
        return QCoreApplication::translate("TranscriptEditor", "Couldn't Edit Transcript Structure");
    case Alert::read:
        return QCoreApplication::translate("TranscriptEditor", "Couldn't Read Transcript");
    case Alert::suggestion:
        return QCoreApplication::translate("TranscriptEditor", "Couldn't Get AI Suggestion");
    case Alert::exportFailure:
        return QCoreApplication::translate("TranscriptEditor", "Couldn't Export Transcript");
    }
    return {};
}

std::optional<AppAlertError> TranscriptEditorState::alert(Alert kind) const
{
    const auto found = m_alerts.find(kind);
    return found == m_alerts.end() ? std::nullopt : std::optional<AppAlertError>(found->second);
}

void TranscriptEditorState::raise(Alert kind, const QString &message)
{
    // One alert is kept for each kind: a second failed read replaces the message of the first,
    // while a suggestion alert can stand beside it.
    m_alerts.insert_or_assign(kind, AppAlertError::fromMessage(message));
    emit alertsChanged();
}

void TranscriptEditorState::dismissAlert(Alert kind)
{
    // The signal goes out only if an alert was removed, so dismissing one twice is harmless.
    if (m_alerts.erase(kind) > 0)
        emit alertsChanged();
}
