#pragma once

#include <QtGlobal>

// How much of the findings' evidence cites some coding: the evidence items, and the distinct findings they belong
// to. What deleting that coding would take with it.
struct CitedEvidenceCount
{
    qint64 evidenceCount = 0;
    qint64 findingCount = 0;

    bool operator==(const CitedEvidenceCount &) const = default;
};
