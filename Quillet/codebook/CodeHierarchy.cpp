/*
 * Orders codes by name and finds the codes below a given one, working only on the list passed in;
 * the tree itself comes from CodeTree.
 */
#include "CodeHierarchy.h"

#include <BrevaneExport/CodeTree.h>
#include <BrevaneModel/TextService.h>

#include <QHash>

#include <algorithm>

QList<Code> CodeHierarchy::sortedByName(QList<Code> codes)
{
    std::stable_sort(codes.begin(), codes.end(), [](const Code &left, const Code &right) {
        return TextService::localizedCaseInsensitiveCompare(left.name, right.name) < 0;
    });
    return codes;
}

QList<CodeTreeRow> CodeHierarchy::flattenedTree(const QList<Code> &codes)
{
    return CodeTree::flattened(codes);
}

QSet<QUuid> CodeHierarchy::descendantIds(const QUuid &codeId, const QList<Code> &codes)
{
    QHash<QUuid, QList<QUuid>> children;
    for (const Code &code : codes) {
        if (code.parentId)
            children[*code.parentId].append(code.id);
    }
    QSet<QUuid> found;
    QList<QUuid> stack = children.value(codeId);
    while (!stack.isEmpty()) {
        const QUuid next = stack.takeLast();
        // Keeps loops finite: if A and B are each other's parent, starting at A finds B, then A,
        // then skips B, giving both.
        if (found.contains(next))
            continue;
        found.insert(next);
        stack.append(children.value(next));
    }
    return found;
}
