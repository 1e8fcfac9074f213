#include "CodeQuoteListModel.h"

void CodeQuoteListModel::setQuotes(const QList<CodeQuote> &quotes)
{
    if (quotes == m_quotes)
        return;
    beginResetModel();
    m_quotes = quotes;
    endResetModel();
}

const CodeQuote *CodeQuoteListModel::quote(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_quotes.size())
        return nullptr;
    return &m_quotes[index.row()];
}

QModelIndex CodeQuoteListModel::indexOf(const QUuid &quoteId) const
{
    for (int row = 0; row < m_quotes.size(); ++row) {
        if (m_quotes[row].id == quoteId)
            return index(row);
    }
    return {};
}

void CodeQuoteListModel::refreshRow(const QUuid &quoteId)
{
    const QModelIndex changed = indexOf(quoteId);
    if (changed.isValid())
        emit dataChanged(changed, changed);
    // Heights change with the context: the view lays the rows out again.
    emit layoutChanged();
}

int CodeQuoteListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_quotes.size());
}

QVariant CodeQuoteListModel::data(const QModelIndex &index, int role) const
{
    const CodeQuote *shown = quote(index);
    if (!shown)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return shown->text;
    case IdRole:
        return shown->id;
    default:
        return {};
    }
}
