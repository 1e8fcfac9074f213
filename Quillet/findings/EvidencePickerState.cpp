/*
 * Narrows a picker's evidence options to the rows that a lens and a search text let through,
 * remembers one selected assignment and hands it to a callback once. A row indexes m_shown, whose
 * value indexes m_options, so both lists have to change together. New options, lens or text go
 * through refilter(), which replaces the positions at once or starts a job that does so later; the
 * change signals follow the replacement. A generation counter ties a job's result to the request
 * that started it.
 */
#include "EvidencePickerState.h"

#include "app/JobRunner.h"

#include <BrevaneModel/TextService.h>

namespace {

// The positions of the options the lens and the (trimmed) query show, in order. Run on the job runner with the
// job's token, it gives up once a later refilter has cancelled it.
QList<int> positionsShown(const QList<EvidenceOption> &options, const QSet<QUuid> &linkedRecordingIDs,
                          EvidenceCaseLens lens, const QString &query, const CancellationToken *cancellation = nullptr)
{
    QList<int> shown;
    shown.reserve(options.size());
    for (int position = 0; position < int(options.size()); ++position) {
        // The token is read at positions 0, 1024, 2048 and so on, which bounds the work done after
        // a cancel. The empty list returned then looks the same as no match, so the receiver goes
        // by the generation instead.
        if (cancellation && position % 1024 == 0 && cancellation->isCancelled())
            return {};
        const EvidenceOption &option = options.at(position);
        if (lens != EvidenceCaseLens::all) {
            const bool isLinked = linkedRecordingIDs.contains(option.recordingID);
            if ((lens == EvidenceCaseLens::newCases && isLinked)
                || (lens == EvidenceCaseLens::representedCases && !isLinked))
                continue;
        }
        if (!query.isEmpty() && !option.matches(query))
            continue;
        shown.append(position);
    }
    return shown;
}

} // namespace

// The lens and role defaults come from m_context because the parameter has been moved from by
// then; this needs m_context to be declared before both.
EvidencePickerState::EvidencePickerState(std::optional<QList<EvidenceOption>> options, EvidenceSelectionContext context,
                                         AddFunction onAdd, QObject *parent)
    : QObject(parent)
    , m_options(options.value_or(QList<EvidenceOption>()))
    , m_isWaitingForOptions(!options)
    , m_context(std::move(context))
    , m_onAdd(std::move(onAdd))
    , m_caseLens(m_context.defaultCaseLens())
    , m_role(m_context.defaultRole())
{
    refilter(false);
}

void EvidencePickerState::setOptions(QList<EvidenceOption> options)
{
    if (!m_isWaitingForOptions)
        return;
    m_isWaitingForOptions = false;
    m_options = std::move(options);
    // At once, even with a query typed while they were read: the list goes from waiting to its options directly.
    refilter(false);
    emit filterChanged();
    emit selectionChanged();
}

void EvidencePickerState::setSelectedID(const std::optional<QUuid> &assignmentId)
{
    if (assignmentId == m_selectedID)
        return;
    // Stored without checking that the filter shows it; selectedRow() settles that when asked.
    m_selectedID = assignmentId;
    emit selectionChanged();
}

void EvidencePickerState::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    // On false a job is under way, and its result handler emits both signals once the new rows are
    // in place. The selection is announced too because the filter can hide or reveal the selected
    // row.
    if (!refilter(true))
        return;
    emit filterChanged();
    emit selectionChanged();
}

void EvidencePickerState::setCaseLens(EvidenceCaseLens lens)
{
    if (lens == m_caseLens)
        return;
    m_caseLens = lens;
    if (!refilter(true))
        return;
    emit filterChanged();
    emit selectionChanged();
}

void EvidencePickerState::setRole(FindingEvidence::Role role)
{
    if (role == m_role)
        return;
    m_role = role;
    emit roleChanged();
}

void EvidencePickerState::setNote(const QString &note)
{
    m_note = note;
}

bool EvidencePickerState::refilter(bool mayMatchOnJobs)
{
    ++m_filterGeneration;
    if (m_filterJob) {
        m_filterJob->cancel();
        m_filterJob = nullptr;
    }
    const QString query = TextService::trimmed(m_searchText);
    // The lens alone is a set lookup per option, quick enough for the window's thread; matching text is not.
    if (!mayMatchOnJobs || !m_jobs || query.isEmpty() || m_options.size() < matchedOnJobsFrom) {
        m_shown = positionsShown(m_options, m_context.linkedRecordingIDs, m_caseLens, query);
        return true;
    }
    // The job works on its own copies, so this object can change while it runs; QList and QSet
    // share their data until written, which keeps the copies cheap.
    m_filterJob = m_jobs->start(
        this,
        [options = m_options, linked = m_context.linkedRecordingIDs, lens = m_caseLens,
         query](const JobContext &context) {
            return positionsShown(options, linked, lens, query, &context.cancellation());
        },
        [this, generation = m_filterGeneration](QList<int> shown) {
            // A job past its last token check still finishes with a full result. If it captured
            // generation 4 and a later keystroke raised the counter to 5, the result is dropped
            // and the newer job's pointer stays untouched.
            if (generation != m_filterGeneration)
                return;
            m_filterJob = nullptr;
            m_shown = std::move(shown);
            emit filterChanged();
            emit selectionChanged();
        });
    return false;
}

int EvidencePickerState::shownRow(const QUuid &assignmentId) const
{
    for (int row = 0; row < int(m_shown.size()); ++row) {
        if (m_options.at(m_shown.at(row)).assignmentId == assignmentId)
            return row;
    }
    return -1;
}

std::optional<EvidenceOption> EvidencePickerState::selectedOption() const
{
    const int row = selectedRow();
    return row < 0 ? std::nullopt : std::optional<EvidenceOption>(shownOption(row));
}

QString EvidencePickerState::emptyDescription(EvidenceCaseLens lens)
{
    switch (lens) {
    case EvidenceCaseLens::all:
        return tr("Try a different search term, or create accepted coded excerpts before attaching evidence.");
    case EvidenceCaseLens::newCases:
        return tr("Every available excerpt is already from a represented case. Return to all material or bring "
                  "another interview into the reading.");
    case EvidenceCaseLens::representedCases:
        return tr("No available excerpt comes from a case already represented in this finding.");
    }
    return {};
}

bool EvidencePickerState::attach()
{
    const std::optional<EvidenceOption> option = selectedOption();
    if (!option || m_hasAttached)
        return false;
    // Set before the callback runs, so a call made from inside it attaches nothing more.
    m_hasAttached = true;
    if (m_onAdd)
        m_onAdd(*option, m_role, TextService::trimmed(m_note));
    return true;
}

void EvidencePickerState::releaseOptions()
{
    // The raised counter keeps a match still running from putting positions back into m_shown
    // after m_options is emptied, where shownOption() would index past the end.
    ++m_filterGeneration;
    if (m_filterJob)
        m_filterJob->cancel();
    m_options = {};
    m_shown = {};
}
