#pragma once

#include "CodeQuote.h"

#include <QAbstractListModel>
#include <QList>

// The quotations Browse by Code shows for its selected code, one row each.
class CodeQuoteListModel : public QAbstractListModel
{
public:
    static constexpr int IdRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;

    void setQuotes(const QList<CodeQuote> &quotes);
    // The same quotations, row for row, with the lines around them: rows are drawn and laid out again, not
    // reset, so the list keeps its place.
    void setContexts(const QList<CodeQuote> &quotes);
    const CodeQuote *quote(const QModelIndex &index) const;
    QModelIndex indexOf(const QUuid &quoteId) const;
    // The row is drawn again (its context was opened or closed).
    void refreshRow(const QUuid &quoteId);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<CodeQuote> m_quotes;
};
