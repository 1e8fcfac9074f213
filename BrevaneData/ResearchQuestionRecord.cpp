/*
 * Moves a research question between its struct and its table row; write and read follow the column
 * order of the header, so all three change together.
 */
#include "ResearchQuestionRecord.h"

void ResearchQuestionRecord::write(RowWriter &row, const ResearchQuestion &question)
{
    row.uuid(question.id)
        .text(question.question)
        .text(question.focus)
        .date(question.createdAt)
        .date(question.updatedAt);
}

ResearchQuestion ResearchQuestionRecord::read(RowReader &row)
{
    ResearchQuestion question;
    question.id = row.uuid();
    question.question = row.text();
    question.focus = row.text();
    question.createdAt = row.date();
    question.updatedAt = row.date();
    return question;
}
