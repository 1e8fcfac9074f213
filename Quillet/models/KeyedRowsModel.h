#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>

#include <algorithm>

// The identity of a row: its `id`, unless the row type says otherwise with an overload of its own.
template<typename Row> QUuid rowKey(const Row &row)
{
    return row.id;
}

// A list model of project rows identified by their `id`. setRows() replaces the rows and tells the views only
// what differs (rows removed, inserted or moved, rows whose value changed), so a rename repaints one row and a
// split inserts one, instead of the whole list being reset.
template<typename Row> class KeyedRowsModel : public QAbstractListModel
{
public:
    // The row's identifier as text (upper-case UUID) under this role; the value itself under RowRole.
    static constexpr int IdRole = Qt::UserRole + 1;

    explicit KeyedRowsModel(QObject *parent = nullptr)
        : QAbstractListModel(parent)
    { }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    const QList<Row> &rows() const { return m_rows; }
    const Row &row(int position) const { return m_rows.at(position); }
    // The position of the row with that identifier, or -1.
    int rowOf(const QUuid &id) const
    {
        const auto found
            = std::find_if(m_rows.cbegin(), m_rows.cend(), [&](const Row &row) { return rowKey(row) == id; });
        return found == m_rows.cend() ? -1 : int(found - m_rows.cbegin());
    }
    QModelIndex indexOf(const QUuid &id) const
    {
        const int position = rowOf(id);
        return position < 0 ? QModelIndex() : index(position);
    }

    void setRows(QList<Row> rows)
    {
        if (rows.isEmpty() && m_rows.isEmpty())
            return;
        // When most rows are new (another recording, a first load) a reset is cheaper for every view.
        QHash<QUuid, int> oldPositions;
        oldPositions.reserve(m_rows.size());
        for (int position = 0; position < m_rows.size(); ++position)
            oldPositions.insert(rowKey(m_rows[position]), position);
        qsizetype kept = 0;
        for (const Row &row : std::as_const(rows))
            kept += oldPositions.contains(rowKey(row)) ? 1 : 0;
        if (m_rows.isEmpty() || rows.isEmpty() || kept * 2 < std::max(m_rows.size(), rows.size())) {
            beginResetModel();
            m_rows = std::move(rows);
            endResetModel();
            return;
        }

        QSet<QUuid> wanted;
        wanted.reserve(rows.size());
        for (const Row &row : std::as_const(rows))
            wanted.insert(rowKey(row));
        for (int position = int(m_rows.size()) - 1; position >= 0; --position) {
            if (wanted.contains(rowKey(m_rows[position])))
                continue;
            beginRemoveRows({}, position, position);
            m_rows.removeAt(position);
            endRemoveRows();
        }

        for (int position = 0; position < rows.size(); ++position) {
            const Row &target = rows[position];
            if (position < m_rows.size() && rowKey(m_rows[position]) == rowKey(target)) {
                if (!(m_rows[position] == target)) {
                    m_rows[position] = target;
                    emit dataChanged(index(position), index(position));
                }
                continue;
            }
            int from = -1;
            for (int later = position + 1; later < m_rows.size(); ++later) {
                if (rowKey(m_rows[later]) == rowKey(target)) {
                    from = later;
                    break;
                }
            }
            if (from < 0) {
                beginInsertRows({}, position, position);
                m_rows.insert(position, target);
                endInsertRows();
                continue;
            }
            beginMoveRows({}, from, from, {}, position);
            m_rows.move(from, position);
            endMoveRows();
            if (!(m_rows[position] == target)) {
                m_rows[position] = target;
                emit dataChanged(index(position), index(position));
            }
        }
    }

protected:
    QVariant idData(const QModelIndex &index) const
    {
        return rowKey(m_rows.at(index.row())).toString(QUuid::WithoutBraces).toUpper();
    }

private:
    QList<Row> m_rows;
};
