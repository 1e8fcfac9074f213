#pragma once

#include "ExportsState.h"

#include "design/FittedListView.h"
#include "models/KeyedRowsModel.h"

class QMenu;

// The recordings whose transcripts the Transcripts tab saves, in the store's order: the name under
// Qt::DisplayRole, the name and length for assistive tools.
class TranscriptExportModel : public KeyedRowsModel<Recording>
{
public:
    using KeyedRowsModel::KeyedRowsModel;

    QVariant data(const QModelIndex &index, int role) const override;
};

// The Transcripts tab's list: each recording's name and length with a "Save As" button that opens the formats
// menu. The rows are painted, not built, so the tab shows a study of any size at once; a click on a row's button,
// or Return or Space on the current row, opens the menu below that button. The page around it scrolls.
class TranscriptExportList : public FittedListView
{
    Q_OBJECT

public:
    TranscriptExportList(ExportsState &state, QWidget *parent = nullptr);

    TranscriptExportModel *rows() const { return m_rows; }
    // Where the row's "Save As" button is drawn, in the viewport.
    QRect saveButtonRect(const QModelIndex &index) const;
    // The formats menu as the row's button opens it: its actions save that row's transcript.
    QMenu *saveMenu(const QModelIndex &index);
    void openSaveMenu(const QModelIndex &index);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    ExportsState &m_state;
    TranscriptExportModel *m_rows;
    QMenu *m_menu;
    QUuid m_menuRecording;
};
