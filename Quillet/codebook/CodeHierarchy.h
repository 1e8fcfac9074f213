#pragma once

#include <BrevaneExport/CodeTreeRow.h>
#include <BrevaneModel/Code.h>

#include <QList>
#include <QSet>
#include <QUuid>

// The few rules every codebook screen shares: names in the user's order, the tree as it is shown, and the codes
// below a code. Kept in one place so the codebook, the code form and Browse by Code never disagree.
class CodeHierarchy
{
public:
    CodeHierarchy() = delete;

    // By name, localized and case-insensitive; names that compare equal keep their order in `codes`.
    static QList<Code> sortedByName(QList<Code> codes);

    // Depth-first, siblings by name; orphans at the top level; codes on a loop of parent links left out.
    static QList<CodeTreeRow> flattenedTree(const QList<Code> &codes);

    // Every code below `codeId` at any depth. `codeId` itself is in the result only when the stored parents
    // loop back to it; a loop ends the walk at the first code met twice.
    static QSet<QUuid> descendantIds(const QUuid &codeId, const QList<Code> &codes);
};
