/*
 * Maps a finding to and from its row by position: write and read go through the fields in the
 * order of the `columns` array, so a new column must enter all three at the same place.
 */
#include "FindingRecord.h"

void FindingRecord::write(RowWriter &row, const Finding &finding)
{
    row.uuid(finding.id)
        .text(finding.title)
        .text(finding.claim)
        .uuid(finding.researchQuestionId)
        .enumeration(finding.status)
        .date(finding.createdAt)
        .date(finding.updatedAt);
}

Finding FindingRecord::read(RowReader &row)
{
    Finding finding;
    finding.id = row.uuid();
    finding.title = row.text();
    finding.claim = row.text();
    // Read as optional because a finding may have no research question.
    finding.researchQuestionId = row.optionalUuid();
    finding.status = row.enumeration<Finding::Status>();
    finding.createdAt = row.date();
    finding.updatedAt = row.date();
    return finding;
}
