#pragma once

#include "models/KeyedRowsModel.h"

#include <BrevaneData/QuestionThreadCounts.h>
#include <BrevaneModel/ResearchQuestion.h>

#include <QHash>

// The rail's research questions, oldest first, each with its finding and excerpt counts held beside it, so that
// painting a row reads nothing and computes nothing. The screen fills both from its reads.
class InquiryRailModel : public KeyedRowsModel<ResearchQuestion>
{
public:
    // "1 finding · 3 excerpts".
    static constexpr int CountsRole = Qt::UserRole + 3;

    using KeyedRowsModel::KeyedRowsModel;

    QVariant data(const QModelIndex &index, int role) const override;

    // Repaints only the rows whose counts changed; a question missing from `counts` carries nothing.
    void setCounts(QHash<QUuid, QuestionThreadCounts> counts);
    QuestionThreadCounts counts(const QUuid &questionId) const { return m_counts.value(questionId); }
    static QString countsText(const QuestionThreadCounts &counts);

private:
    QHash<QUuid, QuestionThreadCounts> m_counts;
};
