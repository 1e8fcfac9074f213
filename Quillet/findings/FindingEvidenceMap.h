#pragma once

#include "AttachedEvidence.h"
#include "FindingsRowsModel.h"
#include "RecordingEvidenceMapRow.h"
#include "design/FittedListView.h"

#include <QWidget>

class BrevaneText;
class FindingEditorState;

// The "Evidence Map" card of a finding: one row per interview its evidence comes from, with role counts, the
// speakers quoted and the case; picking a row narrows the cards to that interview, picking it again shows all.
// It reads the editor's whole evidence list and changes only the editor's interview filter.
class FindingEvidenceMap : public QWidget
{
    Q_OBJECT

public:
    FindingEvidenceMap(FindingEditorState &editor, QWidget *parent = nullptr);

    FittedListView *rowList() const { return m_rows; }
    const FindingsRowsModel<RecordingEvidenceMapRow> &rows() const { return *m_model; }
    bool showsWarning() const;
    void pick(int row);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    FindingEditorState &m_editor;
    FindingsRowsModel<RecordingEvidenceMapRow> *m_model;
    FittedListView *m_rows;
    BrevaneText *m_count;
    QWidget *m_warning;
};
