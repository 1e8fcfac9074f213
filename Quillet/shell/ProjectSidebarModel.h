#pragma once

#include "DestinationTable.h"
#include "RecordingSidebarRow.h"
#include "app/ProjectSidebarItem.h"

#include <QAbstractListModel>

#include <optional>

class ProjectViewState;

// The sidebar's rows as one list: the four section headers, every fixed destination of the destination table,
// every recording with its live status, and "No recordings yet" while there are none. Headers and the empty line
// can be neither selected nor reached with the keyboard. A rename or a run's progress changes one row; only the
// recording list's shape (an import, a delete) rebuilds the list.
class ProjectSidebarModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum class RowKind { section = 1, destination, recording, emptyRecordings };
    enum Role {
        RowKindRole = Qt::UserRole + 1,
        SymbolRole,
        // The destination's position in the destination table, or the recording's id as text.
        DestinationRole,
        RecordingIdRole,
    };

    explicit ProjectSidebarModel(ProjectViewState &state, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    RowKind rowKind(int row) const;
    // The destination a selectable row opens.
    std::optional<ProjectSidebarItem> destination(const QModelIndex &index) const;
    QModelIndex indexOf(const ProjectSidebarItem &destination) const;
    // What a recording's row shows; none for the other rows.
    std::optional<RecordingSidebarRow> recordingRow(const QModelIndex &index) const;
    // Whether any row shows a turning spinner (the view animates only then).
    bool hasRunningRow() const;

private:
    struct Row
    {
        RowKind kind;
        DestinationTable::Section section = DestinationTable::Section::workspace;
        // For fixed destinations, the position in the destination table.
        int tablePosition = -1;
        RecordingSidebarRow recording;

        bool operator==(const Row &) const = default;
    };

    void rebuild();
    QList<Row> buildRows() const;

    ProjectViewState &m_state;
    QList<Row> m_rows;
};
