#pragma once

#include "FindingsRowsModel.h"

#include <QAbstractListModel>

#include <functional>

// The rows of a list that can run to tens of thousands (the review queue, the picker's options): replaced whole,
// which a view with uniform row heights lays out again at no cost, or removed one at a time. Working out what
// differs between two such lists, as the findings screens' short lists do, would cost more than that layout.
template<typename Row> class LongRowsModel : public QAbstractListModel
{
public:
    using Display = std::function<QString(const Row &)>;
    // The row's identifier as text (upper-case UUID).
    static constexpr int IdRole = Qt::UserRole + 1;

    explicit LongRowsModel(Display display, QObject *parent = nullptr)
        : QAbstractListModel(parent)
        , m_display(std::move(display))
    { }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    const QList<Row> &rows() const { return m_rows; }
    const Row &row(int position) const { return m_rows.at(position); }
    // The position of the row with that identifier, or -1.
    int rowOf(const QUuid &id) const
    {
        for (int position = 0; position < m_rows.size(); ++position) {
            if (rowKey(m_rows[position]) == id)
                return position;
        }
        return -1;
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
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    // False when no row has that identifier.
    bool removeRowWithKey(const QUuid &id)
    {
        const int position = rowOf(id);
        if (position < 0)
            return false;
        beginRemoveRows({}, position, position);
        m_rows.removeAt(position);
        endRemoveRows();
        return true;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return m_display(m_rows.at(index.row()));
        // The researcher's or the model's words, shown as written.
        if (role == Qt::ToolTipRole)
            return plainToolTip(m_display(m_rows.at(index.row())));
        if (role == IdRole)
            return rowKey(m_rows.at(index.row())).toString(QUuid::WithoutBraces).toUpper();
        return {};
    }

private:
    Display m_display;
    QList<Row> m_rows;
};
