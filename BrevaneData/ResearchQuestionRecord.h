/*
 * Describes the five-column table of research questions as static members: name, column list, row
 * conversion and key. The list's order is the order in which write binds and read consumes.
 */
#pragma once

#include "RecordTable.h"

#include <BrevaneModel/ResearchQuestion.h>

#include <array>

// A row of table `research_question`.
struct ResearchQuestionRecord
{
    using Value = ResearchQuestion;
    static constexpr const char *table = "research_question";
    static constexpr std::array<const char *, 5> columns { "id", "question", "focus", "createdAt", "updatedAt" };

    static void write(RowWriter &row, const ResearchQuestion &question);
    static ResearchQuestion read(RowReader &row);
    static QUuid key(const ResearchQuestion &question) { return question.id; }
};
