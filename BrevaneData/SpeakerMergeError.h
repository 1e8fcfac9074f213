#pragma once

#include "BrevaneDataError.h"

// A speaker merge that cannot run. It has no sentence of its own: what() is the generic message.
class SpeakerMergeError : public BrevaneDataError
{
public:
    enum class Case { sameSpeaker = 1, notFound };

    explicit SpeakerMergeError(Case errorCase);

    Case errorCase() const { return m_case; }

    friend bool operator==(const SpeakerMergeError &left, const SpeakerMergeError &right)
    {
        return left.m_case == right.m_case;
    }

private:
    Case m_case;
};
