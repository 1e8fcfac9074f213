/*
 * Turns a flat list of codes into a tree that Qt views can walk. setCodes() stores the nodes
 * depth-first in m_nodes, with parents and children linked by their position in that list, and
 * each model index carries the same position as its internal id. The lookups therefore go straight
 * from an index to its node. Those ids keep their meaning because setCodes() either resets the
 * model or leaves every position as it was.
 */
#include "CodeTreeModel.h"

#include <BrevaneExport/CodeTree.h>

CodeTreeModel::CodeTreeModel(QObject *parent)
    : QAbstractItemModel(parent)
{ }

void CodeTreeModel::setCodes(const QList<Code> &codes)
{
    // The depth-first order places each code right after its parent's subtree so far, so one pass with a stack
    // of open ancestors finds every parent.
    QList<Node> nodes;
    QList<int> roots;
    QList<int> ancestors;
    for (const CodeTreeRow &row : CodeTree::flattened(codes)) {
        Node node { row.code, row.depth, -1, 0, {} };
        // Leaves only the ancestors of this row on the stack. With depths 0, 1, 2, 1 the last row
        // cuts [0, 1, 2] to [0], so its parent is position 0 and its row there is 1. The minimum
        // keeps resize() from growing the stack with zeros, which would read as position 0.
        ancestors.resize(std::min<qsizetype>(ancestors.size(), row.depth));
        const int position = int(nodes.size());
        if (row.depth > 0 && !ancestors.isEmpty()) {
            node.parent = ancestors.last();
            // Taken before the append below, so the number of earlier siblings is this node's row.
            node.row = int(nodes[node.parent].children.size());
            nodes[node.parent].children.append(position);
        } else {
            node.row = int(roots.size());
            roots.append(position);
        }
        nodes.append(node);
        ancestors.append(position);
    }

    // The size test comes first because std::equal reads as many old nodes as there are new ones.
    // Rows need no comparison: they follow from the child lists and roots.
    const bool sameShape = nodes.size() == m_nodes.size() && roots == m_roots
        && std::equal(nodes.cbegin(), nodes.cend(), m_nodes.cbegin(), [](const Node &a, const Node &b) {
                               return a.code.id == b.code.id && a.parent == b.parent && a.children == b.children;
                           });
    if (!sameShape) {
        // Positions may now mean other codes, so indexes held by views have to be dropped.
        beginResetModel();
        m_nodes = std::move(nodes);
        m_roots = std::move(roots);
        endResetModel();
        return;
    }
    for (int position = 0; position < nodes.size(); ++position) {
        if (nodes[position].code == m_nodes[position].code)
            continue;
        m_nodes[position].code = nodes[position].code;
        const QModelIndex changed = createIndex(m_nodes[position].row, 0, quintptr(position));
        emit dataChanged(changed, changed);
    }
}

QList<Code> CodeTreeModel::codesInOrder() const
{
    QList<Code> codes;
    codes.reserve(m_nodes.size());
    for (const Node &node : m_nodes)
        codes.append(node.code);
    return codes;
}

QModelIndex CodeTreeModel::indexOf(const QUuid &codeId) const
{
    for (int position = 0; position < m_nodes.size(); ++position) {
        if (m_nodes[position].code.id == codeId)
            return createIndex(m_nodes[position].row, 0, quintptr(position));
    }
    return {};
}

// Null for an invalid index or an id beyond the nodes. The pointer aims into m_nodes, so don't
// keep it across setCodes().
const Code *CodeTreeModel::code(const QModelIndex &index) const
{
    if (!index.isValid() || index.internalId() >= quintptr(m_nodes.size()))
        return nullptr;
    return &m_nodes[int(index.internalId())].code;
}

QModelIndex CodeTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    const QList<int> &siblings = parent.isValid() ? m_nodes[int(parent.internalId())].children : m_roots;
    if (row >= siblings.size())
        return {};
    // The id is the node's position in m_nodes, while the row counts only among its siblings.
    return createIndex(row, 0, quintptr(siblings[row]));
}

QModelIndex CodeTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    const int parentPosition = m_nodes[int(child.internalId())].parent;
    if (parentPosition < 0)
        return {};
    // Uses the parent's own row, not the child's: Qt compares indexes by row, column and id, so
    // this must equal what index() gives for the same node.
    return createIndex(m_nodes[parentPosition].row, 0, quintptr(parentPosition));
}

int CodeTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_roots.size());
    return int(m_nodes[int(parent.internalId())].children.size());
}

int CodeTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant CodeTreeModel::data(const QModelIndex &index, int role) const
{
    // code() also checks the range, which the direct depth lookup below relies on.
    const Code *shown = code(index);
    if (!shown)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return shown->name;
    case IdRole:
        return shown->id.toString(QUuid::WithoutBraces).toUpper();
    case ColorRole:
        return shown->colorHex;
    case DepthRole:
        return m_nodes[int(index.internalId())].depth;
    case DefinitionRole:
        return shown->definition;
    default:
        return {};
    }
}
