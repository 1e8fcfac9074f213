#pragma once

#include "CodeTreeRow.h"

#include <BrevaneModel/Code.h>

#include <QList>

// The order in which every export lists a codebook: depth first, each parent directly followed by its whole
// subtree, siblings by name (localized, case-insensitive, stable). A code whose parent is not among the codes
// counts as top-level; codes on a cycle of parent links, and everything below them, cannot be reached from a
// top-level code and are left out, so the walk always ends.
class CodeTree
{
public:
    CodeTree() = delete;

    // When codes repeat an identifier, the first of them is used.
    static QList<CodeTreeRow> flattened(const QList<Code> &codes);
};
