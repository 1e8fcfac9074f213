#pragma once

#include "BrevaneDataError.h"

#include <QUuid>

// Why a drafted finding cannot be stored, accepted or dismissed.
class SynthesisCandidateError : public BrevaneDataError
{
public:
    enum class Case {
        candidateNotFound = 1,
        candidateAlreadyDecided,
        researchQuestionNotFound,
        citedAssignmentUnavailable,
        citedAssignmentNotAccepted,
        candidateHasNoEvidence,
        invalidEvidenceLinksJSON,
    };

    // The identifier is the candidate's, the question's or the cited assignment's, as the case says; none for
    // invalidEvidenceLinksJSON.
    SynthesisCandidateError(Case errorCase, const QUuid &id = {});

    Case errorCase() const { return m_case; }
    QUuid id() const { return m_id; }

    friend bool operator==(const SynthesisCandidateError &left, const SynthesisCandidateError &right)
    {
        return left.m_case == right.m_case && left.m_id == right.m_id;
    }

private:
    Case m_case;
    QUuid m_id;
};
