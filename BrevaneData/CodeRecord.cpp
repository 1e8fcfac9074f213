/*
 * Writes and reads a code's row by position, so both call chains must follow the header's column
 * order.
 */
#include "CodeRecord.h"

void CodeRecord::write(RowWriter &row, const Code &code)
{
    row.uuid(code.id)
        .uuid(code.projectId)
        .text(code.name)
        .text(code.colorHex)
        .text(code.definition)
        .uuid(code.parentId)
        .date(code.createdAt)
        .date(code.updatedAt);
}

Code CodeRecord::read(RowReader &row)
{
    Code code;
    code.id = row.uuid();
    code.projectId = row.uuid();
    code.name = row.text();
    code.colorHex = row.text();
    code.definition = row.text();
    // Read as optional because a code at the top of the hierarchy has no parent.
    code.parentId = row.optionalUuid();
    code.createdAt = row.date();
    code.updatedAt = row.date();
    return code;
}
