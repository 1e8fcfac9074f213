#pragma once

#include "CodeQuote.h"

#include <QAbstractListModel>
#include <QList>

#include <functional>

// The quotations Browse by Code shows for its selected code, one row each.
class CodeQuoteListModel : public QAbstractListModel
{
public:
    static constexpr int IdRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;

    void setQuotes(const QList<CodeQuote> &quotes);
    // The same quotations, row for row, with the lines around them. Only an open quotation shows them, so only
    // the open rows (`isOpen`) are announced as changed: the list keeps its place and lays out no other row again.
    void setContexts(const QList<CodeQuote> &quotes, const std::function<bool(const QUuid &)> &isOpen);
    const CodeQuote *quote(const QModelIndex &index) const;
    QModelIndex indexOf(const QUuid &quoteId) const;
    // The row is drawn again (its context was opened or closed).
    void refreshRow(const QUuid &quoteId);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<CodeQuote> m_quotes;
};
