/*
 * Turns the project state and the fixed destination table into one flat list of rows. Each change
 * of the recordings or of their status overrides builds the whole list again and compares it with
 * the one held: the same shape leads to updates of single rows, a different shape to a model
 * reset. Views read the rows through roles, and two lookups translate between a row and the
 * destination it stands for. Rows hold copies of the recordings, so what is shown changes when a
 * rebuild runs.
 */
#include "ProjectSidebarModel.h"

#include "ProjectViewState.h"
#include "design/PlainToolTip.h"

#include <QCoreApplication>

ProjectSidebarModel::ProjectSidebarModel(ProjectViewState &state, QObject *parent)
    : QAbstractListModel(parent)
    , m_state(state)
{
    connect(&m_state, &ProjectViewState::recordingsChanged, this, &ProjectSidebarModel::rebuild);
    connect(&m_state, &ProjectViewState::statusOverridesChanged, this, &ProjectSidebarModel::rebuild);
    // Assigned without reset signals, since no view can be attached yet.
    m_rows = buildRows();
}

QList<ProjectSidebarModel::Row> ProjectSidebarModel::buildRows() const
{
    QList<Row> rows;
    const QList<DestinationTable::Destination> &table = DestinationTable::all();
    for (const DestinationTable::Section section : DestinationTable::sections()) {
        rows.append(Row { RowKind::section, section, -1, {} });
        if (section == DestinationTable::Section::recordings) {
            // The window's order: the store's, with new imports appended; the sidebar does not sort.
            for (const Recording &recording : m_state.recordings())
                rows.append(Row { RowKind::recording, section, -1, { recording, m_state.statusOverride(recording) } });
            // Until the recordings are known the section stays bare, so a project still loading
            // does not claim to have none.
            if (m_state.recordingsKnown() && m_state.recordings().isEmpty())
                rows.append(Row { RowKind::emptyRecordings, section, -1, {} });
            continue;
        }
        // The table is scanned once per section, so rows are grouped by section and keep the
        // table's order within it. The position is stored because data() and destination() look
        // the entry up again.
        for (int position = 0; position < table.size(); ++position) {
            if (table[position].section == section)
                rows.append(Row { RowKind::destination, section, position, {} });
        }
    }
    return rows;
}

void ProjectSidebarModel::rebuild()
{
    QList<Row> rows = buildRows();
    // Kind and id decide the shape, not the name or status. Deleting the last recording shows why
    // size is not enough: one recording row gives way to one empty line, the count is unchanged,
    // and the differing kind forces the reset. A changed order of recordings also resets, because
    // the ids no longer line up.
    const bool sameShape = rows.size() == m_rows.size()
        && std::equal(rows.cbegin(), rows.cend(), m_rows.cbegin(), [](const Row &a, const Row &b) {
                               return a.kind == b.kind && a.recording.recording.id == b.recording.recording.id;
                           });
    if (!sameShape) {
        beginResetModel();
        // The rows must be replaced between the begin and end calls, so that views drop their old
        // indexes first.
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    for (int position = 0; position < rows.size(); ++position) {
        if (rows[position] == m_rows[position])
            continue;
        // Stored before the signal, because views read the new data in response to it. With three
        // recordings and one renamed, one row is announced, and selection and scroll position
        // survive.
        m_rows[position] = rows[position];
        emit dataChanged(index(position), index(position));
    }
}

int ProjectSidebarModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: no row has children, so a valid parent counts 0.
    return parent.isValid() ? 0 : int(m_rows.size());
}

ProjectSidebarModel::RowKind ProjectSidebarModel::rowKind(int row) const
{
    // Unlike data(), this does not check the range; the caller must pass a row below rowCount().
    return m_rows.at(row).kind;
}

QVariant ProjectSidebarModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (row.kind) {
        case RowKind::section:
            return DestinationTable::sectionTitle(row.section);
        case RowKind::destination:
            return DestinationTable::all().at(row.tablePosition).title;
        case RowKind::recording:
            return row.recording.recording.displayName;
        case RowKind::emptyRecordings:
            return QCoreApplication::translate("ProjectSidebarModel", "No recordings yet");
        }
        return {};
    case Qt::ToolTipRole:
        // The name as the researcher wrote it: the row may cut it short.
        return row.kind == RowKind::recording ? QVariant(plainToolTip(row.recording.recording.displayName))
                                              : QVariant();
    case RowKindRole:
        return int(row.kind);
    case SymbolRole:
        return row.kind == RowKind::destination ? QVariant(DestinationTable::all().at(row.tablePosition).symbol)
                                                : QVariant();
    case DestinationRole:
        // Rows other than fixed destinations answer -1 here, recordings included.
        return row.tablePosition;
    case RecordingIdRole:
        return row.kind == RowKind::recording ? QVariant(row.recording.recording.id) : QVariant();
    default:
        return {};
    }
}

Qt::ItemFlags ProjectSidebarModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const RowKind kind = m_rows[index.row()].kind;
    // Headers and the empty line are text, not places: the keyboard passes over them.
    if (kind == RowKind::section || kind == RowKind::emptyRecordings)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// Headers, the empty line and an invalid index give no destination, which callers use to tell
// places from plain text.
std::optional<ProjectSidebarItem> ProjectSidebarModel::destination(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return std::nullopt;
    const Row &row = m_rows[index.row()];
    if (row.kind == RowKind::destination)
        return DestinationTable::all().at(row.tablePosition).item;
    if (row.kind == RowKind::recording)
        return ProjectSidebarItem::recording(row.recording.recording.id);
    return std::nullopt;
}

// The inverse of destination(), found by walking the rows. Headers yield an empty optional, which
// equals no destination, so they cannot match. A destination that is not listed, such as a deleted
// recording, gives an invalid index.
QModelIndex ProjectSidebarModel::indexOf(const ProjectSidebarItem &destination) const
{
    for (int position = 0; position < m_rows.size(); ++position) {
        if (this->destination(index(position)) == destination)
            return index(position);
    }
    return {};
}

std::optional<RecordingSidebarRow> ProjectSidebarModel::recordingRow(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || m_rows[index.row()].kind != RowKind::recording)
        return std::nullopt;
    // Returns a copy, so the caller may keep it across a rebuild.
    return m_rows[index.row()].recording;
}

bool ProjectSidebarModel::hasRunningRow() const
{
    return std::any_of(m_rows.cbegin(), m_rows.cend(),
                       [](const Row &row) { return row.kind == RowKind::recording && row.recording.isRunning(); });
}
