#pragma once

#include <BrevaneModel/Code.h>

// One row of the code-tree order: a code and its depth (0 for a top-level code).
struct CodeTreeRow
{
    Code code;
    int depth = 0;
};
