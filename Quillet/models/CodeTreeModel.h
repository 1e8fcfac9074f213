#pragma once

#include <BrevaneModel/Code.h>

#include <QAbstractItemModel>
#include <QList>

// The codebook as a tree: top-level codes (and codes whose parent is gone) at the root, each code's children
// under it, siblings by name as every list of codes orders them. Codes caught in a loop of parent links cannot
// be placed and are left out. A change that keeps the tree's shape repaints only the codes that changed.
class CodeTreeModel : public QAbstractItemModel
{
public:
    static constexpr int IdRole = Qt::UserRole + 1;
    static constexpr int ColorRole = Qt::UserRole + 2;
    static constexpr int DepthRole = Qt::UserRole + 3;
    static constexpr int DefinitionRole = Qt::UserRole + 4;

    // Shows the codes its owner reads and hands it with setCodes().
    explicit CodeTreeModel(QObject *parent = nullptr);

    void setCodes(const QList<Code> &codes);

    // Depth-first, as the tree shows them.
    QList<Code> codesInOrder() const;
    QModelIndex indexOf(const QUuid &codeId) const;
    const Code *code(const QModelIndex &index) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    struct Node
    {
        Code code;
        int depth = 0;
        int parent = -1;
        int row = 0;
        QList<int> children;
    };

    QList<Node> m_nodes;
    QList<int> m_roots;
};
