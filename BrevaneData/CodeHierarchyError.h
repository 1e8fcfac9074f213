#pragma once

#include "BrevaneDataError.h"

// A codebook hierarchy edit that cannot run. It has no sentence of its own: what() is the generic message.
class CodeHierarchyError : public BrevaneDataError
{
public:
    enum class Case { wouldCreateCycle = 1, codeNotFound, cannotMergeIntoSelf };

    explicit CodeHierarchyError(Case errorCase);

    Case errorCase() const { return m_case; }

    friend bool operator==(const CodeHierarchyError &left, const CodeHierarchyError &right)
    {
        return left.m_case == right.m_case;
    }

private:
    Case m_case;
};
