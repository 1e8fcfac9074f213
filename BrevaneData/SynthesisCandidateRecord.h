/*
 * Describes how a synthesis candidate is laid out in its table: the table's name, its columns, the
 * two conversions and the key. The members are static, so the struct carries no state of its own.
 */
#pragma once

#include "RecordTable.h"

#include <BrevaneModel/SynthesisCandidate.h>

#include <array>

// A row of table `synthesis_candidate`; the cited excerpts are kept as JSON text in `evidenceLinksJSON`.
struct SynthesisCandidateRecord
{
    using Value = SynthesisCandidate;
    static constexpr const char *table = "synthesis_candidate";
    // The order is the one in which write() and read() handle the fields; a new column needs a
    // matching call at the same place in both, and the array size raised from 13.
    static constexpr std::array<const char *, 13> columns { "id",           "researchQuestionId", "claim",
                                                            "uncertainty",  "evidenceLinksJSON",  "model",
                                                            "promptHash",   "rawResponse",        "status",
                                                            "decisionNote", "acceptedFindingId",  "createdAt",
                                                            "decidedAt" };

    static void write(RowWriter &row, const SynthesisCandidate &candidate);
    static SynthesisCandidate read(RowReader &row);
    static QUuid key(const SynthesisCandidate &candidate) { return candidate.id; }
};
