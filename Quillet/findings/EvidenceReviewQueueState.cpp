#include "EvidenceReviewQueueState.h"

#include "EvidenceSources.h"

#include "app/ProjectSession.h"

#include <BrevaneData/BrevaneDatabase.h>

// What one read of the queue brought: the findings and the queue, or the failure that stopped it.
struct EvidenceReviewQueueState::Read
{
    std::optional<QList<Finding>> findings;
    std::optional<QList<EvidenceReviewItem>> items;
    QString failure;
};

EvidenceReviewQueueState::EvidenceReviewQueueState(ProjectSession &session, QObject *parent)
    : EvidenceDecisionState(session, parent)
    , m_items(new LongRowsModel<EvidenceReviewItem>(
          [](const EvidenceReviewItem &item) {
              return item.code.name + QStringLiteral(": ") + item.excerpt() + QStringLiteral(" \u2014 ")
                  + item.caseOrRecording();
          },
          this))
{
    connect(&session, &ProjectSession::changed, this, &EvidenceReviewQueueState::applyChanges);
}

std::optional<EvidenceReviewItem> EvidenceReviewQueueState::selectedItem() const
{
    if (!m_selectedAssignmentID)
        return std::nullopt;
    const int position = m_items->rowOf(*m_selectedAssignmentID);
    return position < 0 ? std::nullopt : std::optional<EvidenceReviewItem>(m_items->row(position));
}

void EvidenceReviewQueueState::setSelectedAssignmentID(const std::optional<QUuid> &assignmentId)
{
    if (assignmentId == m_selectedAssignmentID)
        return;
    m_selectedAssignmentID = assignmentId;
    resetReading();
    emit selectedItemChanged();
}

void EvidenceReviewQueueState::loadData()
{
    startRead(true);
}

void EvidenceReviewQueueState::startRead(bool reportsFailure)
{
    ProjectSession *store = session();
    if (!store)
        return;
    m_readReportsFailure = m_readReportsFailure || reportsFailure;
    m_read.start(
        *store, this,
        [](const BrevaneDatabase &database) {
            Read read;
            try {
                read.findings = database.fetchAllFindings();
                EvidenceSources sources;
                sources.setRecordings(database.fetchAllRecordings());
                sources.setSpeakers(database.fetchAllSpeakers());
                sources.setCodes(database.fetchAllCodes());
                sources.setProfiles(database.fetchAllInterviewProfiles());
                sources.setExcerpts(database.fetchUnlinkedExcerpts());
                read.items = sources.reviewItems({});
            } catch (const std::exception &error) {
                read.failure = QString::fromUtf8(error.what());
            }
            return read;
        },
        [this](const Read &read) { deliver(read); },
        [this](const QString &message) {
            deliver(Read { std::nullopt, std::nullopt, message });
        });
}

void EvidenceReviewQueueState::deliver(const Read &read)
{
    const bool reportsFailure = std::exchange(m_readReportsFailure, false);
    if (!read.failure.isEmpty()) {
        // Nothing of a failed read is taken, not even the findings read before the failure: the chosen finding
        // and the excerpt being read stay as the researcher left them.
        if (reportsFailure)
            failLoad(read.failure);
        return;
    }
    m_hasLoaded = true;
    if (read.findings)
        setFindings(*read.findings);
    if (read.items) {
        m_items->setRows(*read.items);
        emit itemsChanged();
        keepOrMoveSelection();
    }
}

void EvidenceReviewQueueState::keepOrMoveSelection()
{
    if (m_selectedAssignmentID && m_items->rowOf(*m_selectedAssignmentID) >= 0) {
        emit selectedItemChanged();
        return;
    }
    setSelectedAssignmentID(items().isEmpty() ? std::nullopt : std::optional<QUuid>(items().first().id()));
}

void EvidenceReviewQueueState::applyChanges(const ProjectChanges &changes)
{
    // The queue's own links are out of the list already; what others change (coding, lines, links, names) may add
    // or take excerpts, or change how they read.
    if (changes.excluding(this).touches(StoreTable::finding | StoreTable::findingEvidence | StoreTable::codeAssignment
                                        | StoreTable::segment | StoreTable::recording | StoreTable::speaker
                                        | StoreTable::code | StoreTable::interviewProfile))
        startRead(false);
}

void EvidenceReviewQueueState::attach(const EvidenceReviewItem &item)
{
    if (!selectedFindingID())
        return;
    if (!link(item.id()))
        return;
    // A read under way began before the link and would bring the excerpt back: its successor reads after it.
    if (m_read.isRunning())
        startRead(false);
    m_items->removeRowWithKey(item.id());
    emit itemsChanged();
    keepOrMoveSelection();
}
