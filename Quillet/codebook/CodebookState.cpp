/*
 * Holds what the codebook screen knows, and runs its reads and writes in the background through
 * the session. Codes arrive through loadCodes() into m_codes, from which the merge targets and the
 * sub-code count are worked out. A delete or merge takes two steps: the request records what is
 * pending and signals presentationChanged, then deleteCode() or mergeCodes() goes through write(),
 * which reloads on success. Those two write without asking, so the caller must have had the
 * confirmation first.
 */
#include "CodebookState.h"

#include "CodeHierarchy.h"
#include "LocalModelAccess.h"

#include "app/JobRunner.h"
#include "app/Navigator.h"
#include "app/ProjectSession.h"

#include <BrevaneAI/OllamaCodeSuggestionProvider.h>

CodebookState::CodebookState(ProjectSession &session, const QUrl &localModelUrl, Navigator *window, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_localModelUrl(localModelUrl)
    , m_window(window)
    , m_alertTitle(tr("Couldn't Read Codebook"))
{
    connect(&m_session, &ProjectSession::changed, this, &CodebookState::reloadAfterAnnouncement);
}

QList<CodeTreeRow> CodebookState::treeRows() const
{
    return CodeHierarchy::flattenedTree(m_codes);
}

bool CodebookState::canDiscoverThemes() const
{
    return LocalModelAccess::isUsable(m_aiEnvironment);
}

QString CodebookState::discoverThemesHelp() const
{
    if (!canDiscoverThemes())
        return LocalModelAccess::needsLocalAiHelp();
    return tr("Let the local AI read your transcripts and propose recurring themes as candidate codes. You review "
              "each one.");
}

QString CodebookState::themeDiscoveryModel() const
{
    return LocalModelAccess::modelFor(m_aiEnvironment);
}

void CodebookState::dismissAlert()
{
    if (!m_alert)
        return;
    m_alert.reset();
    emit alertChanged();
}

void CodebookState::appear()
{
    loadCodes();
    // The answer comes later, so m_aiEnvironment starts out empty. Passing this as the context
    // brings the answer back to this object's thread and drops it if the screen has gone.
    OllamaCodeSuggestionProvider::probeEnvironment(m_localModelUrl)
        .then(this, [this](const std::optional<OllamaEnvironment> &environment) { setAiEnvironment(environment); });
}

void CodebookState::loadCodes()
{
    // The first function fetches and sorts on the job runner; the other two take the outcome. A
    // failed read leaves m_codes as it was, so a list already shown stays.
    m_codesRead.start(
        m_session, this,
        [](const BrevaneDatabase &store) { return CodeHierarchy::sortedByName(store.fetchAllCodes()); },
        [this](const QList<Code> &codes) {
            m_codes = codes;
            emit codesChanged();
        },
        [this](const QString &message) { raise(tr("Couldn't Read Codebook"), message); });
}

void CodebookState::setAiEnvironment(const std::optional<OllamaEnvironment> &environment)
{
    m_aiEnvironment = environment;
    emit aiEnvironmentChanged();
}

void CodebookState::presentNewCode()
{
    // New code and edit share one form, so setting either clears the other: at most one of them
    // holds at a time.
    m_isPresentingNewCode = true;
    m_editingCode.reset();
    emit presentationChanged();
}

void CodebookState::presentEdit(const Code &code)
{
    m_isPresentingNewCode = false;
    m_editingCode = code;
    emit presentationChanged();
}

void CodebookState::presentThemeDiscovery()
{
    // Checked here as well as by the disabled button, so the sheet stays closed whoever calls.
    if (!canDiscoverThemes())
        return;
    m_isShowingThemeDiscovery = true;
    emit presentationChanged();
}

void CodebookState::dismissCodeForm()
{
    if (!m_isPresentingNewCode && !m_editingCode)
        return;
    m_isPresentingNewCode = false;
    m_editingCode.reset();
    emit presentationChanged();
}

void CodebookState::dismissThemeDiscovery()
{
    if (!m_isShowingThemeDiscovery)
        return;
    m_isShowingThemeDiscovery = false;
    emit presentationChanged();
}

void CodebookState::requestDelete(const Code &code)
{
    // The delete removes the code's coding, and the store's trigger the findings' evidence citing it: count that
    // evidence first, so the confirmation can say what is lost.
    const auto present = [this, code](const std::optional<CitedEvidenceCount> &evidence) {
        // Both are set before the signal, because the view builds its message from them while
        // handling it. A failed count comes here too, as none: the confirmation still opens, with
        // a less exact text.
        m_pendingDelete = code;
        m_pendingDeleteEvidence = evidence;
        emit presentationChanged();
    };
    m_deleteCountRead.start(
        m_session, this,
        [id = code.id](const BrevaneDatabase &store) { return store.fetchEvidenceCitingCodes({ id }); },
        [present](const CitedEvidenceCount &evidence) { present(evidence); },
        [present](const QString &) { present(std::nullopt); });
}

void CodebookState::dismissDelete()
{
    // Comes before the guard: while the count is still running nothing is pending yet, and its
    // late answer would otherwise open a confirmation already dismissed.
    m_deleteCountRead.cancel();
    if (!m_pendingDelete)
        return;
    m_pendingDelete.reset();
    m_pendingDeleteEvidence.reset();
    emit presentationChanged();
}

QString CodebookState::deleteMessage(const Code &code) const
{
    // Counts direct children only: with B under A and C under B, deleting A counts 1.
    const auto subcodes
        = std::count_if(m_codes.cbegin(), m_codes.cend(), [&](const Code &other) { return other.parentId == code.id; });
    // The name is joined with +, and each arg() below works on its own piece of text, so a name
    // such as "50%1" is not taken for a place marker.
    QString text = tr("This permanently deletes \u201C") + code.name;
    if (subcodes == 0) {
        text += tr("\u201D. ");
    } else {
        text += tr("\u201D. Its %1 %2 will move to the top level, not be deleted. ")
                    .arg(subcodes)
                    .arg(subcodes == 1 ? tr("sub-code") : tr("sub-codes"));
    }
    text += tr("Transcript segments already coded with it will lose this tag. ");
    // The stored count belongs to the pending code. For any other code both evidence sentences are
    // left out.
    const bool isPending = m_pendingDelete && m_pendingDelete->id == code.id;
    const std::optional<CitedEvidenceCount> &evidence = m_pendingDeleteEvidence;
    if (isPending && !evidence) {
        text += tr("Evidence that findings cite from these segments will be removed with its notes. ");
    } else if (isPending && evidence->evidenceCount > 0) {
        // The branch above took the case without a count, so evidence has a value here. Three
        // items in one finding read "3 evidence items in 1 finding will be removed with their
        // notes."; a count of zero adds nothing.
        text += tr("%1 %2 in %3 %4 will be removed with %5 notes. ")
                    .arg(evidence->evidenceCount)
                    .arg(evidence->evidenceCount == 1 ? tr("evidence item") : tr("evidence items"))
                    .arg(evidence->findingCount)
                    .arg(evidence->findingCount == 1 ? tr("finding") : tr("findings"))
                    .arg(evidence->evidenceCount == 1 ? tr("its") : tr("their"));
    }
    text += tr("This can\u2019t be undone.");
    return text;
}

void CodebookState::deleteCode(const Code &code)
{
    // A code already gone is no failure: the reload after it drops it from the list.
    write(tr("Couldn't Delete Code"),
          [id = code.id](const BrevaneDatabase &store) { store.deleteCodePromotingChildren(id); });
}

void CodebookState::write(const QString &failureTitle, std::function<void(const BrevaneDatabase &)> change)
{
    // Deleting or merging a code moves or removes all of its coding, thousands of rows in a large study: the
    // write runs on the job runner, and the list is read again once it has succeeded. The researcher may leave the
    // codebook meanwhile; the write goes on, so the job belongs to the session, and a failure that comes once the
    // screen has gone is the window's to tell.
    const QPointer<CodebookState> self(this);
    Job *job = m_session.start(
        &m_session,
        [store = m_session.storeForJobs(), change = std::move(change), writer = this](const JobContext &) {
            // Must stay in scope while change() runs: it marks the changes as this state's own,
            // which reloadAfterAnnouncement() leaves out. Without it a write would have the codes
            // read twice.
            const ProjectSession::OwnWrite own(writer);
            change(store);
        },
        [self] {
            if (self)
                self->loadCodes();
        });
    m_writes.append(job);
    // The context is the job, not this, so the handler still runs once the screen has gone and can
    // pass the error to the window. The connection below uses this instead, because m_writes goes
    // with the state.
    connect(job, &Job::failed, job, [self, window = m_window, failureTitle](const QString &message) {
        if (self)
            self->raise(failureTitle, message);
        else
            Navigator::presentLateError(window, failureTitle, message);
    });
    connect(job, &Job::ended, this, [this, job] { m_writes.removeAll(job); });
}

QList<Code> CodebookState::mergeTargets(const Code &source) const
{
    // Any depth below the source is fine too: the store moves such a target into the source's place first.
    QList<Code> targets;
    // Keeps the order of m_codes. Codes A, B and C with source B give A and C.
    for (const Code &code : m_codes) {
        if (code.id != source.id)
            targets.append(code);
    }
    return targets;
}

void CodebookState::requestMerge(const Code &source, const Code &target)
{
    // The plan holds copies, so the confirmation keeps naming the codes it was asked about even if
    // a reload replaces m_codes meanwhile.
    m_pendingMerge = MergePlan { source, target };
    emit presentationChanged();
}

void CodebookState::dismissMerge()
{
    if (!m_pendingMerge)
        return;
    m_pendingMerge.reset();
    emit presentationChanged();
}

QString CodebookState::mergeMessage(const MergePlan &plan)
{
    // Both names go into one arg() call, which fills the markers in a single pass: a source named
    // "50%2" keeps its name instead of having the target's put into it.
    return tr("\u201C%1\u201D will be merged into \u201C%2\u201D. Its coded quotes move to \u201C%2\u201D, any "
              "sub-codes are re-nested under it, and \u201C%1\u201D is deleted. This can\u2019t be undone.")
        .arg(plan.source.name, plan.target.name);
}

void CodebookState::mergeCodes(const MergePlan &plan)
{
    write(tr("Couldn't Merge Codes"), [source = plan.source.id, target = plan.target.id](const BrevaneDatabase &store) {
        store.mergeCode(source, target);
    });
}

void CodebookState::reloadAfterAnnouncement(const ProjectChanges &changes)
{
    // The screen's own writes reload on their own, once they are complete.
    if (changes.excluding(this).touches(StoreTable::code))
        loadCodes();
}

void CodebookState::raise(const QString &title, const QString &message)
{
    // Title and alert are set before the signal, because the view reads both while handling it.
    m_alertTitle = title;
    m_alert = AppAlertError::fromMessage(message);
    emit alertChanged();
}
