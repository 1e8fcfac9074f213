#pragma once

#include "AttachedEvidence.h"
#include "EvidenceOption.h"
#include "EvidenceReviewItem.h"
#include "RecordingEvidenceMapRow.h"

#include "design/PlainToolTip.h"
#include "models/KeyedRowsModel.h"

#include <functional>

// The identities of the findings screens' rows: a card is its link, an option or queue item its assignment, a map
// row its recording (the one row without a recording is the null id).
inline QUuid rowKey(const AttachedEvidence &item)
{
    return item.link.id;
}
inline QUuid rowKey(const EvidenceOption &option)
{
    return option.assignmentId;
}
inline QUuid rowKey(const EvidenceReviewItem &item)
{
    return item.id();
}
inline QUuid rowKey(const RecordingEvidenceMapRow &row)
{
    return row.recordingID.value_or(QUuid());
}

// Rows computed by a state (not read from the store), for the painting delegates of the findings screens. The
// display text serves accessibility and keyboard search; the delegates paint from the row values.
template<typename Row> class FindingsRowsModel : public KeyedRowsModel<Row>
{
public:
    using Display = std::function<QString(const Row &)>;

    explicit FindingsRowsModel(Display display, QObject *parent = nullptr)
        : KeyedRowsModel<Row>(parent)
        , m_display(std::move(display))
    { }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= this->rowCount())
            return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return m_display(this->row(index.row()));
        // The researcher's or the model's words, shown as written.
        if (role == Qt::ToolTipRole)
            return plainToolTip(m_display(this->row(index.row())));
        if (role == KeyedRowsModel<Row>::IdRole)
            return this->idData(index);
        return {};
    }

private:
    Display m_display;
};
