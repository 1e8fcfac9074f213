/*
 * Answers Qt's row and role queries from the state's visible segments at the moment of the call.
 * Ids and rows convert both ways through indexOf() and idAt(), so a caller that must remember a
 * line across a reset should keep its id, not its row.
 */
#include "EditorLineModel.h"

#include "TranscriptEditorState.h"

EditorLineModel::EditorLineModel(TranscriptEditorState &state, QObject *parent)
    : QAbstractListModel(parent)
    , m_state(state)
{
    // The two calls enclose no work because there is no copy to refill; the pair makes attached
    // views drop their indexes and ask for the rows again.
    connect(&m_state, &TranscriptEditorState::linesReset, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(&m_state, &TranscriptEditorState::lineChanged, this, &EditorLineModel::lineChanged);
}

int EditorLineModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is itself a line, and lines have no children.
    return parent.isValid() ? 0 : int(m_state.visibleSegments().size());
}

QVariant EditorLineModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_state.visibleSegments().size())
        return {};
    const Segment &line = m_state.visibleSegments().at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return line.text;
    case IdRole:
        return QVariant::fromValue(line.id);
    default:
        return {};
    }
}

QModelIndex EditorLineModel::indexOf(const QUuid &id) const
{
    const qsizetype row = m_state.visibleIndexOf(id);
    return row < 0 ? QModelIndex() : index(int(row));
}

QUuid EditorLineModel::idAt(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_state.visibleSegments().size())
        return {};
    return m_state.visibleSegments().at(index.row()).id;
}

void EditorLineModel::lineChanged(const QUuid &id)
{
    // A line without a visible row gives an invalid index, and its change is dropped.
    const QModelIndex changed = indexOf(id);
    if (changed.isValid())
        emit dataChanged(changed, changed);
}
