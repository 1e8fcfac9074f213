/*
 * Builds the hierarchy error from its case, with the generic message.
 */
#include "CodeHierarchyError.h"

CodeHierarchyError::CodeHierarchyError(Case errorCase)
    : BrevaneDataError(genericMessage())
    , m_case(errorCase)
{ }
