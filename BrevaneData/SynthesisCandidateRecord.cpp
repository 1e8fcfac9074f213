/*
 * Translates a synthesis candidate to and from a table row. Both directions walk the fields one
 * after another without naming columns, so write(), read() and the column list in the header must
 * keep the same order. The evidence links travel as one JSON value.
 */
#include "SynthesisCandidateRecord.h"

#include "SynthesisCandidateError.h"

void SynthesisCandidateRecord::write(RowWriter &row, const SynthesisCandidate &candidate)
{
    // Position decides the column: the evidence links come fifth here, fifth in read() and fifth
    // in the column list. Moving one call alone would put values under the wrong names.
    row.uuid(candidate.id)
        .uuid(candidate.researchQuestionId)
        .text(candidate.claim)
        .text(candidate.uncertainty)
        .utf8(SynthesisCandidate::encodeEvidenceLinks(candidate.evidenceLinks))
        .text(candidate.model)
        .text(candidate.promptHash)
        .text(candidate.rawResponse)
        .enumeration(candidate.status)
        .text(candidate.decisionNote)
        .uuid(candidate.acceptedFindingId)
        .date(candidate.createdAt)
        .date(candidate.decidedAt);
}

SynthesisCandidate SynthesisCandidateRecord::read(RowReader &row)
{
    SynthesisCandidate candidate;
    candidate.id = row.uuid();
    candidate.researchQuestionId = row.uuid();
    candidate.claim = row.text();
    candidate.uncertainty = row.text();
    // Decoding replaces malformed bytes, so the round trip exposes them: a lone byte FF comes back
    // as the three bytes EF BF BD and no longer matches.
    candidate.evidenceLinks = row.json([](const QByteArray &links) {
        // Text that is not UTF-8 cannot be JSON at all; anything else that fails is the JSON reader's to report.
        if (QString::fromUtf8(links).toUtf8() != links)
            throw SynthesisCandidateError(SynthesisCandidateError::Case::invalidEvidenceLinksJSON);
        return SynthesisCandidate::decodeEvidenceLinks(links);
    });
    candidate.model = row.text();
    candidate.promptHash = row.text();
    candidate.rawResponse = row.text();
    candidate.status = row.enumeration<SynthesisCandidate::Status>();
    candidate.decisionNote = row.text();
    candidate.acceptedFindingId = row.optionalUuid();
    candidate.createdAt = row.date();
    candidate.decidedAt = row.optionalDate();
    return candidate;
}
