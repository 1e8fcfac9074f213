/*
 * Turns each reason for refusing a synthesis candidate into a sentence for the reader, passed to
 * the base error as its message. The case and the identifier are kept beside it, so callers can
 * tell errors apart without parsing text.
 */
#include "SynthesisCandidateError.h"

namespace {

QString messageOf(SynthesisCandidateError::Case errorCase)
{
    // There is no default label, so a compiler can warn when a new case has no sentence yet.
    switch (errorCase) {
    case SynthesisCandidateError::Case::candidateNotFound:
        return QStringLiteral("This synthesis candidate no longer exists.");
    case SynthesisCandidateError::Case::candidateAlreadyDecided:
        return QStringLiteral("This synthesis candidate has already been decided.");
    case SynthesisCandidateError::Case::researchQuestionNotFound:
        return QStringLiteral("This research question no longer exists.");
    case SynthesisCandidateError::Case::citedAssignmentUnavailable:
        return QStringLiteral("A cited coded excerpt no longer exists.");
    case SynthesisCandidateError::Case::citedAssignmentNotAccepted:
        return QStringLiteral("A cited coded excerpt is no longer accepted.");
    case SynthesisCandidateError::Case::candidateHasNoEvidence:
        return QStringLiteral("This synthesis candidate cites no evidence.");
    case SynthesisCandidateError::Case::invalidEvidenceLinksJSON:
        return QStringLiteral("The candidate's evidence links could not be decoded.");
    }
    // Reached for a value outside the enumeration, which a cast could produce.
    return BrevaneDataError::genericMessage();
}

} // namespace

SynthesisCandidateError::SynthesisCandidateError(Case errorCase, const QUuid &id)
    : BrevaneDataError(messageOf(errorCase))
    , m_case(errorCase)
    , m_id(id)
{ }
