#include "CodeQuoteListModel.h"

#include <algorithm>

void CodeQuoteListModel::setQuotes(const QList<CodeQuote> &quotes)
{
    if (quotes == m_quotes)
        return;
    beginResetModel();
    m_quotes = quotes;
    endResetModel();
}

void CodeQuoteListModel::setContexts(const QList<CodeQuote> &quotes)
{
    const bool sameRows = quotes.size() == m_quotes.size()
        && std::equal(quotes.cbegin(), quotes.cend(), m_quotes.cbegin(),
                      [](const CodeQuote &left, const CodeQuote &right) { return left.id == right.id; });
    if (!sameRows) {
        setQuotes(quotes);
        return;
    }
    m_quotes = quotes;
    if (m_quotes.isEmpty())
        return;
    emit dataChanged(index(0), index(int(m_quotes.size()) - 1));
    // Heights change with the lines around each quote: the view lays the rows out again. A layout change is
    // always announced before it happens, or views and proxies keep stale persistent indexes.
    emit layoutAboutToBeChanged();
    emit layoutChanged();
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
    emit layoutAboutToBeChanged();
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
