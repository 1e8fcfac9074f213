/*
 * Writes one CSV record per candidate, in input order. csv() first indexes the question texts by
 * id, then looks up each candidate's question there and turns its ids, status and times into text
 * for CsvDocument.
 */
#include "SynthesisAuditFormatter.h"

#include "CsvDocument.h"

#include <BrevaneModel/StoredForm.h>

#include <QHash>
#include <QTimeZone>
#include <QUuid>

namespace {

// ISO 8601 internet date-time in UTC with whole seconds, such as 2025-03-01T14:05:09Z.
QString internetDateTime(const QDateTime &instant)
{
    if (!instant.isValid()) {
        return {};
    }
    // The conversion must come first: the quoted Z is literal text and would otherwise label a
    // local time as UTC.
    return instant.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

} // namespace

QString SynthesisAuditFormatter::csv(const QList<SynthesisCandidate> &candidates,
                                     const QList<ResearchQuestion> &researchQuestions)
{
    QHash<QUuid, QString> questionText;
    for (const ResearchQuestion &question : researchQuestions) {
        // A repeated id keeps its first text; a bare insert would leave the last one.
        if (!questionText.contains(question.id)) {
            questionText.insert(question.id, question.question);
        }
    }
    const QString deletedQuestion = QStringLiteral("(research question later deleted)");

    CsvDocument document(QStringLiteral("candidate_id,research_question,status,accepted_finding_id,model,created_at,"
                                        "decided_at,evidence_assignment_ids,claim,uncertainty,decision_note"));
    for (const SynthesisCandidate &candidate : candidates) {
        // Joined with semicolons below, the ids share one field; a candidate without evidence gets
        // an empty one.
        QStringList evidence;
        evidence.reserve(candidate.evidenceLinks.size());
        for (const SynthesisCandidate::EvidenceLink &link : candidate.evidenceLinks) {
            evidence << StoredForm::uuidText(link.assignmentId);
        }
        // Values match the header by position alone, so an absent finding id or decision time must
        // still supply an empty string.
        document.addRecord({
            StoredForm::uuidText(candidate.id),
            questionText.value(candidate.researchQuestionId, deletedQuestion),
            rawValue(candidate.status),
            candidate.acceptedFindingId ? StoredForm::uuidText(*candidate.acceptedFindingId) : QString(),
            candidate.model,
            internetDateTime(candidate.createdAt),
            candidate.decidedAt ? internetDateTime(*candidate.decidedAt) : QString(),
            evidence.join(u';'),
            candidate.claim,
            candidate.uncertainty,
            candidate.decisionNote,
        });
    }
    return document.text();
}
