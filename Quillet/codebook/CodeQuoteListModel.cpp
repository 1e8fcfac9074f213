/*
 * Feeds a flat, single-column list of quotations and decides how much of the view each update
 * disturbs. A different set of rows resets the model, while the same ids in the same order only
 * get new contents and a change signal per open row. Everything read by index passes through
 * quote(), which holds the bounds check.
 */
#include "CodeQuoteListModel.h"

#include <algorithm>

void CodeQuoteListModel::setQuotes(const QList<CodeQuote> &quotes)
{
    // An equal list causes no reset, which would cost the view its selection and current row.
    if (quotes == m_quotes)
        return;
    beginResetModel();
    m_quotes = quotes;
    endResetModel();
}

void CodeQuoteListModel::setContexts(const QList<CodeQuote> &quotes, const std::function<bool(const QUuid &)> &isOpen)
{
    // The sizes are compared first because this form of std::equal would read past the end of a
    // shorter m_quotes.
    const bool sameRows = quotes.size() == m_quotes.size()
        && std::equal(quotes.cbegin(), quotes.cend(), m_quotes.cbegin(),
                      [](const CodeQuote &left, const CodeQuote &right) { return left.id == right.id; });
    if (!sameRows) {
        setQuotes(quotes);
        return;
    }
    m_quotes = quotes;
    for (int row = 0; row < int(m_quotes.size()); ++row) {
        if (isOpen(m_quotes.at(row).id))
            emit dataChanged(index(row), index(row));
    }
}

const CodeQuote *CodeQuoteListModel::quote(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_quotes.size())
        return nullptr;
    // The pointer leads into m_quotes, so it must not be kept across setQuotes() or setContexts().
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
    // Its height changes with the context: the list lays its rows out again from the ones it knows.
    if (changed.isValid())
        emit dataChanged(changed, changed);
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
