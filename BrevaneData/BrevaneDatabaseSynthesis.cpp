// BrevaneDatabase: findings drafted by the language model, waiting for the researcher's decision.
#include "BrevaneDatabase.h"

#include "CodeAssignmentRecord.h"
#include "FindingEvidenceRecord.h"
#include "FindingRecord.h"
#include "ResearchQuestionRecord.h"
#include "SynthesisCandidateError.h"
#include "SynthesisCandidateRecord.h"

#include <QSet>

#include <algorithm>

namespace {

using Candidates = RecordTable<SynthesisCandidateRecord>;

// Loads a candidate that may still be decided, and throws if it is missing or already decided.
// Accepting and dismissing both start here, inside their own write, so the check and the change
// see the same state.
SynthesisCandidate requirePending(SqliteConnection &db, const QUuid &id)
{
    // The status is checked before the links are decoded, so a decided candidate reports that, whatever its
    // links hold.
    CachedStatement status = db.cached(R"(SELECT "status" FROM "synthesis_candidate" WHERE "id" = ?)");
    status->bind(1, ColumnText::uuid(id));
    if (!status->step())
        throw SynthesisCandidateError(SynthesisCandidateError::Case::candidateNotFound, id);
    RowReader row(*status, SynthesisCandidateRecord::table);
    if (row.enumeration<SynthesisCandidate::Status>() != SynthesisCandidate::Status::pending)
        throw SynthesisCandidateError(SynthesisCandidateError::Case::candidateAlreadyDecided, id);
    // The dereference relies on the status query above, which has just found this row in the same
    // transaction.
    return *Candidates::fetchOne(db, id);
}

} // namespace

// Stores the candidates as given, all in one write. An empty list writes nothing.
void BrevaneDatabase::insertSynthesisCandidates(const QList<SynthesisCandidate> &candidates) const
{
    // Encode every candidate's links before the transaction: a candidate that cannot be stored stops the call
    // before anything is written.
    for (const SynthesisCandidate &candidate : candidates)
        SynthesisCandidate::encodeEvidenceLinks(candidate.evidenceLinks);
    m_dbQueue->write([&](SqliteConnection &db) {
        for (const SynthesisCandidate &candidate : candidates)
            Candidates::insert(db, candidate);
    });
}

// Returns a question's candidates with the pending ones first, and newest first within the pending
// and the decided group.
QList<SynthesisCandidate> BrevaneDatabase::fetchSynthesisCandidates(const QUuid &forResearchQuestionId) const
{
    QList<SynthesisCandidate> candidates = m_dbQueue->read([&](SqliteConnection &db) {
        return Candidates::fetch(db, "WHERE \"researchQuestionId\" = ?", forResearchQuestionId);
    });
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const SynthesisCandidate &a, const SynthesisCandidate &b) {
                         // Pending outranks time: a pending candidate from Monday comes before an
                         // accepted one from Tuesday. Accepted and dismissed candidates are not
                         // told apart and mix by date.
                         const bool aPending = a.status == SynthesisCandidate::Status::pending;
                         const bool bPending = b.status == SynthesisCandidate::Status::pending;
                         if (aPending != bPending)
                             return aPending;
                         return a.createdAt > b.createdAt;
                     });
    return candidates;
}

// Orders by time alone, across all questions, without the pending-first rule of the read for one
// question.
QList<SynthesisCandidate> BrevaneDatabase::fetchAllSynthesisCandidates() const
{
    return m_dbQueue->read([](SqliteConnection &db) { return Candidates::fetch(db, "ORDER BY \"createdAt\" DESC"); });
}

namespace {

// Removes a question's undecided candidates and returns how many there were. Accepted and
// dismissed ones stay as a record of the decision. It takes an open connection so that it can
// share a transaction with other steps.
int deletePending(SqliteConnection &db, const QUuid &forResearchQuestionId)
{
    SqliteStatement remove
        = db.prepare(R"(DELETE FROM "synthesis_candidate" WHERE "researchQuestionId" = ? AND "status" = 'pending')");
    remove.bind(1, ColumnText::uuid(forResearchQuestionId));
    remove.execute();
    // SQLite reports the changes of the latest statement, so this must be read before anything
    // else is written.
    return int(db.changes());
}

} // namespace

int BrevaneDatabase::deletePendingSynthesisCandidates(const QUuid &forResearchQuestionId) const
{
    return m_dbQueue->write([&](SqliteConnection &db) { return deletePending(db, forResearchQuestionId); });
}

