/*
 * Turns the flat, parent-linked code list into depth-first rows. Repeats are dropped first, then
 * codes are split into roots and a map of children by parent, and a stack of sibling lists is
 * walked. The pointers in between point into the caller's list; only the finished rows hold
 * copies.
 */
#include "CodeTree.h"

#include <BrevaneModel/TextService.h>

#include <QHash>
#include <QSet>
#include <QUuid>

#include <algorithm>

namespace {

void sortByName(QList<const Code *> &siblings)
{
    std::stable_sort(siblings.begin(), siblings.end(), [](const Code *left, const Code *right) {
        return TextService::localizedCaseInsensitiveCompare(left->name, right->name) < 0;
    });
}

} // namespace

QList<CodeTreeRow> CodeTree::flattened(const QList<Code> &codes)
{
    // A repeated identifier would otherwise list its children once per copy, and chains of them exponentially.
    QSet<QUuid> ids;
    QList<const Code *> unique;
    unique.reserve(codes.size());
    for (const Code &code : codes) {
        if (!ids.contains(code.id)) {
            ids.insert(code.id);
            unique.append(&code);
        }
    }

    QList<const Code *> roots;
    QHash<QUuid, QList<const Code *>> children;
    for (const Code *code : unique) {
        // A code that names itself as parent lands here as its own child, so the walk from the
        // roots does not reach it.
        if (code->parentId && ids.contains(*code->parentId)) {
            children[*code->parentId].append(code);
        } else {
            roots.append(code);
        }
    }

    // An explicit stack rather than recursion: a deep chain of sub-codes cannot exhaust the call stack.
    struct Level
    {
        QList<const Code *> siblings;
        qsizetype next = 0;
    };
    QList<CodeTreeRow> rows;
    rows.reserve(unique.size());
    QList<Level> stack;
    sortByName(roots);
    stack.append(Level { roots, 0 });
    while (!stack.isEmpty()) {
        Level &level = stack.last();
        if (level.next >= level.siblings.size()) {
            stack.removeLast();
            continue;
        }
        // The position moves on before a child level is pushed, because the append may reallocate
        // the stack and leave the level reference dangling.
        const Code *code = level.siblings.at(level.next++);
        // Roots are read with one level on the stack, giving depth 0; their children with two,
        // giving depth 1.
        rows.append(CodeTreeRow { *code, int(stack.size() - 1) });
        const auto found = children.constFind(code->id);
        if (found != children.constEnd()) {
            QList<const Code *> subcodes = found.value();
            sortByName(subcodes);
            stack.append(Level { std::move(subcodes), 0 });
        }
    }
    return rows;
}
