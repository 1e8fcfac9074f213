/*
 * Checks how CodeTree::flattened turns a flat list of codes, linked by parentId, into rows with a
 * depth in display order. The cases cover sorting among siblings and lists whose parent links are
 * missing, circular or ambiguous.
 */
#include "ExportFixtures.h"
#include "QtPrinters.h"

#include <BrevaneExport/CodeTree.h>

#include <gmock/gmock.h>

namespace {

using namespace ExportFixtures;

// Writes each row as one ">" per level followed by the name, so a single list comparison checks
// order and depth together.
QStringList labels(const QList<CodeTreeRow> &rows)
{
    QStringList result;
    for (const CodeTreeRow &row : rows) {
        result << QString(row.depth, u'>') + row.code.name;
    }
    return result;
}

TEST(CodeTreeTest, ListsDepthFirstWithSiblingsByNameCaseInsensitiveAndStable)
{
    const Code trust = code(QStringLiteral("Trust"));
    const Code barriers = code(QStringLiteral("Barriers"));
    const QList<Code> codes = {
        trust,
        code(QStringLiteral("beta"), trust.id),
        code(QStringLiteral("Alpha"), trust.id),
        code(QStringLiteral("alpha"), trust.id),
        barriers,
        code(QStringLiteral("Time"), barriers.id),
    };
    // "Alpha" and "alpha" are equal when case is ignored, so they keep their input order, and both
    // precede "beta" although it was listed first.
    EXPECT_EQ(labels(CodeTree::flattened(codes)),
              QStringList({ "Barriers", ">Time", "Trust", ">Alpha", ">alpha", ">beta" }));
    EXPECT_TRUE(CodeTree::flattened({}).isEmpty());
}

TEST(CodeTreeTest, MissingParentMakesATopLevelCodeAndCyclesAreLeftOut)
{
    // The parent id belongs to no code in the list, so the orphan is treated as a root and keeps
    // its own child.
    const Code orphan = code(QStringLiteral("Orphan"), newId());
    Code selfParent = code(QStringLiteral("Self"));
    selfParent.parentId = selfParent.id;
    Code first = code(QStringLiteral("First"));
    Code second = code(QStringLiteral("Second"), first.id);
    first.parentId = second.id;
    const QList<Code> codes = {
        orphan,
        code(QStringLiteral("Under orphan"), orphan.id),
        selfParent,
        code(QStringLiteral("Under self"), selfParent.id),
        first,
        second,
        code(QStringLiteral("Under cycle"), second.id),
        code(QStringLiteral("Plain")),
    };
    // Codes in a cycle cannot be reached from a root, so Self, First and Second are left out, and
    // so are the codes hanging beneath them.
    EXPECT_EQ(labels(CodeTree::flattened(codes)), QStringList({ "Orphan", ">Under orphan", "Plain" }));
}

TEST(CodeTreeTest, RepeatedIdentifierIsListedOnce)
{
    const Code parent = code(QStringLiteral("Parent"));
    Code copy = parent;
    copy.name = QStringLiteral("Parent copy");
    const QList<Code> codes = { parent, copy, code(QStringLiteral("Child"), parent.id) };
    // The first code with an id wins. The child appears once, not once for each copy of its
    // parent.
    EXPECT_EQ(labels(CodeTree::flattened(codes)), QStringList({ "Parent", ">Child" }));
}

} // namespace