// Swaps a question's pending candidates for a new set and returns the number removed, not the
// number added: replacing 4 with 2 returns 4. An empty list just clears the pending ones.
int BrevaneDatabase::replacePendingSynthesisCandidates(const QUuid &forResearchQuestionId,
                                                       const QList<SynthesisCandidate> &candidates) const
{
    // As for an insert, every candidate is encoded before anything is deleted.
    for (const SynthesisCandidate &candidate : candidates)
        SynthesisCandidate::encodeEvidenceLinks(candidate.evidenceLinks);
    // Deleting and inserting share one write, so no reader finds the question between the two
    // steps. The delete must come first, or it would remove the new pending candidates too.
    return m_dbQueue->write([&](SqliteConnection &db) {
        const int replaced = deletePending(db, forResearchQuestionId);
        for (const SynthesisCandidate &candidate : candidates)
            Candidates::insert(db, candidate);
        return replaced;
    });
}

// Turns a pending candidate into a finding with its evidence links, then marks the candidate
// accepted. Every check runs before the first insert, so a refusal throws with nothing written.
Finding BrevaneDatabase::acceptSynthesisCandidate(const QUuid &id, const QString &title,
                                                  const std::optional<QString> &editedClaim,
                                                  const QString &decisionNote, const QDateTime &acceptedAt) const
{
    return m_dbQueue->write([&](SqliteConnection &db) {
        SynthesisCandidate candidate = requirePending(db, id);
        if (!RecordTable<ResearchQuestionRecord>::exists(db, candidate.researchQuestionId))
            throw SynthesisCandidateError(SynthesisCandidateError::Case::researchQuestionNotFound,
                                          candidate.researchQuestionId);
        if (candidate.evidenceLinks.isEmpty())
            throw SynthesisCandidateError(SynthesisCandidateError::Case::candidateHasNoEvidence, id);
        // Excerpts may have been deleted or had their status changed since the draft was made, so
        // each citation is checked again. One bad citation refuses the whole candidate.
        for (const SynthesisCandidate::EvidenceLink &cited : candidate.evidenceLinks) {
            const std::optional<CodeAssignment> excerpt
                = RecordTable<CodeAssignmentRecord>::fetchOne(db, cited.assignmentId);
            if (!excerpt)
                throw SynthesisCandidateError(SynthesisCandidateError::Case::citedAssignmentUnavailable,
                                              cited.assignmentId);
            if (excerpt->status != CodeAssignmentStatus::accepted)
                throw SynthesisCandidateError(SynthesisCandidateError::Case::citedAssignmentNotAccepted,
                                              cited.assignmentId);
        }

        // An edited claim replaces the drafted one even when it is an empty string; only a missing
        // value falls back. The edit goes to the finding alone, and the candidate keeps its own
        // claim.
        const Finding finding { QUuid::createUuid(),
                                title,
                                editedClaim.value_or(candidate.claim),
                                candidate.researchQuestionId,
                                Finding::Status::developing,
                                acceptedAt,
                                acceptedAt };
        // The finding is stored before the links, which refer to it by id.
        RecordTable<FindingRecord>::insert(db, finding);
        // A model may cite one excerpt twice; a finding links an excerpt at most once, with the first citation's
        // role.
        QSet<QUuid> linked;
        const QString note = QStringLiteral("AI synthesis candidate: ") + QString::fromLatin1(ColumnText::uuid(id));
        for (const SynthesisCandidate::EvidenceLink &cited : candidate.evidenceLinks) {
            // Citations of A as supporting, B as complicating and A again as complicating give two
            // links, with A supporting.
            if (linked.contains(cited.assignmentId))
                continue;
            linked.insert(cited.assignmentId);
            // Any role other than supports is stored as complicates.
            const FindingEvidence::Role role = cited.role == SynthesisCandidate::EvidenceRole::supports
                ? FindingEvidence::Role::supports
                : FindingEvidence::Role::complicates;
            RecordTable<FindingEvidenceRecord>::insert(
                db, FindingEvidence { QUuid::createUuid(), finding.id, cited.assignmentId, role, note, acceptedAt });
        }

        // Once this is stored, a second accept or dismiss fails in requirePending. The finding's
        // id is kept so the candidate leads to what it became.
        candidate.status = SynthesisCandidate::Status::accepted;
        candidate.acceptedFindingId = finding.id;
        candidate.decisionNote = decisionNote;
        candidate.decidedAt = acceptedAt;
        Candidates::update(db, candidate);
        return finding;
    });
}

// Marks a pending candidate dismissed and keeps the row with the note and time. True is the sole
// return value; a missing or decided candidate is reported by the exception from requirePending.
bool BrevaneDatabase::dismissSynthesisCandidate(const QUuid &id, const QString &decisionNote,
                                                const QDateTime &decidedAt) const
{
    return m_dbQueue->write([&](SqliteConnection &db) {
        SynthesisCandidate candidate = requirePending(db, id);
        candidate.status = SynthesisCandidate::Status::dismissed;
        candidate.decisionNote = decisionNote;
        candidate.decidedAt = decidedAt;
        Candidates::update(db, candidate);
        return true;
    });
}
